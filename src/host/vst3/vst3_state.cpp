// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 saved state: the JSON document alone, from the stream's position at
// the start of the call to its end. Main (UI) thread.
#include "host/saved_state.h"
#include "host/vst3/vst3_plugin.h"

#include <limits>
#include <string>

namespace vst3_glue {

tresult Vst3Plugin::get_state(IBStream& stream) const {
    const auto json = write_state_json(capture_state(registry_, *params_));
    if (!json || json->size() > static_cast<std::size_t>(std::numeric_limits<int32>::max())) return kResultFalse;
    const auto size = static_cast<int32>(json->size());
    int32 written = 0;
    // A stream that takes less than the whole document has not saved the state.
    const tresult result = stream.write(const_cast<char*>(json->data()), size, &written);
    return result == kResultOk && written == size ? kResultOk : kResultFalse;
}

tresult Vst3Plugin::set_state(IBStream& stream) {
    int64 start = 0;
    int64 end = 0;
    int64 back = 0;
    if (stream.tell(&start) != kResultOk || stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk ||
        stream.seek(start, IBStream::kIBSeekSet, &back) != kResultOk)
        return kResultFalse;
    const int64 size = end - start;
    if (size < 0 || size > std::numeric_limits<int32>::max()) return kResultFalse;

    std::string text;
    try {
        text.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    int32 read = 0;
    (void)stream.read(text.data(), static_cast<int32>(size), &read);
    if (read != size) return kResultFalse;
    const auto state = parse_state_json(text);
    if (!state) return kResultFalse;

    restore_state(*state, registry_, *params_);
    if (setup_) {
        const std::lock_guard lock(instance_lock_);
        const auto rate = static_cast<float>(setup_->sampleRate);
        (void)plugin_.initialize(rate, 1, static_cast<std::uint32_t>(std::max(setup_->maxSamplesPerBlock, 1)));
        plugin_.reset();
    }
    // Hosts that show the values themselves learn of the new ones here.
    tasks_.schedule({MainThreadTaskKind::RescanParamValues});
    notify_editor({MainThreadTaskKind::AllValuesChanged});
    if (params_->editor_state->open()) tasks_.schedule({MainThreadTaskKind::ResizeEditor});
    return kResultOk;
}

}  // namespace vst3_glue
