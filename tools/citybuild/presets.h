// Category names from the OpenStreetMap tagging schema (its presets and their
// Russian translation with search terms).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "classify.h"

namespace urbis::citybuild {

struct TPresetName {
    std::string Name;   // Russian
    std::string Terms;  // search terms, comma-separated
};

class TPresetNames {
public:
    TPresetName Name(const std::string& key) const;
    // The deepest preset under `key` whose tags the object has
    // ("amenity/place_of_worship" + religion=christian → ".../christian").
    std::string Refine(const std::string& key, const TTags& tags) const;
    size_t Size() const { return m_names.size(); }

    std::map<std::string, TPresetName> m_names;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_tags;
};

// Reads presets.json and translations/ru.json from the schema's "dist"
// folder; an empty or missing folder gives names made from the keys.
TPresetNames LoadPresetNames(const std::string& dir);

// "a/b/c" → {"a", "a/b", "a/b/c"}.
std::vector<std::string> PresetAncestors(const std::string& key);

}  // namespace urbis::citybuild
