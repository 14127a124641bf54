// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 2: the plug-in factory (IPluginFactory, 2 and 3), the class
// and factory description records, the class category strings and the
// signature of the exported GetPluginFactory entry point.
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

// Category strings a host matches in PClassInfo::category.
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
// Needs 27 bytes with its terminator (26 characters plus one), so it fits the 32-byte category
// field of the class records.
inline constexpr char kVstComponentControllerClass[] = "Component Controller Class";

// What tarnwick reports in PClassInfo2/PClassInfoW::sdkVersion.
inline constexpr char kVstVersionString[] = "VST 3.6.14";

// PClassInfo2::classFlags bits for an audio component.
enum ComponentFlags : uint32 {
    // Bits are combined with OR: a component that is both distributable and simple-mode capable
    // reports 1 | 2 = 3.
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1,
};

VST3_RECORDS_BEGIN

struct PFactoryInfo {
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        // Bit 2 has no name here, so the values jump from 2 to 8. Keep the explicit shifts;
        // renumbering would change what the host reads from flags.
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    // Array capacities, which fix the layout: 64 + 256 + 128 = 448 puts flags at offset 448, and
    // its four bytes bring the record to 452.
    enum { kURLSize = 256, kEmailSize = 128, kNameSize = 64 };

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};

struct PClassInfo {
    // The largest int32, used as "no limit" on how many instances of the class may exist.
    enum ClassCardinality : int32 { kManyInstances = 0x7FFFFFFF };
    enum { kCategorySize = 32, kNameSize = 64 };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};

// Repeats the four PClassInfo fields in the same order and with the same sizes, then appends the
// rest. That is why classFlags starts at 116, exactly where PClassInfo ends.
struct PClassInfo2 {
    enum { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};

// Same as PClassInfo2 but with UTF-16 display strings.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    // Each element is two bytes, so name takes 128 bytes instead of 64 and pushes classFlags from
    // 116 to 180. The capacity still counts code units, not bytes.
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[PClassInfo2::kSubCategoriesSize];
    char16 vendor[PClassInfo2::kVendorSize];
    char16 version[PClassInfo2::kVersionSize];
    // UTF-16 here, while kVstVersionString is a narrow string: it has to be widened character by
    // character, not copied as bytes.
    char16 sdkVersion[PClassInfo2::kVersionSize];
};

VST3_RECORDS_END

inline constexpr int32 kDefaultFactoryFlags = PFactoryInfo::kUnicode;

// The host calls through vtable slots, so the declaration order of these methods is part of the
// binary contract. Reordering or inserting one would make the host call the wrong method.
struct IPluginFactory : FUnknown {
    virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 PLUGIN_API countClasses() = 0;
    virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are raw 16-byte values despite the string type. They can contain zero bytes, as the
    // iid of IPluginFactory2 does, so compare all 16 bytes and never use string functions on them.
    virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString iidOfInterface, void** obj) = 0;

    static constexpr Iid iid = make_tuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

protected:
    // Protected and non-virtual: nobody can delete through the interface, since lifetime runs
    // through release(), and no destructor entry is added to the vtable.
    ~IPluginFactory() = default;
};

// Extends the first factory by appending a slot, so older hosts can use the same object as a plain
// IPluginFactory.
struct IPluginFactory2 : IPluginFactory {
    virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

    // Each factory generation has its own id; a host must obtain this one through queryInterface
    // before it may call getClassInfo2.
    static constexpr Iid iid = make_tuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

protected:
    ~IPluginFactory2() = default;
};

struct IPluginFactory3 : IPluginFactory2 {
    virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;

    static constexpr Iid iid = make_tuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

protected:
    ~IPluginFactory3() = default;
};

// Type of the `GetPluginFactory` symbol every module exports (extern "C").
using GetFactoryProc = IPluginFactory*(PLUGIN_API*)();

// --- layout pins -----------------------------------------------------------

static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
// 120 + 128 = 248: subCategories holds 128 characters, twice the size of the vendor and version
// fields after it.
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

static_assert(std::is_standard_layout_v<PClassInfoW> && std::is_trivially_copyable_v<PClassInfoW>);
// "VST 3.6.14" takes 11 bytes with its terminator, well within 64; a longer string would stop the
// build instead of being cut.
static_assert(sizeof(kVstVersionString) <= PClassInfo2::kVersionSize);

static_assert(is_abi_interface_v<IPluginFactory>);
static_assert(is_abi_interface_v<IPluginFactory2>);
static_assert(is_abi_interface_v<IPluginFactory3>);

}  // namespace vst3
