// A sorted dictionary of street or town names with 16-bit codes. Names compare
// without regard to case (code page 1251 upper-casing); a name already present
// is not added again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace urbis {

class TNameDictionary {
public:
    struct Entry {
        std::string Name;  // the name as added
        int16_t Code;
    };
    using Entries = std::map<std::string, Entry>;  // keyed by the upper-cased name

    // Adds the name with the code unless a name of the same upper-case text
    // is present; returns whether it was added.
    bool Add(std::string_view name, int16_t code);
    // The code of the name (upper-cased, trimmed), or -1.
    int32_t CodeOf(std::string_view name) const;
    // The name of a code, or empty.
    std::string NameOf(int32_t code) const;
    // Takes the name out; another name holding the same code then answers for it.
    bool Remove(std::string_view name);
    void Clear();
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const Entries& All() const { return m_entries; }

private:
    Entries m_entries;
    std::unordered_map<int16_t, const Entry*> m_byCode;  // the first name given a code
};

}  // namespace urbis
