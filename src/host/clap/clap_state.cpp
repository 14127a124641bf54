// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// clap.state: the saved state as an 8-byte little-endian length followed by
// the JSON document. Streams may move fewer bytes than asked, so both
// directions loop until done; a stream that stops early fails the call.
#include "host/clap/clap_extensions.h"
#include "host/clap/clap_plugin.h"
#include "host/saved_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// The most that read_document adds to its buffer before the stream has to deliver those bytes.
constexpr std::size_t READ_CHUNK = 64 * 1024;

// A result of 0 counts as failure, since a stalled stream would otherwise loop forever. A result
// larger than the request is clamped, so written never passes size.
bool write_all(const clap_ostream& stream, const char* bytes, std::uint64_t size) {
    std::uint64_t written = 0;
    while (written < size) {
        const std::int64_t result = stream.write(&stream, bytes + written, size - written);
        if (result <= 0) return false;
        written += std::min(static_cast<std::uint64_t>(result), size - written);
    }
    return true;
}

// CLAP returns 0 at the end of the stream; as bytes are still missing at that point, it fails just
// like a negative result. A size of 0 succeeds without a read.
bool read_exactly(const clap_istream& stream, char* bytes, std::uint64_t size) {
    std::uint64_t done = 0;
    while (done < size) {
        const std::int64_t result = stream.read(&stream, bytes + done, size - done);
        if (result <= 0) return false;
        done += std::min(static_cast<std::uint64_t>(result), size - done);
    }
    return true;
}

// Grows the buffer only as bytes actually arrive, so a length prefix that
// lies about a huge document costs nothing before the stream runs dry.
bool read_document(const clap_istream& stream, std::uint64_t length, std::string& text) {
    // A length of 150000 is read in steps of 65536, 65536 and 18928 bytes.
    while (text.size() < length) {
        const std::size_t offset = text.size();
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(READ_CHUNK, length - offset));
        text.resize(offset + chunk);
        if (!read_exactly(stream, text.data() + offset, chunk)) return false;
    }
    return true;
}

// [main-thread]
bool CLAP_ABI state_save(const clap_plugin* plugin, const clap_ostream* stream) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && stream && stream->write && self->save(*stream);
}

// [main-thread]
bool CLAP_ABI state_load(const clap_plugin* plugin, const clap_istream* stream) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self && stream && stream->read && self->load(*stream);
}

}  // namespace

const clap_plugin_state CLAP_STATE_EXTENSION{state_save, state_load};

// The document is complete before the first byte goes out, so a failed serialisation leaves the
// stream untouched.
bool ClapPlugin::save(const clap_ostream& stream) const {
    const auto json = write_state_json(capture_state(registry_, *params_));
    if (!json) return false;
    std::array<char, 8> prefix{};
    const auto length = static_cast<std::uint64_t>(json->size());
    // Lowest byte first: a length of 300 (0x12C) is stored as 2C 01 followed by six zero bytes.
    for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = static_cast<char>((length >> (8 * i)) & 0xFFu);
    return write_all(stream, prefix.data(), prefix.size()) && write_all(stream, json->data(), length);
}

// Reads and parses everything before restore_state, so a truncated or unreadable state returns
// false with the parameters as they were.
bool ClapPlugin::load(const clap_istream& stream) {
    std::array<char, 8> prefix{};
    if (!read_exactly(stream, prefix.data(), prefix.size())) return false;
    std::uint64_t length = 0;
    // The cast through unsigned char matters where char is signed: a byte such as 0xC8 would
    // otherwise extend its sign and set all the higher bits of the length.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        length |= static_cast<std::uint64_t>(static_cast<unsigned char>(prefix[i])) << (8 * i);
    // Refuses a length with the top bit set before anything is read for it.
    if (static_cast<std::int64_t>(length) < 0) return false;

    std::string text;
    try {
        if (!read_document(stream, length, text)) return false;
    } catch (const std::bad_alloc&) {
        // A failed allocation becomes a failed load, so it does not travel as an exception through
        // the C interface.
        return false;
    }
    const auto state = parse_state_json(text);
    if (!state) return false;

    restore_state(*state, registry_, *params_);
    // Without a stored setup there is no sample rate to initialise with, so only the parameters
    // are restored.
    if (setup_) {
        // This side may wait for a running block to finish, whereas process only tries the lock.
        // The scope covers just the core's re-initialisation, which keeps the silent stretch
        // short.
        const std::lock_guard lock(instance_lock_);
        (void)plugin_.initialize(setup_->sample_rate, setup_->min_frames, setup_->max_frames);
        plugin_.reset();
    }
    tasks_.schedule({MainThreadTaskKind::RescanParamValues});
    notify_editor({MainThreadTaskKind::AllValuesChanged});
    if (params_->editor_state->open()) tasks_.schedule({MainThreadTaskKind::ResizeEditor});
    return true;
}
