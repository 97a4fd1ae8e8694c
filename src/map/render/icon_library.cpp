/*
 * Finds pictures by library and by name or index, decoding them on demand and keeping a limited
 * number ready to draw. A request goes from TMpxIcon to the list whose name matches, which
 * searches its decoded pictures and falls back to Make on the stored bytes. Edits to a list drop
 * its decoded pictures, so a returned pointer must not be held across them, nor across later
 * lookups that may reuse its slot. Listeners are told when TMpxIcon gains or clears libraries;
 * edits made directly on a list do not reach them.
 */
#include "map/render/icon_library.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

#include "map/model/cp1251.h"
#include "map/render/draw_object.h"

namespace urbis {

std::string IconKey(std::string_view name) {
    // Trimming comes before the cut, so leading blanks do not use up the 30 characters.
    std::string key = cp1251::Upper(cp1251::Trim(name));
    if (key.size() > 30) key.resize(30);
    return key;
}

// ---------------------------------------------------------------- TMpxIconList

bool TMpxIconList::Load(std::span<const uint8_t> bytes) {
    Clear();
    TIconLibraryFile file = ReadIconLibrary(bytes);
    m_name = file.Name;
    for (auto& e : file.Entries) AddPicture(e.Name, e.TransparentColor, e.Transparent, std::move(e.Image));
    return file.Valid;
}

void TMpxIconList::Clear() {
    m_entries.clear();
    // clear() leaves the reserved capacity in place, so the slots can be refilled without
    // reallocation.
    m_work.clear();
}

void TMpxIconList::AddPicture(std::string_view name, int32_t transparentColor, bool transparent,
                              std::vector<uint8_t> image) {
    m_entries.push_back(TIconEntry{IconKey(name), transparentColor, transparent, std::move(image)});
    m_work.clear();
}

void TMpxIconList::DeletePicture(size_t index) {
    if (index >= m_entries.size()) return;
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
    // Decoded pictures remember their entry's index, and the erase shifts the later ones: after
    // deleting 2, old entry 3 is entry 2, and a kept slot would answer for the wrong picture.
    m_work.clear();
}

void TMpxIconList::Rename(std::string name) {
    m_name = std::move(name);
    m_work.clear();
}

int32_t TMpxIconList::IndexOf(std::string_view name) const {
    const std::string key = IconKey(name);
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Name == key) return static_cast<int32_t>(i);  // duplicates: the first
    return -1;
}

const QImage* TMpxIconList::PictureByName(std::string_view name) {
    const std::string key = IconKey(name);
    for (const auto& w : m_work)
        if (w.Name == key) return &w.Bitmap;
    int32_t index = IndexOf(key);
    return index < 0 ? nullptr : Make(index);
}

const QImage* TMpxIconList::PictureByIndex(int32_t index) {
    for (auto& w : m_work)
        if (w.Index == index) {
            ++w.UseCount;
            return &w.Bitmap;
        }
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return nullptr;
    return Make(index);
}

// Decodes one entry into a slot. The index must already be in range, as the callers ensure. A
// picture that is refused or fails to decode takes no slot, so the next request for it tries
// again.
const QImage* TMpxIconList::Make(int32_t index) {
    const TIconEntry& e = m_entries[static_cast<size_t>(index)];
    // The header's size is checked before decoding: a few hundred bytes of
    // run-length bitmap can claim a picture of hundreds of megabytes.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(e.Image.data()), static_cast<qsizetype>(e.Image.size()));
    // The byte array only points into the entry's image, which therefore has to stay unchanged
    // until the read below is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide) return nullptr;
    QImage picture = reader.read();
    if (picture.isNull()) return nullptr;
    // The transparent colour is replaced while the pixels are plain ARGB; the premultiplied form,
    // which QPainter draws faster, is made only when the slot is filled.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (e.Transparent) MakeSeeThrough(picture, e.TransparentColor);
    TWorkBitmap* slot = nullptr;
    // Growing only below the reserved size keeps emplace_back from reallocating, which would move
    // the pictures already handed out.
    if (m_work.size() < kWorkBitmaps) {
        slot = &m_work.emplace_back();
    } else {
        // The least used gives way; the earliest on ties.
        slot = &*std::min_element(m_work.begin(), m_work.end(),
                                  [](const TWorkBitmap& a, const TWorkBitmap& b) { return a.UseCount < b.UseCount; });
    }
    *slot = TWorkBitmap{index, e.Name, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), 0};
    return &slot->Bitmap;
}

