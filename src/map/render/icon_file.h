// The icon library file (".lib"): named Windows bitmaps with a transparent
// colour each. Reading is bounds-checked and plain C++, so it is fuzzed
// headless; decoding the pictures is the library class's business.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace urbis {

struct TIconEntry {
    std::string Name;              // code page 1251, as stored
    int32_t TransparentColor = 0;  // 0x00BBGGRR
    bool Transparent = false;
    std::vector<uint8_t> Image;    // a complete Windows bitmap file
};

struct TIconLibraryFile {
    std::string Name;  // code page 1251
    bool Valid = false;
    std::vector<TIconEntry> Entries;
    // Set when the entries stop early: a count larger than the data, or a
    // picture size that is negative or runs past the end of the file.
    bool Truncated = false;
};

constexpr size_t kIconHeaderSize = 181;
constexpr size_t kIconEntryHeaderSize = 40;

// A library whose valid flag is not 1 reads as empty (with its name); a file
// shorter than its header reads as empty and not valid.
TIconLibraryFile ReadIconLibrary(std::span<const uint8_t> bytes);
// The same layout: valid flag 1, unused bytes zero.
std::vector<uint8_t> WriteIconLibrary(const std::string& name, const std::vector<TIconEntry>& entries);

}  // namespace urbis
