// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Checks of the hand-written VST3 ABI that static_asserts cannot express:
// interface IDs byte by byte against their published values, result-code
// values, string constants, and (on Itanium-ABI compilers for x86 and
// AArch64) the vtable slot of selected methods.
#include "host/vst3/abi/base.h"
#include "host/vst3/abi/component.h"
#include "host/vst3/abi/connection.h"
#include "host/vst3/abi/edit_controller.h"
#include "host/vst3/abi/factory.h"
#include "host/vst3/abi/plug_view.h"
#include "host/vst3/abi/process_context.h"
#include "host/vst3/abi/processor.h"
#include "host/vst3/abi/run_loop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace vst3;

// Compares the ABI headers' constants and class layouts with tables of literal expected values.
// Interface IDs are turned into hex text so that a mismatch is readable, and IDs and result codes
// have two expected columns, of which the platform picks one at compile time. The vtable test
// reads slot numbers out of pointers to member functions, so no object is created and no interface
// method is called. It is built only for compilers and processors whose pointer layout it knows.
std::string hex(const char* bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Plain char may be signed; without the cast a byte such as 0xC0 would shift to a negative
        // index into `digits`.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Expected bytes as published: the GUID in Windows memory order on COM
// platforms, the plain big-endian dump of the four words elsewhere.
struct IidCase {
    const char* name;
    // Sixteen raw bytes, not a C string: IDs may contain zero bytes, as FUnknown's does, and have
    // no terminator.
    const char* actual;
    const char* com;
    const char* plain;
};

TEST(Vst3Abi, InterfaceIdsMatchPublishedBytes) {
    // The two columns differ only in the first eight bytes. For IComponent the word E831FF31 is
    // stored as 31FF31E8 on Windows, and the halves F2D5 and 4301 as D5F2 and 0143. FUnknown reads
    // the same either way because its first eight bytes are zero.
    const IidCase cases[] = {
        {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046", "0000000000000000C000000000000046"},
        {"IComponent", IComponent::iid, "31FF31E8D5F20143928EBBEE25697802", "E831FF31F2D54301928EBBEE25697802"},
        {"IAudioProcessor", IAudioProcessor::iid, "993F0442DAB73C45A569E79D9AAEC33D",
         "42043F99B7DA453CA569E79D9AAEC33D"},
        {"IEditController", IEditController::iid, "E3BBD7DC42778D44A874AACC979C759E",
         "DCD7BBE37742448DA874AACC979C759E"},
        {"IPluginFactory3", IPluginFactory3::iid, "ABA2554523C1574E9B12291036878931",
         "4555A2ABC1234E579B12291036878931"},
        {"IPlugView", IPlugView::iid, "0725C35B60D0EA49A6151B522B755B29", "5BC32507D06049EAA6151B522B755B29"},
    };
    for (const auto& c : cases) {
#if defined(_WIN32)
        EXPECT_EQ(hex(c.actual), c.com) << c.name;
#else
        EXPECT_EQ(hex(c.actual), c.plain) << c.name;
#endif
    }
}

TEST(Vst3Abi, IidEqualComparesAllSixteenBytes) {
    EXPECT_TRUE(iid_equal(IComponent::iid, IComponent::iid));
    char copy[16];
    // A copy at another address shows that contents are compared, not pointers.
    std::memcpy(copy, IEditController::iid.data(), sizeof copy);
    EXPECT_TRUE(iid_equal(copy, IEditController::iid));
    // One flipped bit in the last byte catches a comparison that stops early.
    copy[15] = static_cast<char>(copy[15] ^ 1);
    EXPECT_FALSE(iid_equal(copy, IEditController::iid));
    EXPECT_FALSE(iid_equal(IPluginFactory::iid, IPluginFactory2::iid));
}

TEST(Vst3Abi, ResultCodes) {
    struct Case {
        const char* name;
        tresult actual;
        // Unsigned, since failure codes such as 0x80004002 don't fit a positive 32-bit signed
        // value; the actual code is cast to match.
        std::uint32_t com;
        std::int32_t plain;
    };
    const Case cases[] = {
        {"kNoInterface", kNoInterface, 0x80004002u, -1},
        {"kResultOk", kResultOk, 0x00000000u, 0},
        {"kResultTrue", kResultTrue, 0x00000000u, 0},
        {"kResultFalse", kResultFalse, 0x00000001u, 1},
        {"kInvalidArgument", kInvalidArgument, 0x80070057u, 2},
        {"kNotImplemented", kNotImplemented, 0x80004001u, 3},
        {"kInternalError", kInternalError, 0x80004005u, 4},
        {"kNotInitialized", kNotInitialized, 0x8000FFFFu, 5},
        {"kOutOfMemory", kOutOfMemory, 0x8007000Eu, 6},
    };
    for (const auto& c : cases) {
#if defined(_WIN32)
        EXPECT_EQ(static_cast<std::uint32_t>(c.actual), c.com) << c.name;
#else
        EXPECT_EQ(c.actual, c.plain) << c.name;
#endif
    }
}

TEST(Vst3Abi, StringConstants) {
    // Views make the comparison go by characters; comparing plain char pointers would compare
    // addresses.
    struct Case {
        std::string_view actual;
        std::string_view expected;
    };
    const Case cases[] = {
        {kVstAudioEffectClass, "Audio Module Class"},
        {kVstComponentControllerClass, "Component Controller Class"},
        {kVstVersionString, "VST 3.6.14"},
        {kPlatformTypeHWND, "HWND"},
        {kPlatformTypeX11EmbedWindowID, "X11EmbedWindowID"},
        {ViewType::kEditor, "editor"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);

    // Category strings must fit the fixed-size record fields with their NUL.
    EXPECT_LT(std::strlen(kVstAudioEffectClass), sizeof(PClassInfo{}.category));
    EXPECT_LT(std::strlen(kVstComponentControllerClass), sizeof(PClassInfo{}.category));
}

#if defined(__GNUC__) && !defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
// Itanium C++ ABI (GCC and Clang, MinGW included): a pointer to a virtual
// member function stores the byte offset of its vtable slot. On x86 it holds
// 1 + the offset; AArch64 follows the ARM variant, which keeps the offset as
// it is and marks the pointer virtual in the this-adjustment (2 × adj + 1).
template <class Pmf>
std::ptrdiff_t vtable_slot(Pmf pmf) {
    // Mirrors the two words of a member function pointer. The assertion stops the build if the
    // sizes differ, and memcpy reads the bytes without breaking aliasing rules.
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(Pmf) == sizeof(Rep));
    Rep rep;
    std::memcpy(&rep, &pmf, sizeof rep);
#if defined(__aarch64__)
    // An even adjustment marks a non-virtual function. The -1 matches no expected slot, so a
    // method that lost its `virtual` fails the test.
    if ((rep.adj & 1) == 0) return -1;
    return static_cast<std::ptrdiff_t>(rep.ptr / sizeof(void*));
#else
    if ((rep.ptr & 1u) == 0) return -1;
    // For FUnknown::release on x86-64 the stored word is 17, and (17 - 1) / 8 gives slot 2.
    // Dividing by the pointer size makes the same code work on 32-bit x86.
    return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
#endif
}

TEST(Vst3Abi, VtableSlots) {
    struct Case {
        const char* method;
        std::ptrdiff_t actual;
        std::ptrdiff_t expected;
    };
// Builds the failure label and the slot from the same two names, so they can't drift apart.
#define SLOT(I, m, n) Case{#I "::" #m, vtable_slot(&I::m), n}
    // Slots count from 0 and include inherited methods: FUnknown ends at 2, IPluginBase::terminate
    // is 4, and IComponent's own methods start at 5 with getControllerClassId. Inserting, dropping
    // or moving a virtual method shifts those declared after it, so a late method in an interface
    // also vouches for the number of slots before it, though not for their order.
    const Case cases[] = {
        SLOT(FUnknown, release, 2),
        SLOT(IPluginBase, terminate, 4),
        SLOT(IBStream, tell, 6),
        SLOT(IPluginFactory, createInstance, 6),
        SLOT(IPluginFactory2, getClassInfo2, 7),
        SLOT(IPluginFactory3, setHostContext, 9),
        SLOT(IComponent, getControllerClassId, 5),
        SLOT(IComponent, setActive, 11),
        SLOT(IComponent, getState, 13),
        SLOT(IAudioProcessor, setupProcessing, 7),
        SLOT(IAudioProcessor, process, 9),
        SLOT(IAudioProcessor, getTailSamples, 10),
        SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),
        SLOT(IParamValueQueue, addPoint, 6),
        SLOT(IParameterChanges, addParameterData, 5),
        SLOT(IEditController, setComponentState, 5),
        SLOT(IEditController, setParamNormalized, 15),
        SLOT(IEditController, createView, 17),
        SLOT(IComponentHandler, restartComponent, 6),
        SLOT(IMidiMapping, getMidiControllerAssignment, 3),
        SLOT(IUnitInfo, setUnitProgramData, 14),
        SLOT(IConnectionPoint, notify, 5),
        SLOT(IPlugView, checkSizeConstraint, 14),
        SLOT(IPlugFrame, resizeView, 3),
        SLOT(IPlugViewContentScaleSupport, setContentScaleFactor, 3),
        SLOT(IRunLoop, unregisterTimer, 6),
        SLOT(IEventHandler, onFDIsSet, 3),
        SLOT(ITimerHandler, onTimer, 3),
    };
#undef SLOT
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.method;
}
#endif

}  // namespace
