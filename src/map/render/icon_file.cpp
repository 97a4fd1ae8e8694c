/*
 * Parses a library of named pictures from bytes and writes one back, both sides walking the same
 * fixed layout: a library header, then a small header before each picture. Picture bytes pass
 * through undecoded. A field added or resized on one side must change on the other, and in the
 * size constants, too.
 */
#include "map/render/icon_file.h"

#include "map/model/byte_reader.h"

namespace urbis {

TIconLibraryFile ReadIconLibrary(std::span<const uint8_t> bytes) {
    TIconLibraryFile lib;
    ByteReader r(bytes);
    r.Skip(71);  // signature: any text
    uint8_t valid = r.U8();
    r.Skip(3);
    lib.Name = r.ShortString(30);
    r.Skip(71);
    int32_t count = r.I32();
    // One check covers all the header reads: 71 + 1 + 3 + 31 + 71 + 4 bytes make 181, a short
    // string of 30 taking 31.
    if (!r.Ok()) return lib;
    lib.Valid = valid == 1;
    if (!lib.Valid) return lib;
    // The count and the sizes come from the file: nothing is allocated for
    // them before the bytes are known to be there.
    for (int32_t i = 0; i < count; ++i) {
        ByteReader head = ByteReader(r.Bytes(kIconEntryHeaderSize));
        if (!r.Ok()) {
            lib.Truncated = true;
            break;
        }
        TIconEntry entry;
        entry.Name = head.ShortString(30);
        entry.TransparentColor = head.I32();
        entry.Transparent = head.U8() == 1;
        int32_t size = head.I32();
        if (size < 0 || static_cast<size_t>(size) > r.Remaining()) {
            lib.Truncated = true;
            break;
        }
        auto image = r.Bytes(static_cast<size_t>(size));
        entry.Image.assign(image.begin(), image.end());
        lib.Entries.push_back(std::move(entry));
    }
    // A negative count skips the loop, so it is flagged here; the library stays valid, without
    // entries.
    if (count < 0) lib.Truncated = true;
    return lib;
}

std::vector<uint8_t> WriteIconLibrary(const std::string& name, const std::vector<TIconEntry>& entries) {
    ByteWriter w;
    w.ShortString("Urbis icon library", 70);
    w.U8(1);
    w.Zeros(3);
    w.ShortString(name, 30);
    w.Zeros(71);
    w.I32(static_cast<int32_t>(entries.size()));
    for (const auto& e : entries) {
        w.ShortString(e.Name, 30);
        w.I32(e.TransparentColor);
        w.U8(e.Transparent ? 1 : 0);
        w.I32(static_cast<int32_t>(e.Image.size()));
        w.Bytes(e.Image);
    }
    return std::move(w.Data());
}

}  // namespace urbis
