// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 5: audio processing. IAudioProcessor with its setup and
// per-block records (ProcessSetup, ProcessData, AudioBusBuffers), the
// parameter-change queues a host hands to process(), IProcessContextRequirements,
// and the speaker-arrangement and sample-size/process-mode constants.
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

// Forward declarations are enough because ProcessData only holds pointers to these types. Code
// that reads the transport must include process_context.h as well.
struct ProcessContext;  // process_context.h
struct IEventList;      // event buses are not used by tarnwick

enum SymbolicSampleSizes : int32 {
    // Selects channelBuffers32 in AudioBusBuffers. It is the one size
    // ComponentFacet::canProcessSampleSize accepts; it answers kResultFalse to any other.
    kSample32 = 0,
    kSample64 = 1,
};

enum ProcessModes : int32 {
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2,
};

// getTailSamples() results.
inline constexpr uint32 kNoTail = 0;
// A marker, not a length: adding to it wraps around in uint32 (0xFFFFFFFF + 1 = 0), so compare
// against it before doing arithmetic.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

// An arrangement is a set of speaker bits, one per channel. Speaker{1} makes the shift happen in
// the width of Speaker rather than int.
inline constexpr Speaker kSpeakerL = Speaker{1} << 0;
inline constexpr Speaker kSpeakerR = Speaker{1} << 1;
// Mono has its own bit, 0x80000, so kMono is neither kSpeakerL nor a subset of kStereo. Compare
// whole arrangements instead of testing for the left bit.
inline constexpr Speaker kSpeakerM = Speaker{1} << 19;

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
}  // namespace SpeakerArr

// PClassInfo2::subCategories values relevant to an effect.
namespace PlugType {
inline constexpr char kFx[] = "Fx";
// Subcategories are joined with '|', general one first. The joined text and its terminator must
// fit the 128-byte subCategories field.
inline constexpr char kFxDistortion[] = "Fx|Distortion";
inline constexpr char kFxDynamics[] = "Fx|Dynamics";
inline constexpr char kStereo[] = "Stereo";
}  // namespace PlugType

// The changes of one parameter within one block, as points ordered by sample offset.
struct IParamValueQueue : FUnknown {
    virtual ParamID PLUGIN_API getParameterId() = 0;
    virtual int32 PLUGIN_API getPointCount() = 0;
    // Valid indices run from 0 to getPointCount() - 1. The offset counts from the start of the
    // current block and the value is normalized to 0..1; both come back through the references, so
    // check the result before using them.
    virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr Iid iid = make_tuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

protected:
    ~IParamValueQueue() = default;
};

// Holds one queue per changed parameter. The index is a position in this list, not a parameter id;
// ask the queue's getParameterId() which parameter it belongs to.
struct IParameterChanges : FUnknown {
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr Iid iid = make_tuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

protected:
    ~IParameterChanges() = default;
};

VST3_RECORDS_BEGIN

struct ProcessSetup {
    int32 processMode;         // ProcessModes
    int32 symbolicSampleSize;  // SymbolicSampleSizes
    // Upper limit for ProcessData::numSamples, so buffers can be allocated during setup rather
    // than on the audio thread.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// Which union member is live follows ProcessData::symbolicSampleSize.
struct AudioBusBuffers {
    // Length of the pointer array in the union. Four padding bytes follow, so silenceFlags sits at
    // offset 8.
    int32 numChannels;
    // For a stereo bus with both channels silent this is binary 11, or 3.
    uint64 silenceFlags;  // bit n set: channel n is all zeros
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // Can be 0 when the host only wants to deliver parameter changes; there may then be no audio
    // buffers to touch.
    int32 numSamples;
    // Counts buses, not channels: one stereo input gives numInputs 1 and inputs[0].numChannels 2.
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // The host may pass null when there is nothing to deliver, so check before use. The same goes
    // for processContext.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

VST3_RECORDS_END

struct IAudioProcessor : FUnknown {
    // The arrays hold numIns and numOuts entries, one arrangement per bus. ComponentFacet passes
    // them on unchecked, so Vst3Plugin has to look at the counts before reading.
    virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 PLUGIN_API getLatencySamples() = 0;
    // Comes before activation and fixes the sample rate, sample size and largest block for the
    // process() calls that follow.
    virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
    // Runs on the audio thread, so an implementation must not block or allocate. The record and
    // the buffers it points to belong to the host and are only valid during the call.
    virtual tresult PLUGIN_API process(ProcessData& data) = 0;
    virtual uint32 PLUGIN_API getTailSamples() = 0;

    static constexpr Iid iid = make_tuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

protected:
    ~IAudioProcessor() = default;
};

// Lets the plug-in say which ProcessContext fields it reads, so hosts fill
// them in (hosts may leave unrequested fields invalid).
struct IProcessContextRequirements : FUnknown {
    // Numbered independently of ProcessContext::StatesAndFlags: tempo is bit 6 here but
    // kTempoValid is bit 10, so the two sets cannot be exchanged.
    enum Flags : uint32 {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,
    };

    // ComponentFacet answers 4 + 8 + 16 + 64 + 128 + 1024 = 0x4DC. This is a request, not a
    // promise; the Valid bits still decide what may be read.
    virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

    static constexpr Iid iid = make_tuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

protected:
    ~IProcessContextRequirements() = default;
};

// --- layout pins -----------------------------------------------------------

static_assert(SpeakerArr::kStereo == 3);

static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
// The same offset as channelBuffers32 confirms that both pointers share storage.
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);

// Five int32 fields plus padding take 24 bytes and seven 8-byte pointers take 56, giving 80. The
// pin therefore only holds on 64-bit targets.
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numInputs) == 12);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);

static_assert(std::is_standard_layout_v<AudioBusBuffers> && std::is_trivially_copyable_v<AudioBusBuffers>);
// Copying the record copies its pointers only; the buses, samples and queues stay shared with the
// original.
static_assert(std::is_standard_layout_v<ProcessData> && std::is_trivially_copyable_v<ProcessData>);

static_assert(is_abi_interface_v<IParamValueQueue>);
static_assert(is_abi_interface_v<IParameterChanges>);
static_assert(is_abi_interface_v<IAudioProcessor>);
static_assert(is_abi_interface_v<IProcessContextRequirements>);

}  // namespace vst3
