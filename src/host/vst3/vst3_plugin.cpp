// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The VST3 instance's identity, lifecycle and parameter calls.
#include "host/vst3/vst3_plugin.h"

#include "host/text_encoding.h"
#include "host/vst3/vst3_view.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vst3_glue {

namespace {

// Holds the behaviour behind the facets: shared reference counting, lifecycle and parameter
// access. The lifecycle runs in order: setup_processing stores the setup, set_active prepares the
// core with it, and set_processing needs an active instance. Host changes go through apply_change,
// which queues a notice for an open editor; editor gestures travel the other way, through the
// host's handler. Queued tasks run on the creating thread, woken by the waker or by an attached
// view's run loop.
constexpr std::size_t RESERVED_CHANGES = 1024;  // points per block before the array must grow

// Hidden takes precedence: such a parameter is read-only whatever non_automatable says. Bypass is
// added independently, so bypass alone gives kCanAutomate | kIsBypass, while non_automatable alone
// gives 0.
int32 vst3_flags(const FloatParameterFlags& flags) {
    int32 result = 0;
    if (flags.hidden) {
        result = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
    } else if (!flags.non_automatable) {
        result = ParameterInfo::kCanAutomate;
    }
    if (flags.bypass) result |= ParameterInfo::kIsBypass;
    return result;
}

}  // namespace

// Members initialise in the header's order: params_ needs plugin_, and registry_ needs params_.
// The second callback reports whether a queued task can be carried, either by the waker's message
// or by the run loop of an attached view.
Vst3Plugin::Vst3Plugin()
    : creator_thread_(std::this_thread::get_id()),
      params_(plugin_.params()),
      registry_(*params_),
      tasks_(
          VST3_MAIN_THREAD_QUEUE_CAPACITY, [this] { return is_main_thread(); },
          [this] { return waker_.wake() || run_loop_attached_.load(); },
          [this](const MainThreadTask& task) { run_task(task); }),
      waker_([this] { tasks_.run_pending(); }),
      editor_(ClipperEditor::create(plugin_)) {
    changes_.reserve(RESERVED_CHANGES);
}

IPlugView* Vst3Plugin::create_view(FIDString name) {
    if (!name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return new Vst3View(*this, editor_);
}

void Vst3Plugin::view_attached(Vst3View* view, bool has_run_loop) noexcept {
    view_ = view;
    run_loop_attached_.store(has_run_loop);
}

void Vst3Plugin::view_removed(Vst3View* view) noexcept {
    // A view that is no longer current changes nothing: if B attached after A, a late removal of A
    // must not unregister B.
    if (view_ != view) return;
    view_ = nullptr;
    run_loop_attached_.store(false);
}

void Vst3Plugin::run_main_thread_tasks() { tasks_.run_pending(); }

Vst3Plugin::~Vst3Plugin() {
    if (handler_) handler_->release();
}

// Returns an address inside one of the two facets but counts the reference on the whole object.
// FUnknown resolves to the component facet whichever facet was asked, so a host comparing
// identities sees one address.
tresult Vst3Plugin::query_interface(const TUID requested, void** obj) noexcept {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!requested) return kInvalidArgument;
    if (iid_equal(requested, FUnknown::iid) || iid_equal(requested, IPluginBase::iid) || iid_equal(requested, IComponent::iid)) {
        *obj = static_cast<IComponent*>(&component_);
    } else if (iid_equal(requested, IAudioProcessor::iid)) {
        *obj = static_cast<IAudioProcessor*>(&component_);
    } else if (iid_equal(requested, IProcessContextRequirements::iid)) {
        *obj = static_cast<IProcessContextRequirements*>(&component_);
    } else if (iid_equal(requested, IEditController::iid)) {
        *obj = static_cast<IEditController*>(&controller_);
    } else if (iid_equal(requested, IUnitInfo::iid)) {
        *obj = static_cast<IUnitInfo*>(&controller_);
    } else if (iid_equal(requested, IMidiMapping::iid)) {
        *obj = static_cast<IMidiMapping*>(&controller_);
    } else {
        return kNoInterface;
    }
    add_ref();
    return kResultOk;
}