// ---------------------------------------------------------------- TMpxIcon

TMpxIcon::~TMpxIcon() { Notify(true); }

// The destructor calls this while the libraries still exist, so a listener told of the end runs
// before they are freed.
void TMpxIcon::Notify(bool destroyed) {
    auto users = m_users;  // a listener may detach itself
    for (auto& [user, listener] : users) listener(destroyed);
}

void TMpxIcon::Attach(const void* user, Listener listener) {
    // Attaching again replaces the user's earlier listener, so a user has one at most.
    Detach(user);
    m_users.emplace_back(user, std::move(listener));
}

void TMpxIcon::Detach(const void* user) {
    std::erase_if(m_users, [user](const auto& u) { return u.first == user; });
}

void TMpxIcon::AddEmptyLibrary(std::string name) {
    m_libraries.push_back(std::make_unique<TMpxIconList>(std::move(name)));
    Notify(false);
}

void TMpxIcon::LoadLibrary(std::span<const uint8_t> bytes) {
    auto lib = std::make_unique<TMpxIconList>();
    // The result is not looked at: bytes that are not a valid library still add an empty one,
    // under whatever name was read.
    lib->Load(bytes);
    m_libraries.push_back(std::move(lib));
    Notify(false);
}

bool TMpxIcon::LoadLibrary(const std::string& path, std::string* error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = "cannot open the icon library " + path;
        // "icons/town.lib" gives "town". Without a slash npos + 1 wraps to 0, and without a dot
        // the whole name is kept.
        std::string stem = path.substr(path.find_last_of('/') + 1);
        AddEmptyLibrary(stem.substr(0, stem.rfind('.')));
        return false;
    }
    // Read through a mapping of the file: its pages are already in memory,
    // where a copy would take as many fresh ones, and the library is read at
    // every start.
    const qint64 size = file.size();
    if (const uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        // The list copies the picture bytes out of the mapping, so unmapping afterwards leaves
        // nothing pointing into it.
        LoadLibrary(std::span<const uint8_t>(mapped, static_cast<size_t>(size)));
        file.unmap(const_cast<uchar*>(mapped));
    } else {
        const QByteArray bytes = file.readAll();
        LoadLibrary(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                             static_cast<size_t>(bytes.size())));
    }
    return true;
}

void TMpxIcon::ClearLibraries() {
    m_libraries.clear();
    Notify(false);
}

TMpxIconList* TMpxIcon::Library(std::string_view name) {
    int32_t i = LibraryIndex(name);
    // Each list is allocated on its own, so this pointer survives the adding of more libraries,
    // but not ClearLibraries.
    return i < 0 ? nullptr : m_libraries[static_cast<size_t>(i)].get();
}

int32_t TMpxIcon::LibraryIndex(std::string_view name) const {
    const std::string key = IconKey(name);
    for (size_t i = 0; i < m_libraries.size(); ++i)
        if (IconKey(m_libraries[i]->Name()) == key) return static_cast<int32_t>(i);
    return -1;
}

std::string TMpxIcon::LibraryName(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_libraries.size() ? m_libraries[static_cast<size_t>(index)]->Name()
                                                                          : std::string();
}

const QImage* TMpxIcon::PictureByName(std::string_view library, std::string_view picture) {
    TMpxIconList* lib = Library(library);
    return lib ? lib->PictureByName(picture) : nullptr;
}

const QImage* TMpxIcon::PictureByIndex(std::string_view library, int32_t index) {
    TMpxIconList* lib = Library(library);
    return lib ? lib->PictureByIndex(index) : nullptr;
}

int32_t TMpxIcon::PictureCount(std::string_view library) const {
    int32_t i = LibraryIndex(library);
    return i < 0 ? 0 : static_cast<int32_t>(m_libraries[static_cast<size_t>(i)]->Count());
}

std::string TMpxIcon::PictureName(std::string_view library, int32_t index) const {
    int32_t i = LibraryIndex(library);
    if (i < 0) return {};
    const TMpxIconList& lib = *m_libraries[static_cast<size_t>(i)];
    return index >= 0 && static_cast<size_t>(index) < lib.Count() ? lib.Entry(static_cast<size_t>(index)).Name
                                                                   : std::string();
}

int32_t TMpxIcon::PictureIndex(std::string_view library, std::string_view picture) const {
    int32_t i = LibraryIndex(library);
    return i < 0 ? -1 : m_libraries[static_cast<size_t>(i)]->IndexOf(picture);
}

}  // namespace urbis
