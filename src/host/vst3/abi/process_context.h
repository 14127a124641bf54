// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 4: the transport snapshot a host may attach to each process
// call (ProcessContext with its Chord and FrameRate records and state flags).
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

VST3_RECORDS_BEGIN

struct FrameRate {
    enum FrameRateFlags : uint32 {
        // Bits that qualify framesPerSecond: 30 with both set (1 | 2 = 3) means drop-frame
        // counting at the pulled-down rate of about 29.97.
        kPullDownRate = 1 << 0,
        kDropRate = 1 << 1,
    };

    uint32 framesPerSecond;
    uint32 flags;
};

struct Chord {
    enum Masks : int16 {
        kChordMask = 0x0FFF,
        // 0xF000 is 61440, beyond the int16 maximum of 32767, so the enumerator needs the cast.
        // Its value is -4096; the two masks together cover all 16 bits without overlap.
        kReservedMask = static_cast<int16>(0xF000),
    };

    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct ProcessContext {
    // Bits of `state`: each *Valid bit says the matching field is filled in.
    enum StatesAndFlags : uint32 {
        // Transport bits start at bit 1; bit 0 has no name here.
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,

        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        // Bit 16 is skipped, so this is 0x20000. Do not derive these values by counting on from
        // the previous one.
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    // Test the Valid bit here before reading a field it covers. sampleRate and projectTimeSamples
    // have no such bit. Four bytes of padding follow, because the next field needs 8-byte
    // alignment.
    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;  // nanoseconds
    TSamples continousTimeSamples;  // the standard's spelling
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    // Start and end share kCycleValid. kCycleActive is separate and says whether looping is on,
    // not whether these positions are filled in.
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    // Links the musical and sample positions: at 120 BPM and 48000 Hz a quarter note lasts 48000 *
    // 60 / 120 = 24000 samples.
    double tempo;  // BPM
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    // Covered by kSmpteValid together with frameRate, which gives the offset its meaning.
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

VST3_RECORDS_END

// --- layout pins -----------------------------------------------------------

static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4);
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2);
static_assert(offsetof(Chord, chordMask) == 2);

// The last field ends at 104 + 4 = 108; alignment to 8 rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(std::is_standard_layout_v<ProcessContext> && std::is_trivially_copyable_v<ProcessContext>);

}  // namespace vst3
