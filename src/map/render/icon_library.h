// Icon libraries in memory: TMpxIconList holds one library with a small cache
// of ready-to-draw pictures; TMpxIcon holds several libraries and tells the
// controls that use it when they change.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/render/icon_file.h"

namespace urbis {

class TMpxIconList {
public:
    static constexpr size_t kWorkBitmaps = 31;
    // Map icons are small; a picture beyond this on either side is refused as damaged.
    static constexpr int kMaxIconSide = 1024;

    // The cache never grows past its slots, so a picture handed out stays
    // where it is until its slot is taken or the cache is dropped.
    explicit TMpxIconList(std::string name = {}) : m_name(std::move(name)) { m_work.reserve(kWorkBitmaps); }

    // Clears, then reads a library; false when the bytes are not a valid
    // library (it stays empty, keeping the name the header held).
    bool Load(std::span<const uint8_t> bytes);
    void Clear();
    // Names are trimmed, upper-cased and cut to 30 characters.
    void AddPicture(std::string_view name, int32_t transparentColor, bool transparent, std::vector<uint8_t> image);
    void DeletePicture(size_t index);
    void Rename(std::string name);

    const std::string& Name() const { return m_name; }
    size_t Count() const { return m_entries.size(); }
    const TIconEntry& Entry(size_t index) const { return m_entries[index]; }
    int32_t IndexOf(std::string_view name) const;

    // The picture ready to draw, with its transparent colour see-through when
    // the entry says so; null when absent or not decodable.
    const QImage* PictureByName(std::string_view name);
    const QImage* PictureByIndex(int32_t index);

    // How many decoded pictures are kept (for tests and diagnostics).
    size_t WorkBitmapCount() const { return m_work.size(); }

private:
    struct TWorkBitmap {
        int32_t Index;
        std::string Name;
        QImage Bitmap;
        uint32_t UseCount;
    };
    const QImage* Make(int32_t index);

    std::string m_name;
    std::vector<TIconEntry> m_entries;
    std::vector<TWorkBitmap> m_work;
};

class TMpxIcon {
public:
    TMpxIcon() = default;
    ~TMpxIcon();
    TMpxIcon(const TMpxIcon&) = delete;
    TMpxIcon& operator=(const TMpxIcon&) = delete;

    void AddEmptyLibrary(std::string name);
    // Appends the library read from the file. A file that cannot be read adds
    // an empty library of that file's name and returns false with the reason,
    // so that notes show the "Error!" picture rather than the program stopping.
    bool LoadLibrary(const std::string& path, std::string* error = nullptr);
    void LoadLibrary(std::span<const uint8_t> bytes);
    void ClearLibraries();

    size_t LibraryCount() const { return m_libraries.size(); }
    TMpxIconList* Library(std::string_view name);
    int32_t LibraryIndex(std::string_view name) const;
    std::string LibraryName(int32_t index) const;
    const QImage* PictureByName(std::string_view library, std::string_view picture);
    const QImage* PictureByIndex(std::string_view library, int32_t index);
    int32_t PictureCount(std::string_view library) const;
    std::string PictureName(std::string_view library, int32_t index) const;
    int32_t PictureIndex(std::string_view library, std::string_view picture) const;

    // Controls that draw from this component hear of every change, and of its end.
    using Listener = std::function<void(bool destroyed)>;
    void Attach(const void* user, Listener listener);
    void Detach(const void* user);

private:
    void Notify(bool destroyed);
    std::vector<std::unique_ptr<TMpxIconList>> m_libraries;
    std::vector<std::pair<const void*, Listener>> m_users;
};

// Trimmed, upper-cased (code page 1251) and cut to 30 characters: the form in
// which library and picture names are compared.
std::string IconKey(std::string_view name);

}  // namespace urbis
