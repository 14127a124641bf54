// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A host's URID map and unmap for the LV2 tests: URIs numbered from 1 in the
// order first asked for, and the two features that hand them to a plug-in.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <string>
#include <vector>

class UridMap {
public:
    UridMap() = default;
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const char* uri) {
        for (std::size_t i = 0; i < uris_.size(); ++i)
            if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris_.emplace_back(uri);
        return static_cast<LV2_URID>(uris_.size());
    }
    const char* unmap(LV2_URID urid) const {
        return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map map_data{this,
                          [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); }};
    LV2_URID_Unmap unmap_data{
        this, [](LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*>(h)->unmap(urid); }};
    LV2_Feature map_feature{LV2_URID__map, &map_data};
    LV2_Feature unmap_feature{LV2_URID__unmap, &unmap_data};
    // Both features, null-terminated.
    const LV2_Feature* features[3]{&map_feature, &unmap_feature, nullptr};

private:
    std::vector<std::string> uris_;  // URID n is uris_[n - 1]
};