uint32 Vst3Plugin::add_ref() noexcept { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Vst3Plugin::release() noexcept {
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult Vst3Plugin::set_active(bool active) {
    if (!active) {
        active_.store(false);
        return kResultOk;
    }
    if (!setup_) return kResultFalse;
    const auto rate = static_cast<float>(setup_->sampleRate);
    // Keeps process out while the core is being prepared. process only tries this lock, so an
    // overlapping block is output as silence instead of waiting.
    const std::lock_guard lock(instance_lock_);
    params_->activate(rate);
    // A block size below 1 is raised to 1 before the unsigned cast, which would turn -1 into a
    // huge size.
    if (!plugin_.initialize(rate, 1, static_cast<std::uint32_t>(std::max(setup_->maxSamplesPerBlock, 1))))
        return kResultFalse;
    active_.store(true);
    return kResultOk;
}

tresult Vst3Plugin::set_bus_arrangements(const SpeakerArrangement* inputs, int32 input_count,
                                         const SpeakerArrangement* outputs, int32 output_count) const noexcept {
    if (input_count < 0 || output_count < 0 || (input_count > 0 && !inputs) || (output_count > 0 && !outputs))
        return kInvalidArgument;
    // Each set bit of an arrangement is one speaker, so 0b11 counts as 2 and passes, while mono
    // counts as 1 and is refused. The first elements are read only once both counts are 1, when
    // the check above has ruled out null arrays.
    const bool stereo = input_count == 1 && output_count == 1 && std::popcount(inputs[0]) == 2 &&
                        std::popcount(outputs[0]) == 2;
    return stereo ? kResultOk : kResultFalse;
}

tresult Vst3Plugin::setup_processing(const ProcessSetup& setup) noexcept {
    // Refused while active, because the core was prepared from the stored setup. The isfinite test
    // is needed for NaN, which would slip past the <= 0.0 comparison.
    if (active_.load() || setup.symbolicSampleSize != kSample32 || !std::isfinite(setup.sampleRate) ||
        setup.sampleRate <= 0.0)
        return kResultFalse;
    setup_ = setup;
    return kResultOk;
}

tresult Vst3Plugin::set_processing(bool processing) noexcept {
    if (processing && !active_.load()) return kResultFalse;
    if (processing) plugin_.reset();
    // This flag decides who applies parameter changes: while it is set, set_param_normalized and
    // set_normalized leave them to the block's change list.
    processing_.store(processing);
    return kResultOk;
}

tresult Vst3Plugin::parameter_info(int32 index, ParameterInfo& info) const noexcept {
    // The sign is tested before the cast, since -1 would become a very large index.
    const RegisteredParam* entry = index < 0 ? nullptr : registry_.at(static_cast<std::size_t>(index));
    if (!entry) return kInvalidArgument;
    std::memset(&info, 0, sizeof(info));
    info.id = entry->host_id;
    copy_utf16_truncated(entry->param->name(), info.title, std::size(info.title));
    copy_utf16_truncated(entry->param->name(), info.shortTitle, std::size(info.shortTitle));
    copy_utf16_truncated(entry->param->unit(), info.units, std::size(info.units));
    info.stepCount = 0;
    info.defaultNormalizedValue = entry->param->default_normalized();
    info.unitId = kRootUnitId;
    info.flags = vst3_flags(entry->param->flags());
    return kResultOk;
}

tresult Vst3Plugin::string_by_value(ParamID id, ParamValue normalized, String128 string) const {
    const RegisteredParam* entry = registry_.find(id);
    if (!string || !entry || std::isnan(normalized)) return kInvalidArgument;
    // As a parameter, String128 decays to a pointer, so its length has to be given explicitly.
    copy_utf16_truncated(entry->param->value_text(static_cast<float>(normalized), false), string, 128);
    return kResultOk;
}

tresult Vst3Plugin::value_by_string(ParamID id, const TChar* string, ParamValue& normalized) const {
    if (!string) return kInvalidArgument;
    const auto text = utf16_to_utf8(string);
    const RegisteredParam* entry = registry_.find(id);
    if (!text || !entry) return kInvalidArgument;
    const auto value = entry->param->value_from_text(*text);
    // Text that does not parse gives kResultFalse, unlike the invalid arguments above; in both
    // cases normalized is left untouched.
    if (!value) return kResultFalse;
    normalized = *value;
    return kResultOk;
}

ParamValue Vst3Plugin::normalized_to_plain(ParamID id, ParamValue normalized) const noexcept {
    const RegisteredParam* entry = registry_.find(id);
    // An unknown ID returns the input unchanged, as there is no range to convert with.
    return entry ? entry->param->range().denormalize(static_cast<float>(normalized)) : normalized;
}

ParamValue Vst3Plugin::plain_to_normalized(ParamID id, ParamValue plain) const noexcept {
    const RegisteredParam* entry = registry_.find(id);
    return entry ? entry->param->range().normalize(static_cast<float>(plain)) : plain;
}

ParamValue Vst3Plugin::param_normalized(ParamID id) const noexcept {
    const RegisteredParam* entry = registry_.find(id);
    return entry ? entry->param->normalized() : 0.5;
}

tresult Vst3Plugin::set_param_normalized(ParamID id, ParamValue value) noexcept {
    // While processing, the host sends the same change with the next block.
    if (processing_.load()) return kResultOk;
    if (!registry_.find(id)) return kInvalidArgument;
    apply_change(id, static_cast<float>(value));
    return kResultOk;
}

// Called from process on the audio thread as well as from the parameter setters. A false from
// set_normalized ends it without a notice; otherwise the notice carries the value read back from
// the parameter, not the argument.
void Vst3Plugin::apply_change(std::uint32_t host_id, float normalized) noexcept {
    const RegisteredParam* entry = registry_.find(host_id);
    if (!entry || !entry->param->set_normalized(normalized)) return;
    notify_editor({MainThreadTaskKind::ParamValueChanged, entry->host_id, entry->param->normalized()});
}

tresult Vst3Plugin::set_component_handler(IComponentHandler* handler) noexcept {
    // Referencing the new handler before releasing the old one keeps the count above zero when the
    // same handler is set again.
    if (handler) handler->addRef();
    IComponentHandler* previous = nullptr;
    {
        const std::lock_guard lock(handler_lock_);
        previous = handler_;
        handler_ = handler;
    }
    // Released outside the lock: this runs host code, which could call back into a method that
    // takes handler_lock_.
    if (previous) previous->release();
    return kResultOk;
}

IComponentHandler* Vst3Plugin::acquire_handler() const noexcept {
    const std::lock_guard lock(handler_lock_);
    // The reference is taken under the lock, so a concurrent set_component_handler cannot release
    // the handler between the read and the addRef. Callers then use it unlocked and release it
    // themselves.
    if (handler_) handler_->addRef();
    return handler_;
}

void Vst3Plugin::begin_gesture(const FloatParameter& param) {
    const RegisteredParam* entry = registry_.find(param);
    IComponentHandler* handler = entry ? acquire_handler() : nullptr;
    if (!handler) return;
    handler->beginEdit(entry->host_id);
    handler->release();
}

void Vst3Plugin::set_normalized(const FloatParameter& param, float normalized) {
    const RegisteredParam* entry = registry_.find(param);
    IComponentHandler* handler = entry ? acquire_handler() : nullptr;
    if (!handler) return;
    // Not processing: no block will bring the value back, so take it now.
    if (!processing_.load()) apply_change(entry->host_id, normalized);
    // Comes after the local change, so a host that reads the parameter back during this call finds
    // the new value when not processing.
    handler->performEdit(entry->host_id, static_cast<ParamValue>(normalized));
    handler->release();
}

void Vst3Plugin::end_gesture(const FloatParameter& param) {
    const RegisteredParam* entry = registry_.find(param);
    IComponentHandler* handler = entry ? acquire_handler() : nullptr;
    if (!handler) return;
    handler->endEdit(entry->host_id);
    handler->release();
}

void Vst3Plugin::notify_editor(const MainThreadTask& task) noexcept {
    // With the editor closed nobody would use the notice, so nothing is queued.
    if (params_->editor_state->open()) tasks_.schedule(task);
}

void Vst3Plugin::run_task(const MainThreadTask& task) {
    switch (task.kind) {
        case MainThreadTaskKind::ParamValueChanged:
        case MainThreadTaskKind::ParamModulationChanged:
        case MainThreadTaskKind::AllValuesChanged:
            // The editor reads every value afresh each frame; nothing to do.
            break;
        case MainThreadTaskKind::RescanParamValues:
            if (IComponentHandler* handler = acquire_handler()) {
                handler->restartComponent(kParamValuesChanged);
                handler->release();
            }
            break;
        case MainThreadTaskKind::ResizeEditor:
            // The view may have been removed between queuing and running, hence the null check.
            if (view_) view_->request_resize();
            break;
    }
}

}  // namespace vst3_glue
