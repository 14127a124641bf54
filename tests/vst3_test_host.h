// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A small VST3 host for tests: the module loader, host-side objects with
// inspectable reference counts (stream, parameter changes, component handler,
// host context, a plug frame with a run loop) and stereo process buffers. Test code only.
#pragma once

#include "host/vst3/abi/base.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/edit_controller.h"
#include "host/vst3/abi/factory.h"
#include "host/vst3/abi/plug_view.h"
#include "host/vst3/abi/processor.h"
#include "host/vst3/abi/run_loop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3_test {

// FUnknown for a host object the test owns: the count starts at 1 (the test's
// own reference) and release never deletes, so a test can see what the
// plug-in still holds.
template <class Interface>
class HostObject : public Interface {
public:
    vst3::tresult PLUGIN_API queryInterface(const vst3::TUID requested, void** obj) override {
        if (obj == nullptr) return vst3::kInvalidArgument;
        if (vst3::iid_equal(requested, vst3::FUnknown::iid) || vst3::iid_equal(requested, Interface::iid)) {
            *obj = static_cast<Interface*>(this);
            addRef();
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    vst3::uint32 PLUGIN_API addRef() override { return ++refs_; }
    vst3::uint32 PLUGIN_API release() override { return --refs_; }

    vst3::uint32 refs() const { return refs_; }

protected:
    HostObject() = default;
    ~HostObject() = default;

private:
    std::atomic<vst3::uint32> refs_{1};
};

// What a host hands to initialize() and setHostContext(); only its identity matters.
class HostContext final : public HostObject<vst3::FUnknown> {};

// Reads and writes a string from a position; the options simulate awkward streams.
class MemoryStream final : public HostObject<vst3::IBStream> {
public:
    explicit MemoryStream(std::string data = {}, vst3::int64 start = 0);

    vst3::tresult PLUGIN_API read(void* buffer, vst3::int32 num_bytes, vst3::int32* num_read) override;
    vst3::tresult PLUGIN_API write(void* buffer, vst3::int32 num_bytes, vst3::int32* num_written) override;
    vst3::tresult PLUGIN_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult PLUGIN_API tell(vst3::int64* pos) override;

    std::string bytes;
    vst3::int64 position;
    vst3::int32 max_read = INT32_MAX;  // bytes delivered per read call at most
    bool refuse_writes = false;
    bool fail_tell = false;
    bool fail_seek = false;
};

// One parameter's automation points, kept in the order they were added.
class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
    explicit ParamValueQueue(vst3::ParamID id) : id_(id) {}

    vst3::ParamID PLUGIN_API getParameterId() override { return id_; }
    vst3::int32 PLUGIN_API getPointCount() override;
    vst3::tresult PLUGIN_API getPoint(vst3::int32 index, vst3::int32& offset, vst3::ParamValue& value) override;
    vst3::tresult PLUGIN_API addPoint(vst3::int32 offset, vst3::ParamValue value, vst3::int32& index) override;

private:
    struct Point {
        vst3::int32 offset;
        vst3::ParamValue value;
    };
    vst3::ParamID id_;
    std::vector<Point> points_;
};

class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
    vst3::int32 PLUGIN_API getParameterCount() override;
    vst3::IParamValueQueue* PLUGIN_API getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* PLUGIN_API addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    // Appends one point to the queue of `id`, creating the queue on first use.
    void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;
};

struct HandlerCall {
    enum Kind { BEGIN, PERFORM, END, RESTART };
    Kind kind;
    vst3::uint32 id;  // the restart flags for RESTART
    vst3::ParamValue value;
    bool operator==(const HandlerCall&) const = default;
};

// Records every call the plug-in makes on the host's component handler.
class ComponentHandler final : public HostObject<vst3::IComponentHandler> {
public:
    vst3::tresult PLUGIN_API beginEdit(vst3::ParamID id) override;
    vst3::tresult PLUGIN_API performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult PLUGIN_API endEdit(vst3::ParamID id) override;
    vst3::tresult PLUGIN_API restartComponent(vst3::int32 flags) override;

    std::vector<HandlerCall> calls;
};

// The frame a view lives in, also answering for the host's run loop. It
// records resize requests and the registered handlers (without holding
// references on them); the test calls the handlers itself. Counted like
// HostObject: starts at 1, never deletes.
class PlugFrame final : public vst3::IPlugFrame, public vst3::IRunLoop {
public:
    vst3::tresult PLUGIN_API queryInterface(const vst3::TUID requested, void** obj) override;
    vst3::uint32 PLUGIN_API addRef() override { return ++refs_; }
    vst3::uint32 PLUGIN_API release() override { return --refs_; }

    vst3::tresult PLUGIN_API resizeView(vst3::IPlugView* view, vst3::ViewRect* new_size) override;

    vst3::tresult PLUGIN_API registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
    vst3::tresult PLUGIN_API unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult PLUGIN_API registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
    vst3::tresult PLUGIN_API unregisterTimer(vst3::ITimerHandler* handler) override;

    vst3::uint32 refs() const { return refs_; }

    struct Resize {
        vst3::IPlugView* view;
        vst3::ViewRect rect;
    };
    std::vector<Resize> resizes;
    struct Timer {
        vst3::ITimerHandler* handler;
        vst3::TimerInterval milliseconds;
    };
    std::vector<Timer> timers;
    struct EventHandler {
        vst3::IEventHandler* handler;
        vst3::FileDescriptor fd;
    };
    std::vector<EventHandler> event_handlers;

private:
    std::atomic<vst3::uint32> refs_{1};
};

// The module loaded and entered (ModuleEntry, or InitDll on Windows) and one
// factory kept for the module's life; the destructor releases that factory
// and calls ModuleExit (ExitDll). The module stays mapped until the process ends.
class Vst3Module {
public:
    explicit Vst3Module(const char* path);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    // Empty once the module is loaded and entered and has given a factory.
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const;
    // A new factory from GetPluginFactory; the caller owns its reference.
    vst3::IPluginFactory* create_factory() const;
    // The factory the module object keeps.
    vst3::IPluginFactory* factory() const { return factory_; }

private:
    void* handle_ = nullptr;
    bool entered_ = false;
    vst3::GetFactoryProc get_factory_ = nullptr;
    vst3::IPluginFactory* factory_ = nullptr;
    std::string error_;
};

vst3::ProcessSetup realtime_setup(vst3::int32 max_block = 512, double sample_rate = 48000.0);

// One stereo input and output bus, inputs filled with `value`, outputs with 0.
// It points into itself, so it does not copy.
struct StereoBlock {
    StereoBlock(vst3::int32 frames, float value);
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    std::vector<float> in_left, in_right, out_left, out_right;
    float* inputs[2];
    float* outputs[2];
    vst3::AudioBusBuffers input{};
    vst3::AudioBusBuffers output{};
    vst3::ProcessData data{};
};

}  // namespace vst3_test
