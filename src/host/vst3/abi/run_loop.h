// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 9: the Linux event loop hooks. Linux has no process-wide
// GUI loop, so the host exposes IRunLoop (queried on the IPlugFrame) and the
// plug-in registers IEventHandler / ITimerHandler objects with it.
//
// Declared on every platform so shared code compiles everywhere; only Linux
// hosts actually provide IRunLoop.
#pragma once

#include "base.h"

namespace vst3 {

using TimerInterval = uint64;  // milliseconds
using FileDescriptor = int;

struct IEventHandler : FUnknown {
    virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;

    static constexpr Iid iid = make_tuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

protected:
    ~IEventHandler() = default;
};

struct ITimerHandler : FUnknown {
    virtual void PLUGIN_API onTimer() = 0;

    static constexpr Iid iid = make_tuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

protected:
    ~ITimerHandler() = default;
};

struct IRunLoop : FUnknown {
    virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr Iid iid = make_tuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

protected:
    ~IRunLoop() = default;
};

static_assert(is_abi_interface_v<IEventHandler>);
static_assert(is_abi_interface_v<ITimerHandler>);
static_assert(is_abi_interface_v<IRunLoop>);

}  // namespace vst3
