/*
 * Looks names up both ways: a map sorted by upper-cased text owns the entries, and a second index
 * by code points into it, so the two are emptied together.
 */
#include "map/model/name_dictionary.h"

#include "map/model/cp1251.h"

namespace urbis {

bool TNameDictionary::Add(std::string_view name, int16_t code) {
    auto [it, added] = m_entries.try_emplace(cp1251::Upper(name), Entry{std::string(name), code});
    if (added) m_byCode.try_emplace(code, &it->second);
    return added;
}

int32_t TNameDictionary::CodeOf(std::string_view name) const {
    auto it = m_entries.find(cp1251::Upper(cp1251::Trim(name)));
    return it == m_entries.end() ? -1 : it->second.Code;
}

std::string TNameDictionary::NameOf(int32_t code) const {
    // Without the range check 70000 would narrow to 4464 and return that code's name.
    if (code < INT16_MIN || code > INT16_MAX) return {};
    auto it = m_byCode.find(static_cast<int16_t>(code));
    return it == m_byCode.end() ? std::string() : it->second->Name;
}

void TNameDictionary::Clear() {
    m_entries.clear();
    m_byCode.clear();
}

}  // namespace urbis
