// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The VST3 module exports and the plug-in factory: one class, the combined
// component, with its information in all three factory versions.
#include "host/module_init.h"
#include "host/text_encoding.h"
#include "host/vst3/abi/factory.h"
#include "host/vst3/vst3_plugin.h"
#include "lib/plugin_identity.h"

#include <atomic>
#include <cstring>

namespace vst3_glue {

namespace {

// Describes the plug-in to a host and builds its instances. GetPluginFactory hands out a Factory;
// the host reads a class record through it, then passes that record's class ID to createInstance,
// which returns an interface of a new Vst3Plugin. The record versions are filled by shared
// templates from the same constants, so they agree on identity and names. Apart from its reference
// count, the factory keeps no state. Module setup runs separately, from the platform's entry
// functions.
constexpr uint32 CLASS_FLAGS = kSimpleModeSupported;

// Taking the array by reference lets the compiler deduce N, so the limit passed on is the field's
// own size. The char16 overload below lets one fill routine serve both text types.
template <std::size_t N>
void copy_text(std::string_view text, char8 (&field)[N]) {
    copy_truncated(text, field, N);
}

template <std::size_t N>
void copy_text(std::string_view text, char16 (&field)[N]) {
    copy_utf16_truncated(text, field, N);
}

// The fields the three class-info records share, whatever their text type.
template <typename Info>
void fill_class_info(Info& info) {
    // Zeroed first, so fields that no later line sets reach the host as zero instead of whatever
    // its memory held.
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.cid, CLASS_ID.data(), sizeof(info.cid));
    info.cardinality = PClassInfo::kManyInstances;
    copy_text(kVstAudioEffectClass, info.category);
    copy_text(PLUGIN_NAME, info.name);
}

template <typename Info>
void fill_class_info2(Info& info) {
    // Has to come first: it zeroes the whole record and would wipe the fields set below.
    fill_class_info(info);
    info.classFlags = CLASS_FLAGS;
    copy_text(PlugType::kFxDistortion, info.subCategories);
    copy_text(PLUGIN_VENDOR, info.vendor);
    copy_text(PLUGIN_VERSION, info.version);
    copy_text(kVstVersionString, info.sdkVersion);
}

class Factory final : public IPluginFactory3 {
public:
    // [main-thread]
    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!requested) return kInvalidArgument;
        // The four IDs share one pointer because the interfaces form a single inheritance chain;
        // an older host simply uses the leading methods.
        if (!iid_equal(requested, FUnknown::iid) && !iid_equal(requested, IPluginFactory::iid) &&
            !iid_equal(requested, IPluginFactory2::iid) && !iid_equal(requested, IPluginFactory3::iid))
            return kNoInterface;
        *obj = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 PLUGIN_API release() override {
        // fetch_sub returns the count before the subtraction: from 1, left is 0 and the factory
        // goes. left is a local, so returning it after the delete touches no member.
        const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        copy_text(PLUGIN_VENDOR, info->vendor);
        copy_text(PLUGIN_URL, info->url);
        copy_text(PLUGIN_EMAIL, info->email);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fill_class_info(*info);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString interface_id, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        // Both IDs are typed as strings but compared as raw ID bytes, not as text.
        if (!cid || !interface_id || !iid_equal(cid, CLASS_ID)) return kInvalidArgument;
        Vst3Plugin* plugin = nullptr;
        try {
            plugin = new Vst3Plugin();
        } catch (...) {
            return kOutOfMemory;  // nothing may cross into the host
        }
        // A new plug-in starts at one reference. On success the query makes it 2 and the release
        // leaves 1; for an unsupported interface it stays 1, so the release destroys the instance
        // and *obj remains null.
        const tresult result = plugin->query_interface(interface_id, obj);
        plugin->release();  // the reference query_interface took is the caller's
        return result;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fill_class_info2(*info);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        fill_class_info2(*info);
        return kResultOk;
    }
    tresult PLUGIN_API setHostContext(FUnknown* /*context*/) override { return kResultOk; }

private:
    std::atomic<uint32> references_{1};
};

}  // namespace

}  // namespace vst3_glue

#if defined(_WIN32)
#define TARNWICK_EXPORT extern "C" __declspec(dllexport)
#else
#define TARNWICK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// [main-thread] A new factory each call, with one reference for the caller.
TARNWICK_EXPORT vst3::IPluginFactory* PLUGIN_API GetPluginFactory() {
    // The host calls this through a C interface, so a failed allocation becomes a null factory
    // instead of an exception.
    try {
        return new vst3_glue::Factory();
    } catch (...) {
        return nullptr;
    }
}

TARNWICK_EXPORT bool InitDll() { return init_module(); }
TARNWICK_EXPORT bool ExitDll() { return true; }

#if !defined(_WIN32)
// Linux hosts look for these two instead of InitDll/ExitDll.
TARNWICK_EXPORT bool ModuleEntry(void* /*library_handle*/) { return init_module(); }
TARNWICK_EXPORT bool ModuleExit() { return true; }
#endif
