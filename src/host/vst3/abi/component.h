// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 3: the processing component (IComponent) with its bus and
// routing records and the media-type / bus-direction / bus-type / io-mode
// constants.
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

// Declares the binary contract for the plug-in's processing side: the constants, two plain records
// and the vtable through which a host queries buses, switches them and the component on or off,
// and saves or loads state. Media type and direction together select a bus list, and an index
// picks the bus within it. The host passes records by reference for the component to fill or read,
// so their layout is pinned at the end.
enum MediaTypes : MediaType {
    kAudio = 0,
    kEvent = 1,
    kNumMediaTypes = 2,
};

enum BusDirections : BusDirection {
    kInput = 0,
    kOutput = 1,
};

enum BusTypes : BusType {
    kMain = 0,
    kAux = 1,
};

enum IoModes : IoMode {
    kSimple = 0,
    kAdvanced = 1,
    kOfflineProcessing = 2,
};

VST3_RECORDS_BEGIN

struct BusInfo {
    // Bit values, combined with OR in the flags member below.
    enum BusFlags : uint32 {
        kDefaultActive = 1 << 0,
        kIsControlVoltage = 1 << 1,
    };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;  // -1 means all channels
};

VST3_RECORDS_END

struct IComponent : IPluginBase {
    // Vtable slots follow declaration order, after three from FUnknown and two from IPluginBase.
    // Inserting, removing or reordering a method would make hosts call the wrong one.
    virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
    virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
    virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult PLUGIN_API setActive(TBool state) = 0;
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;

    static constexpr Iid iid = make_tuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

protected:
    ~IComponent() = default;
};

// --- layout pins -----------------------------------------------------------

static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, direction) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
// The name takes 128 two-byte units, so 12 + 256 = 268; the two 32-bit members after it bring the
// record to 276 bytes without padding.
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

static_assert(sizeof(RoutingInfo) == 12 && alignof(RoutingInfo) == 4);
static_assert(offsetof(RoutingInfo, busIndex) == 4);
static_assert(offsetof(RoutingInfo, channel) == 8);

static_assert(std::is_standard_layout_v<BusInfo> && std::is_trivially_copyable_v<BusInfo>);
// Fails to compile if the interface gains a data member, a virtual destructor or a second vtable
// pointer.
static_assert(is_abi_interface_v<IComponent>);

}  // namespace vst3
