// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Values of the hand-written CLAP declarations that static_asserts in the
// headers cannot pin: identifier strings hosts match byte for byte, the
// numeric constants exchanged over the ABI, and the version check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "host/clap/abi/entry.h"
#include "host/clap/abi/events.h"
#include "host/clap/abi/factory.h"
#include "host/clap/abi/host.h"
#include "host/clap/abi/id.h"
#include "host/clap/abi/plugin.h"
#include "host/clap/abi/process.h"
#include "host/clap/abi/stream.h"
#include "host/clap/abi/ext/audio_ports.h"
#include "host/clap/abi/ext/audio_ports_config.h"
#include "host/clap/abi/ext/gui.h"
#include "host/clap/abi/ext/latency.h"
#include "host/clap/abi/ext/log.h"
#include "host/clap/abi/ext/params.h"
#include "host/clap/abi/ext/posix_fd_support.h"
#include "host/clap/abi/ext/remote_controls.h"
#include "host/clap/abi/ext/render.h"
#include "host/clap/abi/ext/state.h"
#include "host/clap/abi/ext/tail.h"
#include "host/clap/abi/ext/thread_check.h"
#include "host/clap/abi/ext/timer_support.h"
#include "host/clap/abi/ext/track_info.h"

namespace {

// Views the whole array minus its terminator, so a stray embedded NUL or a
// wrong array length shows up as a mismatch.
template <std::size_t N>
constexpr std::string_view whole(const char (&s)[N])
{
    // N counts the terminator, so "mono" arrives as char[5] and gives a view of length 4. The
    // parameter is a reference to an array, so an identifier declared as a plain pointer does not
    // compile here, where strlen would have accepted it and stopped at the first NUL.
    return {s, N - 1};
}

// One row of the identifier table. The views own nothing; that is sound because both sides refer
// to string constants with static storage, which outlive the table.
struct StringCase {
    const char *name;
    std::string_view actual;
    std::string_view expected;
};

// The # operator takes the argument as written, before macro expansion, so the failure message
// shows the constant's name even if the header defines it as a macro. The same argument is then
// passed to whole() as a value, so the name and the checked string cannot drift apart.
#define STR_CASE(id, text) StringCase{#id, whole(id), text}

TEST(ClapAbi, IdentifierStrings)
{
    // The expected texts are spelled out here instead of being taken from the headers, so an edit
    // to a header alone makes a row fail. The COMPAT rows matter as much as the others:
    // "clap.track-info/1" and "clap.track-info.draft/1" are different keys to a host comparing
    // strings, and swapping them would still compile.
    const StringCase cases[] = {
        STR_CASE(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory"),
        STR_CASE(CLAP_EXT_AUDIO_PORTS, "clap.audio-ports"),
        STR_CASE(CLAP_PORT_MONO, "mono"),
        STR_CASE(CLAP_PORT_STEREO, "stereo"),
        STR_CASE(CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config"),
        STR_CASE(CLAP_EXT_AUDIO_PORTS_CONFIG_INFO, "clap.audio-ports-config-info/1"),
        STR_CASE(CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT, "clap.audio-ports-config-info/draft-0"),
        STR_CASE(CLAP_EXT_LATENCY, "clap.latency"),
        STR_CASE(CLAP_EXT_TAIL, "clap.tail"),
        STR_CASE(CLAP_EXT_PARAMS, "clap.params"),
        STR_CASE(CLAP_EXT_STATE, "clap.state"),
        STR_CASE(CLAP_EXT_RENDER, "clap.render"),
        STR_CASE(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2"),
        STR_CASE(CLAP_EXT_REMOTE_CONTROLS_COMPAT, "clap.remote-controls.draft/2"),
        STR_CASE(CLAP_EXT_TRACK_INFO, "clap.track-info/1"),
        STR_CASE(CLAP_EXT_TRACK_INFO_COMPAT, "clap.track-info.draft/1"),
        STR_CASE(CLAP_EXT_THREAD_CHECK, "clap.thread-check"),
        STR_CASE(CLAP_EXT_LOG, "clap.log"),
        STR_CASE(CLAP_EXT_GUI, "clap.gui"),
        STR_CASE(CLAP_WINDOW_API_X11, "x11"),
        STR_CASE(CLAP_WINDOW_API_WIN32, "win32"),
        STR_CASE(CLAP_WINDOW_API_COCOA, "cocoa"),
        STR_CASE(CLAP_WINDOW_API_WAYLAND, "wayland"),
        STR_CASE(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support"),
        STR_CASE(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support"),
    };
    // Comparing string_views checks length as well as bytes, so a longer string with the right
    // beginning also fails. EXPECT keeps the loop going after a mismatch, so one run reports each
    // wrong identifier by name.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Both sides are 64 bits wide so that unsigned 32-bit values and the fixed-point factors fit
// without changing sign. 0xFFFFFFFF is held as 4294967295, and 1 << 31 as 2147483648, neither of
// which fits a signed 32-bit integer.
struct IntCase {
    const char *name;
    int64_t actual;
    int64_t expected;
};

// The cast brings enumerators and integers of different types to one type, and it keeps the sign
// of the source. An unsigned 0xFFFFFFFF widens to 4294967295 and matches its row, while a constant
// declared as a signed -1 would widen to -1 and fail.
#define INT_CASE(id, value) IntCase{#id, static_cast<int64_t>(id), value}

TEST(ClapAbi, NumericConstants)
{
    // The numbers are compared as literals because both sides of the ABI compile them in, so a
    // renumbered enumerator would still build and then be misread at run time. Values repeat
    // between groups: 0 is at once a note-on event, a process error and realtime rendering, so a
    // number has meaning only within its own group. Flag groups use one bit per name, as in 1 << 5
    // for automatable and 1 << 10 for modulatable, so that they can be combined. A new constant
    // needs its own row, since nothing here notices one that is left out.
    const IntCase cases[] = {
        INT_CASE(CLAP_VERSION_MAJOR, 1),
        INT_CASE(CLAP_VERSION_MINOR, 2),
        INT_CASE(CLAP_VERSION_REVISION, 2),
        INT_CASE(CLAP_INVALID_ID, 0xFFFFFFFF),
        INT_CASE(CLAP_NAME_SIZE, 256),
        INT_CASE(CLAP_PATH_SIZE, 1024),

        INT_CASE(CLAP_CORE_EVENT_SPACE_ID, 0),
        INT_CASE(CLAP_EVENT_IS_LIVE, 0x1),
        INT_CASE(CLAP_EVENT_DONT_RECORD, 0x2),
        INT_CASE(CLAP_EVENT_NOTE_ON, 0),
        INT_CASE(CLAP_EVENT_NOTE_OFF, 1),
        INT_CASE(CLAP_EVENT_NOTE_CHOKE, 2),
        INT_CASE(CLAP_EVENT_NOTE_END, 3),
        INT_CASE(CLAP_EVENT_NOTE_EXPRESSION, 4),
        INT_CASE(CLAP_EVENT_PARAM_VALUE, 5),
        INT_CASE(CLAP_EVENT_PARAM_MOD, 6),
        INT_CASE(CLAP_EVENT_PARAM_GESTURE_BEGIN, 7),
        INT_CASE(CLAP_EVENT_PARAM_GESTURE_END, 8),
        INT_CASE(CLAP_EVENT_TRANSPORT, 9),
        INT_CASE(CLAP_EVENT_MIDI, 10),
        INT_CASE(CLAP_EVENT_MIDI_SYSEX, 11),
        INT_CASE(CLAP_EVENT_MIDI2, 12),
        INT_CASE(CLAP_BEATTIME_FACTOR, int64_t{1} << 31),
        INT_CASE(CLAP_SECTIME_FACTOR, int64_t{1} << 31),
        INT_CASE(CLAP_TRANSPORT_HAS_TEMPO, 0x01),
        INT_CASE(CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 0x02),
        INT_CASE(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 0x04),
        INT_CASE(CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 0x08),
        INT_CASE(CLAP_TRANSPORT_IS_PLAYING, 0x10),
        INT_CASE(CLAP_TRANSPORT_IS_RECORDING, 0x20),
        INT_CASE(CLAP_TRANSPORT_IS_LOOP_ACTIVE, 0x40),
        INT_CASE(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, 0x80),

        INT_CASE(CLAP_PROCESS_ERROR, 0),
        INT_CASE(CLAP_PROCESS_CONTINUE, 1),
        INT_CASE(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, 2),
        INT_CASE(CLAP_PROCESS_TAIL, 3),
        INT_CASE(CLAP_PROCESS_SLEEP, 4),

        INT_CASE(CLAP_AUDIO_PORT_IS_MAIN, 0x1),
        INT_CASE(CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0x2),
        INT_CASE(CLAP_AUDIO_PORT_PREFERS_64BITS, 0x4),
        INT_CASE(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 0x8),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_NAMES, 0x01),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_FLAGS, 0x02),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT, 0x04),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE, 0x08),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR, 0x10),
        INT_CASE(CLAP_AUDIO_PORTS_RESCAN_LIST, 0x20),

        INT_CASE(CLAP_PARAM_IS_STEPPED, 1 << 0),
        INT_CASE(CLAP_PARAM_IS_PERIODIC, 1 << 1),
        INT_CASE(CLAP_PARAM_IS_HIDDEN, 1 << 2),
        INT_CASE(CLAP_PARAM_IS_READONLY, 1 << 3),
        INT_CASE(CLAP_PARAM_IS_BYPASS, 1 << 4),
        INT_CASE(CLAP_PARAM_IS_AUTOMATABLE, 1 << 5),
        INT_CASE(CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, 1 << 6),
        INT_CASE(CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, 1 << 7),
        INT_CASE(CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, 1 << 8),
        INT_CASE(CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, 1 << 9),
        INT_CASE(CLAP_PARAM_IS_MODULATABLE, 1 << 10),
        INT_CASE(CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, 1 << 11),
        INT_CASE(CLAP_PARAM_IS_MODULATABLE_PER_KEY, 1 << 12),
        INT_CASE(CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, 1 << 13),
        INT_CASE(CLAP_PARAM_IS_MODULATABLE_PER_PORT, 1 << 14),
        INT_CASE(CLAP_PARAM_REQUIRES_PROCESS, 1 << 15),
        INT_CASE(CLAP_PARAM_IS_ENUM, 1 << 16),
        INT_CASE(CLAP_PARAM_RESCAN_VALUES, 0x1),
        INT_CASE(CLAP_PARAM_RESCAN_TEXT, 0x2),
        INT_CASE(CLAP_PARAM_RESCAN_INFO, 0x4),
        INT_CASE(CLAP_PARAM_RESCAN_ALL, 0x8),
        INT_CASE(CLAP_PARAM_CLEAR_ALL, 0x1),
        INT_CASE(CLAP_PARAM_CLEAR_AUTOMATIONS, 0x2),
        INT_CASE(CLAP_PARAM_CLEAR_MODULATIONS, 0x4),

        INT_CASE(CLAP_RENDER_REALTIME, 0),
        INT_CASE(CLAP_RENDER_OFFLINE, 1),
        INT_CASE(CLAP_REMOTE_CONTROLS_COUNT, 8),

        INT_CASE(CLAP_TRACK_INFO_HAS_TRACK_NAME, 0x01),
        INT_CASE(CLAP_TRACK_INFO_HAS_TRACK_COLOR, 0x02),
        INT_CASE(CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL, 0x04),
        INT_CASE(CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK, 0x08),
        INT_CASE(CLAP_TRACK_INFO_IS_FOR_BUS, 0x10),
        INT_CASE(CLAP_TRACK_INFO_IS_FOR_MASTER, 0x20),

        INT_CASE(CLAP_LOG_DEBUG, 0),
        INT_CASE(CLAP_LOG_INFO, 1),
        INT_CASE(CLAP_LOG_WARNING, 2),
        INT_CASE(CLAP_LOG_ERROR, 3),
        INT_CASE(CLAP_LOG_FATAL, 4),
        INT_CASE(CLAP_LOG_HOST_MISBEHAVING, 5),
        INT_CASE(CLAP_LOG_PLUGIN_MISBEHAVING, 6),

        INT_CASE(CLAP_POSIX_FD_READ, 0x1),
        INT_CASE(CLAP_POSIX_FD_WRITE, 0x2),
        INT_CASE(CLAP_POSIX_FD_ERROR, 0x4),
    };
    // The stringized name is the only thing that identifies a failing row, since many rows share
    // the same expected number.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(ClapAbi, VersionCompatibility)
{
    // These check the fields of the CLAP_VERSION object, while the numeric table checks the
    // separate MAJOR, MINOR and REVISION constants. A object filled in the wrong field order would
    // pass there and fail here.
    EXPECT_EQ(CLAP_VERSION.major, 1u);
    EXPECT_EQ(CLAP_VERSION.minor, 2u);
    EXPECT_EQ(CLAP_VERSION.revision, 2u);

    // Pairs a version offered by the other side with the answer the check must give. The rows sit
    // on both sides of the only boundary, between 0.99.99 and 1.0.0, so a check that looked at
    // minor or revision would be caught by {1, 0, 0} or {0, 99, 99}.
    struct Case {
        clap_version version;
        bool compatible;
    };
    // 0.x development releases are refused; any 1.x or later is accepted,
    // whether older or newer than the version we were built against.
    const Case cases[] = {
        {{0, 0, 0}, false},  {{0, 26, 0}, false}, {{0, 99, 99}, false},
        {{1, 0, 0}, true},   {{1, 2, 2}, true},   {{1, 3, 0}, true},
        {{2, 0, 0}, true},   {CLAP_VERSION, true},
    };
    for (const auto &c : cases) {
        // The three parts are streamed separately so that a failure prints a readable version such
        // as 0.26.0.
        EXPECT_EQ(clap_version_is_compatible(c.version), c.compatible)
            << c.version.major << '.' << c.version.minor << '.' << c.version.revision;
    }
    // This is decided while compiling: if the function or CLAP_VERSION stops being constexpr, the
    // test program no longer builds, whatever the loop above would have reported.
    static_assert(clap_version_is_compatible(CLAP_VERSION), "usable in constant expressions");
}

} // namespace
