// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 8: IConnectionPoint, through which a host links the
// processor and controller objects of one plug-in. The message payload
// interfaces are only forward-declared: tarnwick passes no messages, it just
// has to accept connect/disconnect.
#pragma once

#include "base.h"

namespace vst3 {

struct IMessage;
struct IAttributeList;

struct IConnectionPoint : FUnknown {
    virtual tresult PLUGIN_API connect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API disconnect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API notify(IMessage* message) = 0;

    static constexpr Iid iid = make_tuid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

protected:
    ~IConnectionPoint() = default;
};

static_assert(is_abi_interface_v<IConnectionPoint>);

}  // namespace vst3
