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
    std::string Terms;  // Russian search terms a reader would type, comma-separated (the synonym field)
    // What a reader may type in other words, for the directory's term table:
    // the Russian terms one by one, and the English name, terms and tag value.
    std::vector<std::string> LocalTerms = {};
    std::vector<std::string> EnglishTerms = {};
};

class TPresetNames {
public:
    // The preset's Russian name and terms; a key the schema does not name in
    // Russian takes our own name for its tag value, else the value in
    // Cyrillic letters, so that a Russian tree holds no Latin names.
    TPresetName Name(const std::string& key) const;
    // The deepest preset under `key` whose tags the object has
    // ("amenity/place_of_worship" + religion=christian → ".../christian").
    std::string Refine(const std::string& key, const TTags& tags) const;
    size_t Size() const { return m_names.size(); }

    std::map<std::string, TPresetName> m_names;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_tags;
    std::map<std::string, TPresetName> m_english;  // the English name and terms by key
};

// Reads presets.json and translations/ru.json (and en.json) from the
// schema's "dist" folder; an empty or missing folder gives names made from
// the keys.
TPresetNames LoadPresetNames(const std::string& dir);

// "a/b/c" → {"a", "a/b", "a/b/c"}.
std::vector<std::string> PresetAncestors(const std::string& key);

// Whether a schema term is fit to stand as a synonym: the schema's Russian
// terms hold misspellings, slang and mistranslations («сумермаркет»,
// «гадюшник», «публичный дом» for a pub) that no reader types.
bool UsableTerm(const std::string& term);

}  // namespace urbis::citybuild
