// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// CLAP processing: the block is cut at the time of every splitting event so
// each change takes effect at its own sample; the editor's queued edits are
// applied and reported to the host after every sub-block and at each flush.
//
// Audio thread. Nothing here allocates, waits or logs: the instance lock is
// only tried, and a block that finds it taken (a state load re-initialising
// the instance) is output as silence.
#include "host/clap/clap_plugin.h"

#include "host/audio_buffers.h"
#include "host/block_splitter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Clamps an event's time to the last frame of the block: time 600 in a 512-frame block becomes
// frame 511. An empty block gives 0, since frames - 1 would wrap to the largest 32-bit value and
// clamp nothing.
std::uint32_t event_frame(const clap_event_header& event, std::uint32_t frames) noexcept {
    if (frames == 0) return 0;
    return std::min(event.time, frames - 1);
}

bool is_core_event(const clap_event_header& event) noexcept { return event.space_id == CLAP_CORE_EVENT_SPACE_ID; }

// Decides where apply_due may cut the block. Events of another namespace are refused first,
// because their type numbers have their own meaning there.
bool splits_block(const clap_event_header& event) noexcept {
    if (!is_core_event(event)) return false;
    switch (event.type) {
        case CLAP_EVENT_PARAM_VALUE:
        case CLAP_EVENT_TRANSPORT:
            return true;
        case CLAP_EVENT_PARAM_MOD:
            // The size is tested before the cast is used, so note_id is never read past the end of
            // a shorter event. -1 is CLAP's wildcard, a modulation that addresses no single note.
            return event.size >= sizeof(clap_event_param_mod) &&
                   reinterpret_cast<const clap_event_param_mod&>(event).note_id == -1;
        default:
            return false;
    }
}

// A view of the host's event list, valid only during the call that received it. A null list, or
// one lacking either function, leaves count at 0, so a loop bounded by count never reaches at()
// with a null list. at() itself checks nothing: index must be below count, and the result is
// tested for null by the callers.
struct EventList {
    const clap_input_events* list = nullptr;
    std::uint32_t count = 0;

    explicit EventList(const clap_input_events* in) noexcept {
        if (in && in->size && in->get) {
            list = in;
            count = in->size(in);
        }
    }
    const clap_event_header* at(std::uint32_t index) const noexcept { return list->get(list, index); }
};

// Takes the first output port and, if there is one, the first input port. Without an input port it
// passes a null array with 0 channels; without an output port it returns 0 channels, yet process
// still handles events and edits.
std::uint32_t prepare_channels(const clap_process& process, ChannelPointers& channels) noexcept {
    if (process.audio_outputs_count == 0 || !process.audio_outputs) return 0;
    const clap_audio_buffer& out = process.audio_outputs[0];
    const bool has_input = process.audio_inputs_count > 0 && process.audio_inputs;
    return prepare_outputs(out.data32, out.channel_count, has_input ? process.audio_inputs[0].data32 : nullptr,
                           has_input ? process.audio_inputs[0].channel_count : 0, process.frames_count, channels);
}

// Clears every output port, not just the first one that prepare_channels uses. Ports without
// 32-bit buffers and null channel pointers are skipped.
void silence(const clap_process& process) noexcept {
    for (std::uint32_t port = 0; process.audio_outputs && port < process.audio_outputs_count; ++port) {
        const clap_audio_buffer& out = process.audio_outputs[port];
        for (std::uint32_t k = 0; out.data32 && k < out.channel_count; ++k)
            if (out.data32[k]) std::memset(out.data32[k], 0, std::size_t{process.frames_count} * sizeof(float));
    }
}

}  // namespace

