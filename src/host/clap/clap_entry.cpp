// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The module's CLAP entry point and its plug-in factory: one plug-in, whose
// descriptor is built once and kept for the life of the module.
#include "host/clap/abi/entry.h"
#include "host/clap/abi/factory.h"
#include "host/clap/clap_plugin.h"
#include "host/module_init.h"
#include "lib/plugin_identity.h"

#include <cstring>
#include <string>

namespace {

// Leads the host from the exported clap_entry to a running instance: entry_get_factory matches the
// factory ID, and the factory lists one descriptor and creates ClapPlugin objects for it. The
// descriptor holds raw pointers into the static strings, so those must stay static and be declared
// before it. They are built on the first call, which C++ makes thread-safe, as the factory's
// thread-safe queries require. The feature list ends with a null pointer because it carries no
// count.
const clap_plugin_descriptor& descriptor() {
    static const std::string id(CLAP_PLUGIN_ID);
    static const std::string name(PLUGIN_NAME);
    static const std::string vendor(PLUGIN_VENDOR);
    static const std::string url(PLUGIN_URL);
    static const std::string version(PLUGIN_VERSION);
    static const std::string description(PLUGIN_DESCRIPTION);
    static const char* const features[] = {"audio-effect", "distortion", "stereo", nullptr};
    static const clap_plugin_descriptor built{CLAP_VERSION, id.c_str(),      name.c_str(),        vendor.c_str(),
                                              url.c_str(),  url.c_str(),     url.c_str(),         version.c_str(),
                                              description.c_str(), features};
    return built;
}

// [thread-safe]
uint32_t CLAP_ABI factory_get_plugin_count(const clap_plugin_factory* factory) { return factory ? 1 : 0; }

// [thread-safe]
const clap_plugin_descriptor* CLAP_ABI factory_get_plugin_descriptor(const clap_plugin_factory* factory,
                                                                      uint32_t index) {
    return factory && index == 0 ? &descriptor() : nullptr;
}

// [main-thread]
const clap_plugin* CLAP_ABI factory_create_plugin(const clap_plugin_factory* factory, const clap_host* host,
                                                  const char* plugin_id) {
    // The null tests come first because strcmp may not be given a null pointer.
    if (!factory || !host || !plugin_id || std::strcmp(plugin_id, descriptor().id) != 0) return nullptr;
    if (!clap_version_is_compatible(host->clap_version)) return nullptr;
    try {
        // Ownership passes to the host, which ends it by calling the table's destroy;
        // plugin_destroy then deletes the object.
        return (new ClapPlugin(host, &descriptor()))->clap();
    } catch (...) {
        return nullptr;  // nothing may cross into the host
    }
}

const clap_plugin_factory PLUGIN_FACTORY{factory_get_plugin_count, factory_get_plugin_descriptor,
                                         factory_create_plugin};

bool CLAP_ABI entry_init(const char* /*plugin_path*/) { return init_module(); }

void CLAP_ABI entry_deinit() {}

const void* CLAP_ABI entry_get_factory(const char* factory_id) {
    return factory_id && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &PLUGIN_FACTORY : nullptr;
}

}  // namespace

// extern "C" keeps the name unmangled for the host's symbol lookup, and also gives this const
// object external linkage.
extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry{CLAP_VERSION, entry_init, entry_deinit, entry_get_factory};
