// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 1: scalar types, result codes, interface-ID helpers,
// record packing, and the root interfaces FUnknown, IPluginBase, IBStream.
//
// Everything that differs between Windows (COM-compatible) and other
// platforms lives in this file: the calling convention, the result code
// values, the byte order of interface IDs and the struct packing.
#pragma once

#include <cstdint>
#include <type_traits>

// ---------------------------------------------------------------------------
// Platform switches
// ---------------------------------------------------------------------------

#if defined(PLUGIN_API)
#error "PLUGIN_API is already defined; src/host/vst3 owns this macro"
#endif

#if defined(_WIN32)
// Windows hosts call through COM-style vtables; __stdcall only matters on
// 32-bit x86, the x64 compiler ignores it.
#define PLUGIN_API __stdcall
#define VST3_COM_COMPATIBLE 1
#else
#define PLUGIN_API
#define VST3_COM_COMPATIBLE 0
#endif

// Hosts are built with the same packing pragmas around every record.
// pack(16) can only lower alignment, never raise it, so on 64-bit targets it
// yields the natural layout; the 32-bit Windows value (8) is kept for
// completeness. Linux builds use no pragma at all.
#if defined(_MSC_VER)
#define VST3_PRAGMA(text) __pragma(text)  // older MSVC lacks _Pragma
#else
#define VST3_PRAGMA(text) _Pragma(#text)
#endif
#if defined(_WIN64) || (defined(__APPLE__) && defined(__LP64__))
#define VST3_RECORDS_BEGIN VST3_PRAGMA(pack(push, 16))
#define VST3_RECORDS_END VST3_PRAGMA(pack(pop))
#elif defined(_WIN32)
#define VST3_RECORDS_BEGIN VST3_PRAGMA(pack(push, 8))
#define VST3_RECORDS_END VST3_PRAGMA(pack(pop))
#else
#define VST3_RECORDS_BEGIN
#define VST3_RECORDS_END
#endif

namespace vst3 {

// ---------------------------------------------------------------------------
// Scalar types
// ---------------------------------------------------------------------------

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using char8 = char;
using char16 = char16_t;
using tchar = char16;

using TBool = uint8;
using tresult = int32;
using FIDString = const char8*;
using TUID = char[16];

// VST-level aliases (the standard keeps them in its Vst sub-namespace).
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;

using ParamID = uint32;
using ParamValue = double;

using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;

using Speaker = uint64;
using SpeakerArrangement = uint64;

// The layout pins in these headers are written for 64-bit hosts.
static_assert(sizeof(void*) == 8, "tarnwick's VST3 ABI targets 64-bit platforms only");
static_assert(sizeof(TBool) == 1 && sizeof(char16) == 2 && sizeof(TUID) == 16);
static_assert(sizeof(String128) == 256);

// ---------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------

#if VST3_COM_COMPATIBLE
// The HRESULT values the COM world expects (E_NOINTERFACE, S_OK, ...).
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif
inline constexpr tresult kResultTrue = kResultOk;

// ---------------------------------------------------------------------------
// Interface IDs
// ---------------------------------------------------------------------------

// A TUID by value: C arrays cannot be returned from functions, so the 16
// bytes travel inside this wrapper. It converts to the `const char*` every
// ABI entry point takes.
struct Iid {
    TUID bytes;

    constexpr const char* data() const noexcept { return bytes; }
    constexpr operator const char*() const noexcept { return bytes; }
};

// Builds the 16 bytes of an interface or class ID from the four 32-bit words
// the standard publishes for it. COM platforms store the first three GUID
// fields little-endian (the Windows GUID memory layout); elsewhere all four
// words are stored big-endian, i.e. in the order they are written.
constexpr Iid make_tuid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) noexcept {
    auto byte = [](uint32 word, int shift) {
        return static_cast<char>(static_cast<uint8>(word >> shift));
    };
#if VST3_COM_COMPATIBLE
    return Iid{{byte(l1, 0), byte(l1, 8), byte(l1, 16), byte(l1, 24),
                byte(l2, 16), byte(l2, 24), byte(l2, 0), byte(l2, 8),
                byte(l3, 24), byte(l3, 16), byte(l3, 8), byte(l3, 0),
                byte(l4, 24), byte(l4, 16), byte(l4, 8), byte(l4, 0)}};
#else
    return Iid{{byte(l1, 24), byte(l1, 16), byte(l1, 8), byte(l1, 0),
                byte(l2, 24), byte(l2, 16), byte(l2, 8), byte(l2, 0),
                byte(l3, 24), byte(l3, 16), byte(l3, 8), byte(l3, 0),
                byte(l4, 24), byte(l4, 16), byte(l4, 8), byte(l4, 0)}};
#endif
}

// Byte-wise comparison; hosts pass IDs from arbitrary (unaligned) storage.
constexpr bool iid_equal(const char* a, const char* b) noexcept {
    if (a == nullptr || b == nullptr) return a == b;
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Root interfaces
// ---------------------------------------------------------------------------

// Interfaces are plain vtables: no data and no virtual destructor, which
// would add vtable slots the other side does not know about. The protected
// destructor forbids `delete` through an interface; objects die by release().
struct FUnknown {
    virtual tresult PLUGIN_API queryInterface(const TUID requested, void** obj) = 0;
    virtual uint32 PLUGIN_API addRef() = 0;
    virtual uint32 PLUGIN_API release() = 0;

    static constexpr Iid iid = make_tuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
    ~FUnknown() = default;
};

template <class I>
inline constexpr bool is_abi_interface_v =
    std::is_base_of_v<FUnknown, I> && std::is_abstract_v<I> &&
    !std::has_virtual_destructor_v<I> && sizeof(I) == sizeof(void*);

struct IPluginBase : FUnknown {
    virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
    virtual tresult PLUGIN_API terminate() = 0;

    static constexpr Iid iid = make_tuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

protected:
    ~IPluginBase() = default;
};

struct IBStream : FUnknown {
    enum IStreamSeekMode : int32 {
        kIBSeekSet = 0,
        kIBSeekCur = 1,
        kIBSeekEnd = 2,
    };

    virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult PLUGIN_API tell(int64* pos) = 0;

    static constexpr Iid iid = make_tuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

protected:
    ~IBStream() = default;
};

// Host context object handed to initialize(); only its identity is needed.
struct IHostApplication;

static_assert(is_abi_interface_v<FUnknown>);
static_assert(is_abi_interface_v<IPluginBase>);
static_assert(is_abi_interface_v<IBStream>);
static_assert(sizeof(Iid) == 16 && alignof(Iid) == 1);

}  // namespace vst3