clap_process_status ClapPlugin::process(const clap_process& process) noexcept {
    if (!active_.load(std::memory_order_acquire)) return CLAP_PROCESS_ERROR;
    // load holds this lock on the main thread while it re-initialises the core, and waiting for it
    // here could stall the audio thread. Once taken, the lock is kept until process returns, so
    // the core cannot be re-initialised between two sub-blocks. When it is not taken, queued edits
    // stay in edits_ for a later call.
    const std::unique_lock lock(instance_lock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        silence(process);
        return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    }

    const std::uint32_t frames = process.frames_count;
    ChannelPointers channels{};
    const std::uint32_t channel_count = prepare_channels(process, channels);
    const EventList events(process.in_events);

    // Kept outside the lambda so that each apply_due call resumes at the event that stopped the
    // previous one, and no event is applied twice.
    std::uint32_t next_event = 0;
    // Applies the events due at start and returns the frame where the sub-block must end. With 512
    // frames and value events at 0 and 100, the call for 0 applies the first and returns 100; the
    // call for 100 applies the second and returns 512.
    const auto apply_due = [&](std::uint32_t start) noexcept {
        for (; next_event < events.count; ++next_event) {
            const clap_event_header* event = events.at(next_event);
            if (!event) continue;
            const std::uint32_t frame = event_frame(*event, frames);
            // The event that causes the cut is not consumed: it is applied by the call that starts
            // at its frame. An event at or before start is applied now, so even a list out of
            // order cannot produce a cut that goes backwards.
            if (frame > start && splits_block(*event)) return frame;
            handle_event(*event);
        }
        return frames;
    };
    // The audio comes before the edits, so a value popped here first shapes the sub-block after
    // this one. An empty range skips the core but still drains the edits.
    const auto sub_block = [&](std::uint32_t start, std::uint32_t end) noexcept {
        if (end > start) plugin_.process(offset_channels(channels, channel_count, start).data(), channel_count, end - start);
        report_edits(process.out_events, start);
    };
    split_block(frames, apply_due, sub_block);
    return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

// There is no audio to cut, so all events are applied in list order whatever their time, and edits
// are reported at time 0. CLAP forbids flush and process to overlap, so edits_ has one consumer at
// a time.
void ClapPlugin::flush(const clap_input_events* in, const clap_output_events* out) noexcept {
    const EventList events(in);
    for (std::uint32_t i = 0; i < events.count; ++i)
        if (const clap_event_header* event = events.at(i)) handle_event(*event);
    report_edits(out, 0);
}

void ClapPlugin::handle_event(const clap_event_header& event) noexcept {
    // Other namespaces, notes, MIDI and gestures from the host mean nothing here.
    if (!is_core_event(event)) return;
    switch (event.type) {
        case CLAP_EVENT_PARAM_VALUE:
            // A shorter event is dropped: reading it as the full struct would run past its end.
            if (event.size >= sizeof(clap_event_param_value)) {
                const auto& change = reinterpret_cast<const clap_event_param_value&>(event);
                apply_value(change.param_id, change.value);
            }
            break;
        case CLAP_EVENT_PARAM_MOD:
            if (event.size >= sizeof(clap_event_param_mod)) {
                const auto& change = reinterpret_cast<const clap_event_param_mod&>(event);
                apply_modulation(change.param_id, change.amount);
            }
            break;
        // Transport events end here as well: they cut the block in splits_block but change no
        // parameter.
        default:
            break;
    }
}

// Shared by host events and the editor's queued edits. An unknown id, or a false from
// set_normalized, ends the call without a notice to the editor. The notice carries the value read
// back from the parameter, not the double that came in.
void ClapPlugin::apply_value(clap_id id, double value) noexcept {
    const RegisteredParam* entry = registry_.find(id);
    if (!entry || !entry->param->set_normalized(static_cast<float>(value))) return;
    notify_editor({MainThreadTaskKind::ParamValueChanged, entry->host_id, entry->param->normalized()});
}

void ClapPlugin::apply_modulation(clap_id id, double amount) noexcept {
    const RegisteredParam* entry = registry_.find(id);
    if (!entry || !entry->param->set_modulation_offset(static_cast<float>(amount))) return;
    notify_editor({MainThreadTaskKind::ParamModulationChanged, entry->host_id, entry->param->normalized()});
}

void ClapPlugin::report_edits(const clap_output_events* out, std::uint32_t time) noexcept {
    // Without a list to report to, the edits wait for the next call that has one.
    if (!out || !out->try_push) return;
    ParamEdit edit{};
    while (edits_->pop(edit)) {
        // Size and type start at 0 and are filled in by each case, because size must cover the
        // whole event, not just its header. The live flag marks the event as a user's action.
        const clap_event_header header{0, time, CLAP_CORE_EVENT_SPACE_ID, 0, CLAP_EVENT_IS_LIVE};
        switch (edit.kind) {
            case ParamEditKind::BeginGesture:
            case ParamEditKind::EndGesture: {
                clap_event_param_gesture gesture{header, edit.host_id};
                gesture.header.size = sizeof(gesture);
                gesture.header.type = edit.kind == ParamEditKind::BeginGesture ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                               : CLAP_EVENT_PARAM_GESTURE_END;
                (void)out->try_push(out, &gesture.header);
                break;
            }
            case ParamEditKind::SetValue: {
                // The editor only queued this value, so it is applied here; otherwise the host
                // would be told of a value the core never received.
                apply_value(edit.host_id, edit.value);
                // No cookie, and -1 for note, port, channel and key: the value holds for the whole
                // plug-in.
                clap_event_param_value value{header, edit.host_id, nullptr, -1, -1, -1, -1, edit.value};
                value.header.size = sizeof(value);
                value.header.type = CLAP_EVENT_PARAM_VALUE;
                (void)out->try_push(out, &value.header);
                break;
            }
        }
    }
}

// The edit is queued before the flush is requested, so a host that reacts at once already finds
// it.
void ClapPlugin::push_edit(const ParamEdit& edit) {
    (void)edits_->bounded_push(edit);
    request_flush();
}

// While the host is not processing, nothing else would prompt it to collect the edits. Without the
// host's params extension they wait for the next process or flush.
void ClapPlugin::request_flush() const noexcept {
    if (host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
}

void ClapPlugin::begin_gesture(const FloatParameter& param) {
    if (const RegisteredParam* entry = registry_.find(param)) push_edit({ParamEditKind::BeginGesture, entry->host_id});
}

void ClapPlugin::set_normalized(const FloatParameter& param, float normalized) {
    if (const RegisteredParam* entry = registry_.find(param))
        push_edit({ParamEditKind::SetValue, entry->host_id, static_cast<double>(normalized)});
}

void ClapPlugin::end_gesture(const FloatParameter& param) {
    if (const RegisteredParam* entry = registry_.find(param)) push_edit({ParamEditKind::EndGesture, entry->host_id});
}
