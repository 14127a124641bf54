// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The component facet: IComponent, IAudioProcessor and
// IProcessContextRequirements. Each method checks its arguments and answers
// from the fixed stereo layout or hands over to Vst3Plugin.
#include "host/text_encoding.h"
#include "host/vst3/vst3_plugin.h"
#include "lib/plugin_identity.h"

#include <cstring>

namespace vst3_glue {

namespace {

bool is_audio_bus(MediaType type, BusDirection dir, int32 index) {
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

}  // namespace

// [any thread]
tresult PLUGIN_API ComponentFacet::queryInterface(const TUID requested, void** obj) { return plugin_.query_interface(requested, obj); }
uint32 PLUGIN_API ComponentFacet::addRef() { return plugin_.add_ref(); }
uint32 PLUGIN_API ComponentFacet::release() { return plugin_.release(); }

// [main-thread] Component and controller are one object: either call is fine, twice is harmless.
tresult PLUGIN_API ComponentFacet::initialize(FUnknown* /*context*/) { return kResultOk; }
tresult PLUGIN_API ComponentFacet::terminate() { return kResultOk; }

// [main-thread] There is no separate controller class to name.
tresult PLUGIN_API ComponentFacet::getControllerClassId(TUID /*class_id*/) { return kNoInterface; }

// [main-thread]
tresult PLUGIN_API ComponentFacet::setIoMode(IoMode /*mode*/) { return kResultOk; }

// [main-thread]
int32 PLUGIN_API ComponentFacet::getBusCount(MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (!is_audio_bus(type, dir, index)) return kInvalidArgument;
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = static_cast<int32>(LAYOUT_CHANNELS);
    copy_utf16_truncated(dir == kInput ? INPUT_PORT_NAME : OUTPUT_PORT_NAME, bus.name, std::size(bus.name));
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::getRoutingInfo(RoutingInfo& /*in_info*/, RoutingInfo& /*out_info*/) {
    return kNotImplemented;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::activateBus(MediaType type, BusDirection dir, int32 index, TBool /*state*/) {
    return is_audio_bus(type, dir, index) ? kResultOk : kInvalidArgument;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::setActive(TBool state) { return plugin_.set_active(state != 0); }

// [main-thread]
tresult PLUGIN_API ComponentFacet::setState(IBStream* state) {
    return state ? plugin_.set_state(*state) : kInvalidArgument;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::getState(IBStream* state) {
    return state ? plugin_.get_state(*state) : kInvalidArgument;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::setBusArrangements(SpeakerArrangement* inputs, int32 input_count,
                                                      SpeakerArrangement* outputs, int32 output_count) {
    return plugin_.set_bus_arrangements(inputs, input_count, outputs, output_count);
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arrangement) {
    if ((dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
    arrangement = SpeakerArr::kStereo;
    return kResultOk;
}

// [main-thread]
tresult PLUGIN_API ComponentFacet::canProcessSampleSize(int32 symbolic_sample_size) {
    return symbolic_sample_size == kSample32 ? kResultOk : kResultFalse;
}

// [main-thread]
uint32 PLUGIN_API ComponentFacet::getLatencySamples() { return 0; }

// [main-thread]
tresult PLUGIN_API ComponentFacet::setupProcessing(ProcessSetup& setup) { return plugin_.setup_processing(setup); }

// [audio-thread or main-thread, host's choice]
tresult PLUGIN_API ComponentFacet::setProcessing(TBool state) { return plugin_.set_processing(state != 0); }

// [audio-thread]
tresult PLUGIN_API ComponentFacet::process(ProcessData& data) { return plugin_.process(data); }

// [main-thread]
uint32 PLUGIN_API ComponentFacet::getTailSamples() { return kNoTail; }

// [main-thread]
uint32 PLUGIN_API ComponentFacet::getProcessContextRequirements() {
    return kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedCycleMusic | kNeedTempo | kNeedTimeSignature |
           kNeedTransportState;
}

}  // namespace vst3_glue
