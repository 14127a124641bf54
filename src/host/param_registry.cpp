// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/param_registry.h"

// Three entries: a linear scan beats any table and never allocates.

ParamRegistry::ParamRegistry(ClipperParams& params) noexcept {
    // The entries point to the parameters instead of copying them, so params must outlive the
    // registry. A parameter's place in this list is its host index.
    const auto list = params.param_list();
    for (std::size_t i = 0; i < list.size(); ++i)
        entries_[i] = {host_param_id(list[i].id), list[i].id, list[i].param, list[i].group};
}

const RegisteredParam* ParamRegistry::at(std::size_t index) const noexcept {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

const RegisteredParam* ParamRegistry::find(std::uint32_t host_id) const noexcept {
    // Should two string IDs ever hash alike, the earlier entry would hide the later one here.
    for (const auto& entry : entries_)
        if (entry.host_id == host_id) return &entry;
    return nullptr;
}

const RegisteredParam* ParamRegistry::find(std::string_view string_id) const noexcept {
    for (const auto& entry : entries_)
        if (entry.string_id == string_id) return &entry;
    return nullptr;
}

const RegisteredParam* ParamRegistry::find(const FloatParameter& param) const noexcept {
    // Compares addresses, not values: a parameter of another ClipperParams is not found.
    for (const auto& entry : entries_)
        if (entry.param == &param) return &entry;
    return nullptr;
}
