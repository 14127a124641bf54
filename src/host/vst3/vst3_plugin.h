// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Vst3Plugin: one plug-in instance as a VST3 host sees it — a single object
// that is the component, the audio processor and the edit controller at once.
// Two facets carry the standard's interfaces (a component facet and a
// controller facet, so that same-named methods such as setState can mean
// different things); both share this object's identity and reference count.
// The facets' methods are thin slots; the behaviour lives here in core terms.
//
// Threads: the host's main (UI) thread for everything but process, which runs
// on the audio thread; the editor thread for the GestureSink calls.
// Everything the audio thread touches is in the "real-time state" block.
#pragma once

#include "editor/gesture_sink.h"
#include "host/main_thread_tasks.h"
#include "host/param_registry.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/edit_controller.h"
#include "host/vst3/abi/processor.h"
#include "host/vst3/vst3_main_thread.h"
#include "editor/clipper_editor.h"
#include "lib/clipper_plugin.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vst3_glue {

using namespace vst3;

// The plug-in's class ID: the ASCII bytes "tarnwickperplugi" as four words,
// which lands in Windows GUID byte order on Windows and unchanged elsewhere.
inline constexpr Iid CLASS_ID = make_tuid(0x7461726E, 0x7769636B, 0x70657270, 0x6C756769);

inline constexpr std::size_t VST3_MAIN_THREAD_QUEUE_CAPACITY = 4096;

// One automation point from a block, in the order it is applied.
struct HostParamChange {
    std::uint32_t timing;
    std::uint32_t host_id;
    float normalized;
};

class Vst3Plugin;
class Vst3View;

class ComponentFacet final : public IComponent, public IAudioProcessor, public IProcessContextRequirements {
public:
    explicit ComponentFacet(Vst3Plugin& plugin) noexcept : plugin_(plugin) {}
    [[nodiscard]] Vst3Plugin& owner() const noexcept { return plugin_; }

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API getControllerClassId(TUID class_id) override;
    tresult PLUGIN_API setIoMode(IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 input_count, SpeakerArrangement* outputs,
                                          int32 output_count) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arrangement) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolic_sample_size) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    Vst3Plugin& plugin_;
};

class ControllerFacet final : public IEditController, public IUnitInfo, public IMidiMapping {
public:
    explicit ControllerFacet(Vst3Plugin& plugin) noexcept : plugin_(plugin) {}

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API setComponentState(IBStream* state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized, String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView(FIDString name) override;

    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 index, UnitInfo& info) override;
    int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(int32 index, ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(ProgramListID list, int32 program, String128 name) override;
    tresult PLUGIN_API getProgramInfo(ProgramListID list, int32 program, CString attribute, String128 value) override;
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID list, int32 program) override;
    tresult PLUGIN_API getProgramPitchName(ProgramListID list, int32 program, int16 pitch, String128 name) override;
    UnitID PLUGIN_API getSelectedUnit() override;
    tresult PLUGIN_API selectUnit(UnitID unit) override;
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 bus, int32 channel, UnitID& unit) override;
    tresult PLUGIN_API setUnitProgramData(int32 list_or_unit, int32 program, IBStream* data) override;

    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, CtrlNumber controller,
                                                   ParamID& id) override;

private:
    Vst3Plugin& plugin_;
};

class Vst3Plugin final : public GestureSink {
public:
    Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // Identity: one reference count for both facets; starts at 1.
    tresult query_interface(const TUID requested, void** obj) noexcept;
    uint32 add_ref() noexcept;
    uint32 release() noexcept;

    // Component and processor.
    tresult set_active(bool active);
    tresult set_bus_arrangements(const SpeakerArrangement* inputs, int32 input_count,
                                 const SpeakerArrangement* outputs, int32 output_count) const noexcept;
    tresult setup_processing(const ProcessSetup& setup) noexcept;
    tresult set_processing(bool processing) noexcept;
    tresult process(ProcessData& data) noexcept;
    tresult get_state(IBStream& stream) const;
    tresult set_state(IBStream& stream);

    // Controller.
    tresult parameter_info(int32 index, ParameterInfo& info) const noexcept;
    tresult string_by_value(ParamID id, ParamValue normalized, String128 string) const;
    tresult value_by_string(ParamID id, const TChar* string, ParamValue& normalized) const;
    ParamValue normalized_to_plain(ParamID id, ParamValue normalized) const noexcept;
    ParamValue plain_to_normalized(ParamID id, ParamValue plain) const noexcept;
    ParamValue param_normalized(ParamID id) const noexcept;
    tresult set_param_normalized(ParamID id, ParamValue value) noexcept;
    tresult set_component_handler(IComponentHandler* handler) noexcept;
    // A new editor view with one reference for the caller; nullptr for other names.
    IPlugView* create_view(FIDString name);

    // The view's side: while a view is attached, its run-loop timer runs the
    // queued main-thread tasks and a resize after a state load goes to it.
    void view_attached(Vst3View* view, bool has_run_loop) noexcept;
    void view_removed(Vst3View* view) noexcept;
    void run_main_thread_tasks();

    // GestureSink (editor thread).
    void begin_gesture(const FloatParameter& param) override;
    void set_normalized(const FloatParameter& param, float normalized) override;
    void end_gesture(const FloatParameter& param) override;

    [[nodiscard]] ClipperPlugin& core() noexcept { return plugin_; }
    [[nodiscard]] bool is_main_thread() const noexcept { return std::this_thread::get_id() == creator_thread_; }

private:
    ~Vst3Plugin();

    void apply_change(std::uint32_t host_id, float normalized) noexcept;
    void gather_changes(IParameterChanges* changes, std::uint32_t frames) noexcept;
    void notify_editor(const MainThreadTask& task) noexcept;
    void run_task(const MainThreadTask& task);
    // The handler the host set, with a reference for the caller; nullptr if none.
    IComponentHandler* acquire_handler() const noexcept;

    ComponentFacet component_{*this};
    ControllerFacet controller_{*this};
    std::atomic<uint32> references_{1};
    std::thread::id creator_thread_;

    ClipperPlugin plugin_;
    std::shared_ptr<ClipperParams> params_;
    ParamRegistry registry_;

    // Real-time state: what the audio thread reads or writes.
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    std::mutex instance_lock_;  // audio thread: try_lock only, never waits
    std::vector<HostParamChange> changes_;
    MainThreadTasks tasks_;
    Vst3MainThreadWaker waker_;  // after tasks_: gone first, so no message finds them destroyed

    // Main thread (and the editor thread for the handler, under its mutex).
    std::optional<ProcessSetup> setup_;
    std::shared_ptr<ClipperEditor> editor_;
    Vst3View* view_ = nullptr;  // the attached view, if any; it holds a reference on us
    std::atomic<bool> run_loop_attached_{false};
    mutable std::mutex handler_lock_;
    IComponentHandler* handler_ = nullptr;
};

}  // namespace vst3_glue
