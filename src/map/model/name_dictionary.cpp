/*
 * Keeps entries in a sorted map keyed by upper-cased name, with a second index from code to entry
 * that points into that map. Since std::map never moves its nodes, the pointers hold until an
 * entry is erased, so removal has to mend both sides.
 */
#include "map/model/name_dictionary.h"

#include "map/model/cp1251.h"

namespace urbis {

bool TNameDictionary::Add(std::string_view name, int16_t code) {
    auto [it, added] = m_entries.try_emplace(cp1251::Upper(name), Entry{std::string(name), code});
    // A code that already has a holder keeps it, as try_emplace leaves existing keys alone.
    if (added) m_byCode.try_emplace(code, &it->second);
    return added;
}

int32_t TNameDictionary::CodeOf(std::string_view name) const {
    auto it = m_entries.find(cp1251::Upper(cp1251::Trim(name)));
    return it == m_entries.end() ? -1 : it->second.Code;
}

std::string TNameDictionary::NameOf(int32_t code) const {
    // Without this check the cast could wrap, and 40000 would look up code -25536.
    if (code < INT16_MIN || code > INT16_MAX) return {};
    auto it = m_byCode.find(static_cast<int16_t>(code));
    return it == m_byCode.end() ? std::string() : it->second->Name;
}

bool TNameDictionary::Remove(std::string_view name) {
    auto it = m_entries.find(cp1251::Upper(name));
    if (it == m_entries.end()) return false;
    const int16_t code = it->second.Code;
    const bool answered = m_byCode.count(code) && m_byCode[code] == &it->second;
    m_entries.erase(it);
    if (answered) {
        // The stale pointer has to go first, since emplace would not replace it.
        m_byCode.erase(code);
        // Codes are reused once the counter wraps: the first other holder speaks for it now.
        for (const auto& [key, entry] : m_entries)
            if (entry.Code == code) {
                m_byCode.emplace(code, &entry);
                break;
            }
    }
    return true;
}

void TNameDictionary::Clear() {
    m_entries.clear();
    m_byCode.clear();
}

}  // namespace urbis
