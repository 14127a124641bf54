// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// clap.params: the three parameters in normalized form (0 … 1), their texts,
// and the flush that carries changes outside process calls.
#include "host/clap/clap_extensions.h"
#include "host/clap/clap_plugin.h"
#include "host/text_encoding.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Presents the parameter registry to the host: the callbacks check pointers and forward to
// ClapPlugin members, which do the lookup. Only param_info goes by index; the ID it reports is
// what the value and text calls take afterwards. Flags are built from two exclusive cases plus
// bypass: a hidden parameter becomes hidden and read-only, a visible automatable one gets
// automation and modulation, and a visible non-automatable one gets neither. Bypass is added on
// top of any of these.
clap_param_info_flags clap_flags(const FloatParameterFlags& flags) {
    clap_param_info_flags result = 0;
    if (flags.hidden) {
        result = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
    } else if (!flags.non_automatable) {
        result = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    }
    if (flags.bypass) result |= CLAP_PARAM_IS_BYPASS;
    return result;
}

// [main-thread]
uint32_t CLAP_ABI params_count(const clap_plugin* plugin) {
    return ClapPlugin::from(plugin) ? static_cast<uint32_t>(PARAM_COUNT) : 0;
}

// [main-thread]
bool CLAP_ABI params_get_info(const clap_plugin* plugin, uint32_t index, clap_param_info* info) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && info && self->param_info(index, *info);
}

// [main-thread]
bool CLAP_ABI params_get_value(const clap_plugin* plugin, clap_id id, double* value) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && value && self->param_value(id, *value);
}

// [main-thread]
bool CLAP_ABI params_value_to_text(const clap_plugin* plugin, clap_id id, double value, char* buffer,
                                   uint32_t capacity) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && buffer && self->value_to_text(id, value, buffer, capacity);
}

// [main-thread]
bool CLAP_ABI params_text_to_value(const clap_plugin* plugin, clap_id id, const char* text, double* value) {
    const ClapPlugin* self = ClapPlugin::from(plugin);
    return self && text && value && self->text_to_value(id, text, *value);
}

// [active ? audio-thread : main-thread]
void CLAP_ABI params_flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->flush(in, out);
}

}  // namespace

const clap_plugin_params CLAP_PARAMS_EXTENSION{params_count,         params_get_info,      params_get_value,
                                               params_value_to_text, params_text_to_value, params_flush};

bool ClapPlugin::param_info(std::uint32_t index, clap_param_info& info) const noexcept {
    // An index with no entry yields null and so false, before anything is written to info.
    const RegisteredParam* entry = registry_.at(index);
    if (!entry) return false;
    // Clears the whole struct first, so no byte the fields below leave alone reaches the host
    // undefined.
    std::memset(&info, 0, sizeof(info));
    info.id = entry->host_id;
    info.flags = clap_flags(entry->param->flags());
    // Offers the host no shortcut pointer to pass back in events.
    info.cookie = nullptr;
    copy_truncated(entry->param->name(), info.name, sizeof(info.name));
    copy_truncated(entry->group, info.module, sizeof(info.module));
    // The same range for each parameter. The host sees real units only as text, through
    // value_to_text, and the default below is on this scale too.
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = entry->param->default_normalized();
    return true;
}

bool ClapPlugin::param_value(clap_id id, double& value) const noexcept {
    const RegisteredParam* entry = registry_.find(id);
    if (!entry) return false;
    value = entry->param->normalized();
    return true;
}

bool ClapPlugin::value_to_text(clap_id id, double value, char* buffer, std::uint32_t capacity) const {
    const RegisteredParam* entry = registry_.find(id);
    // NaN has no meaningful text, so it is refused along with unknown IDs, and the buffer is left
    // as it was.
    if (!entry || std::isnan(value)) return false;
    copy_truncated(entry->param->value_text(static_cast<float>(value), true), buffer, capacity);
    return true;
}

bool ClapPlugin::text_to_value(clap_id id, const char* text, double& value) const {
    const std::string_view view(text);
    // Host text is checked before it reaches the parser. Each failure below returns without
    // writing value, so the caller's number survives.
    if (!is_valid_utf8(view)) return false;
    const RegisteredParam* entry = registry_.find(id);
    if (!entry) return false;
    const auto normalized = entry->param->value_from_text(view);
    // Tests whether parsing gave a result, not the number itself, so text that parses to 0.0 still
    // succeeds.
    if (!normalized) return false;
    value = *normalized;
    return true;
}
