/*
 * Checks the bytes of a compiled help file, opens them with chm_lib and turns them into a list of
 * pages, with helpers that decode text and resolve links. Open drives it: the structure check must
 * pass before the library sees the bytes, then the objects are enumerated and sorted, and
 * ListPages builds the pages from the file's contents or, failing that, from its HTML objects.
 * Read and Contains serve both ListPages and callers. Object paths are kept without a leading
 * slash, which Read puts back for the library.
 */
#include "directory/chm_file.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <chm_lib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "data/data_module.h"
#include "map/model/byte_reader.h"

namespace urbis::directory {

namespace {

// ---- the structure check -----------------------------------------------------------------------

uint64_t U64(ByteReader& r) {
    // The bytes are copied in the machine's own order, and memcpy needs no alignment. A short read
    // leaves the value 0, so callers test r.Ok() after a run of fields.
    const auto b = r.Bytes(8);
    uint64_t v = 0;
    if (b.size() == 8) std::memcpy(&v, b.data(), 8);
    return v;
}
// Taken as unsigned so that a size with the top bit set becomes a huge number, which the upper
// bounds refuse, and not a negative one that would slip under them.
uint32_t U32(ByteReader& r) { return static_cast<uint32_t>(r.I32()); }

// The directory's variable-length numbers: seven bits a byte, high bit set
// on all but the last, most significant first.
bool EncInt(ByteReader& r, uint64_t& value) {
    // The bytes 0x81 0x05 give (1 << 7) | 5 = 133. Nine bytes carry 63 bits, so the value cannot
    // overflow; a ninth byte that still has its high bit set is an error.
    value = 0;
    for (int i = 0; i < 9; ++i) {
        const uint8_t b = r.U8();
        if (!r.Ok()) return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Where an object lies. In section 0 the offset counts from m_dataOffset in the file; in section 1
// it counts inside the unpacked content.
struct TEntry {
    uint64_t Section = 0, Offset = 0, Length = 0;
};

// Compares by subtraction because offset + length could wrap around 64 bits and look small. For
// offset 90, length 20 and size 100 the test is 20 <= 10, so the range is refused.
bool Within(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The reader's own limit on a path in the directory.
constexpr uint64_t kMaxPath = 512;
// Sizes the decoder takes from the file and allocates by.
constexpr uint64_t kMaxChunk = 1 << 20;
constexpr uint64_t kMaxBlock = 1 << 21;

// One pass over the file's bytes. It keeps a view and no copy, so the bytes must outlive it, and
// each stage relies on fields and bounds the stage before it has established.
class TStructure {
public:
    explicit TStructure(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // The order matters: Header finds the directory and the data, Directory collects the entries,
    // Compressed looks objects up among them. The first problem ends the check; an empty string
    // means none was found.
    QString Check() {
        if (m_bytes.empty()) return QCoreApplication::translate("urbis::directory::TChmFile", "файл пуст");
        if (QString e = Header(); !e.isEmpty()) return e;
        if (QString e = Directory(); !e.isEmpty()) return e;
        return Compressed();
    }

private:
    QString Header() {
        ByteReader r(m_bytes);
        const auto magic = r.Bytes(4);
        if (magic.size() != 4 || std::memcmp(magic.data(), "ITSF", 4) != 0) return QCoreApplication::translate("urbis::directory::TChmFile", "это не файл справки");
        const int32_t version = r.I32();
        const uint32_t headerLength = U32(r);
        if (version != 2 && version != 3) return QCoreApplication::translate("urbis::directory::TChmFile", "неизвестная версия файла справки");
        // The fields read below end at 0x58 in version 2. Version 3 has one more 8-byte field, the
        // data offset, which makes it 0x60.
        if (headerLength < (version == 3 ? 0x60u : 0x58u) || headerLength > m_bytes.size())
            return QCoreApplication::translate("urbis::directory::TChmFile", "заголовок повреждён");
        // Twelve bytes are read so far, so this lands on offset 0x48, where the directory's offset
        // and length stand.
        r.Skip(0x48 - 12);
        m_dirOffset = U64(r);
        m_dirLength = U64(r);
        // Version 2 has no field for the start of the data, so it begins right after the
        // directory. The sum is only relied on once Within has accepted the directory's range,
        // which also rules out a wrapped sum.
        m_dataOffset = version == 3 ? U64(r) : m_dirOffset + m_dirLength;
        if (!r.Ok() || !Within(m_dirOffset, m_dirLength, m_bytes.size()) || m_dataOffset > m_bytes.size())
            return QCoreApplication::translate("urbis::directory::TChmFile", "файл справки обрезан");
        return {};
    }

    // Reads the directory's header, checks every chunk, then checks how the chunks link to one
    // another. Chunk must have run for all of them first, since both walks use the kinds and links
    // it records.
    QString Directory() {
        ByteReader r(m_bytes.subspan(m_dirOffset, m_dirLength));
        const auto magic = r.Bytes(4);
        if (magic.size() != 4 || std::memcmp(magic.data(), "ITSP", 4) != 0) return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
        r.Skip(4);
        const uint32_t headerLength = U32(r);
        r.Skip(4);
        m_chunkSize = U32(r);
        r.Skip(8);
        m_indexRoot = r.I32();
        m_firstListing = r.I32();
        r.Skip(8);
        m_chunks = r.I32();
        // The chunk count is tested by division, so no product can overflow. With a directory of
        // 0x2054 bytes, a header of 0x54 and chunks of 0x1000, two chunks fit and a count of 3 is
        // refused. The minimum chunk size of 0x20 keeps the subtractions in Chunk from going below
        // zero.
        if (!r.Ok() || headerLength < 0x54 || m_chunkSize < 0x20 || m_chunkSize > kMaxChunk || m_chunks <= 0 ||
            headerLength > m_dirLength || (m_dirLength - headerLength) / m_chunkSize < static_cast<uint64_t>(m_chunks))
            return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
        // A root of -1 means there is no index, only listing chunks; the first listing has no such
        // exception.
        if (m_indexRoot < -1 || m_indexRoot >= m_chunks || m_firstListing < 0 || m_firstListing >= m_chunks)
            return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
        m_chunkStart = m_dirOffset + headerLength;
        m_kinds.assign(static_cast<size_t>(m_chunks), 0);
        for (int32_t c = 0; c < m_chunks; ++c)
            if (QString e = Chunk(c); !e.isEmpty()) return e;
        // The listing chunks are walked by their "next" links: once each, ending.
        std::vector<bool> seen(static_cast<size_t>(m_chunks), false);
        // A chunk met twice means the links form a loop, which a reader following them would never
        // leave.
        for (int32_t c = m_firstListing; c != -1; c = m_next[static_cast<size_t>(c)]) {
            if (c < 0 || c >= m_chunks || seen[static_cast<size_t>(c)] || m_kinds[static_cast<size_t>(c)] != 'L')
                return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
            seen[static_cast<size_t>(c)] = true;
        }
        // The index is descended from its root: no chunk may lead back up.
        if (m_indexRoot >= 0 && !Acyclic(m_indexRoot, 0)) return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
        return {};
    }

    // The index is widened to 64 bits before multiplying. c must be from 0 to m_chunks - 1;
    // Directory's size test then keeps the range inside the file.
    std::span<const uint8_t> ChunkBytes(int32_t c) const {
        return m_bytes.subspan(m_chunkStart + static_cast<uint64_t>(c) * m_chunkSize, m_chunkSize);
    }

    // Checks one chunk and records its kind, its links and, for a listing, its entries. The
    // entries start after the chunk's header (0x14 bytes in a listing, 0x08 in an index) and stop
    // where the free space at the end begins.
    QString Chunk(int32_t c) {
        const auto bytes = ChunkBytes(c);
        ByteReader r(bytes);
        const auto magic = r.Bytes(4);
        const uint32_t freeSpace = U32(r);
        // Only the first call changes the sizes, as m_chunks is fixed by then; -1 stands for no
        // next chunk.
        m_next.resize(static_cast<size_t>(m_chunks), -1);
        m_children.resize(static_cast<size_t>(m_chunks));
        const bool listing = std::memcmp(magic.data(), "PMGL", 4) == 0;
        const bool index = std::memcmp(magic.data(), "PMGI", 4) == 0;
        if (!listing && !index) return {};  // chunks nothing links to may be anything
        const size_t start = listing ? 0x14 : 0x08;
        // Without this the entry length below would wrap. A listing of 4096 bytes with 100 free
        // holds 4096 - 20 - 100 = 3976 bytes of entries.
        if (freeSpace > m_chunkSize - start) return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
        m_kinds[static_cast<size_t>(c)] = listing ? 'L' : 'I';
        if (listing) {
            r.Skip(4);
            const int32_t previous = r.I32();
            const int32_t next = r.I32();
            if (previous < -1 || previous >= m_chunks || next < -1 || next >= m_chunks)
                return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
            m_next[static_cast<size_t>(c)] = next;
        }
        ByteReader entries(bytes.subspan(start, m_chunkSize - start - freeSpace));
        // The entries must fill their space exactly: a number or name cut off by its end makes the
        // directory damaged.
        while (entries.Remaining() > 0) {
            uint64_t nameLength = 0;
            if (!EncInt(entries, nameLength) || nameLength == 0 || nameLength > kMaxPath ||
                nameLength > entries.Remaining())
                return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
            const auto name = entries.Bytes(static_cast<size_t>(nameLength));
            if (listing) {
                TEntry e;
                if (!EncInt(entries, e.Section) || !EncInt(entries, e.Offset) || !EncInt(entries, e.Length))
                    return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
                // The stored name has no terminating zero, so its length is passed along.
                m_entries[std::string(reinterpret_cast<const char*>(name.data()), name.size())] = e;
            } else {
                // An index entry is a name and the number of the chunk to descend to. The name is
                // not kept, since only the shape of the tree is checked.
                uint64_t child = 0;
                if (!EncInt(entries, child) || child >= static_cast<uint64_t>(m_chunks))
                    return QCoreApplication::translate("urbis::directory::TChmFile", "оглавление файла повреждено");
                m_children[static_cast<size_t>(c)].push_back(static_cast<int32_t>(child));
            }
        }
        return {};
    }

    // Needs no record of visited chunks: a loop keeps descending until the depth passes 16 and
    // fails there. Each branch has to end in a listing chunk; one that reaches a chunk of unknown
    // kind is refused.
    bool Acyclic(int32_t c, int depth) {
        if (depth > 16) return false;
        if (m_kinds[static_cast<size_t>(c)] == 'L') return true;
        if (m_kinds[static_cast<size_t>(c)] != 'I') return false;
        for (int32_t child : m_children[static_cast<size_t>(c)])
            if (!Acyclic(child, depth + 1)) return false;
        return true;
    }

    // An object of the uncompressed section, whole inside the file.
    std::optional<std::span<const uint8_t>> Plain(const char* name) const {
        // A missing object, one in another section and one that overruns the file all give
        // nullopt, so the caller cannot tell them apart.
        auto it = m_entries.find(name);
        if (it == m_entries.end() || it->second.Section != 0) return std::nullopt;
        if (!Within(it->second.Offset, it->second.Length, m_bytes.size() - m_dataOffset)) return std::nullopt;
        return m_bytes.subspan(m_dataOffset + it->second.Offset, it->second.Length);
    }

    // Checks that the objects lie within their sections and that the numbers describing the packed
    // content agree with one another, as the unpacking depends on them.
    QString Compressed() {
        // Objects of the uncompressed section lie inside the file.
        for (const auto& [name, e] : m_entries)
            if (e.Section == 0 && !Within(e.Offset, e.Length, m_bytes.size() - m_dataOffset))
                return QCoreApplication::translate("urbis::directory::TChmFile", "файл справки обрезан");
        const bool anyCompressed = std::any_of(m_entries.begin(), m_entries.end(),
                                               [](const auto& e) { return e.second.Section == 1; });
        const auto control = Plain("::DataSpace/Storage/MSCompressed/ControlData");
        const auto table = Plain("::DataSpace/Storage/MSCompressed/Transform/"
                                 "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable");
        const auto content = Plain("::DataSpace/Storage/MSCompressed/Content");
        // A file may hold no compressed section at all. Once any sign of one is present, the
        // control data, the reset table and the content are all required.
        if (!control && !table && !content && !anyCompressed) return {};
        if (!control || !table || !content) return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");

        ByteReader c(*control);
        c.Skip(4);
        const auto magic = c.Bytes(4);
        const uint32_t version = U32(c);
        uint64_t resetInterval = U32(c), windowSize = U32(c);
        const uint32_t windowsPerReset = U32(c);
        c.Skip(4);
        // Ok() comes first so that the comparison has four bytes to read.
        if (!c.Ok() || std::memcmp(magic.data(), "LZXC", 4) != 0 || (version != 1 && version != 2))
            return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");
        // Version 2 stores both sizes in units of 0x8000 bytes, so a stored 2 means 65536. The
        // variables are 64 bits wide to hold the product.
        if (version == 2) resetInterval *= 0x8000, windowSize *= 0x8000;
        // The window must be a power of two from 32 KB to 2 MB, which x & (x - 1) == 0 tests. The
        // bounds come first, so windowSize / 2 is not zero when it divides. A window and an
        // interval of 65536 with one window per reset give 65536 / 32768 * 1 = 2, which is
        // accepted.
        if (windowSize < (1u << 15) || windowSize > (1u << 21) || (windowSize & (windowSize - 1)) != 0 ||
            resetInterval == 0 || resetInterval % (windowSize / 2) != 0 || windowsPerReset == 0 ||
            resetInterval / (windowSize / 2) * windowsPerReset > 0xFFFFFFFFu)
            return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");

        ByteReader t(*table);
        t.Skip(4);
        const uint32_t blocks = U32(t);
        t.Skip(4);
        const uint32_t tableOffset = U32(t);
        const uint64_t plainLength = U64(t), packedLength = U64(t), blockLength = U64(t);
        // The table needs 8 bytes for each block, and enough blocks to cover the unpacked length,
        // rounded up: 70000 bytes in blocks of 32768 take 3. tableOffset is compared with the size
        // before it is subtracted from it.
        if (!t.Ok() || blockLength == 0 || blockLength > kMaxBlock || packedLength > content->size() ||
            tableOffset > table->size() || (table->size() - tableOffset) / 8 < blocks ||
            (plainLength + blockLength - 1) / blockLength > blocks)
            return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");
        ByteReader starts(table->subspan(tableOffset, static_cast<size_t>(blocks) * 8));
        uint64_t previous = 0;
        // Each table item is the packed offset where a block starts. The starts may not go
        // backwards or past the packed data, and a packed block may be at most 6144 bytes longer
        // than a plain one: 38912 for blocks of 32768.
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint64_t at = U64(starts);
            if (at < previous || at > packedLength || at - previous > blockLength + 6144)
                return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");
            previous = at;
        }
        // The last block has no following start, so it is measured to the end of the packed data.
        if (blocks > 0 && packedLength - previous > blockLength + 6144) return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");
        // These offsets count in the unpacked content, so they are held against its length and not
        // the file's.
        for (const auto& [name, e] : m_entries)
            if (e.Section == 1 && !Within(e.Offset, e.Length, plainLength)) return QCoreApplication::translate("urbis::directory::TChmFile", "сжатая часть файла повреждена");
        return {};
    }

    std::span<const uint8_t> m_bytes;
    // The offsets here count from the start of the file.
    uint64_t m_dirOffset = 0, m_dirLength = 0, m_dataOffset = 0, m_chunkStart = 0;
    uint32_t m_chunkSize = 0;
    int32_t m_indexRoot = -1, m_firstListing = 0, m_chunks = 0;
    // One mark per chunk: 'L' for a listing, 'I' for an index, 0 for any other.
    std::vector<char> m_kinds;
    std::vector<int32_t> m_next;
    std::vector<std::vector<int32_t>> m_children;
    // Filled from every listing chunk, including those the chain of "next" links does not reach.
    std::map<std::string, TEntry> m_entries;
};

// ---- reading ----------------------------------------------------------------------------------

QString WithoutSlash(QString path) {
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path;
}

bool IsPage(const QString& path) {
    return path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

// The callback for chm_enumerate; context is the vector Open passes in. Returning CONTINUE keeps
// the enumeration going after skipped objects too.
int CollectObject(chmFile*, chmUnitInfo* ui, void* context) {
    auto* objects = static_cast<std::vector<QString>*>(context);
    const QString path = QString::fromUtf8(ui->path);
    // Files only: the internal "::" and "#" objects and folders are not pages or pictures.
    if (path.startsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("/#")) &&
        !path.startsWith(QLatin1String("/$")))
        objects->push_back(WithoutSlash(path));
    return CHM_ENUMERATOR_CONTINUE;
}

// Tags dropped, the common entities and numeric references decoded, spaces tidied.
QString Unescape(const QString& text) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,6});"));
    // Tags go before the entities are decoded; the other way round, "&lt;b&gt;" would become "<b>"
    // and be dropped as a tag.
    QString plain = QString(text).remove(tags);
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(plain); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(plain).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1);
        char32_t code = 0;
        // The hexadecimal form is tested first because the decimal test, a leading "#", would
        // match it as well.
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)) code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(QLatin1Char('#'))) code = name.mid(1).toUInt();
        else if (name == QLatin1String("amp")) code = '&';
        else if (name == QLatin1String("lt")) code = '<';
        else if (name == QLatin1String("gt")) code = '>';
        else if (name == QLatin1String("quot")) code = '"';
        else if (name == QLatin1String("apos")) code = '\'';
        else if (name == QLatin1String("nbsp")) code = ' ';
        // An unknown name leaves the code at 0. That, a surrogate and a number past the last
        // Unicode character stay as written: "&copy;" remains "&copy;", while "&#1040;" becomes
        // U+0410.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) out += m.captured(0);
        else out += QString::fromUcs4(&code, 1);
    }
    out += QStringView(plain).mid(last);
    return out.simplified();
}

}  // namespace

QString CheckChmStructure(std::span<const uint8_t> bytes) { return TStructure(bytes).Check(); }

TChmFile::TChmFile() = default;
TChmFile::~TChmFile() { Close(); }

// May be called repeatedly, as the handle is set to null. m_error is left alone, so a failure's
// message outlives the closing.
void TChmFile::Close() {
    if (m_chm) chm_close(m_chm);
    m_chm = nullptr;
    m_pages.clear();
    m_objects.clear();
    m_defaultTopic.clear();
}

// Drops whatever was open before, so a failed call leaves nothing open and the reason in m_error.
bool TChmFile::Open(const QByteArray& bytes) {
    Close();
    m_error.clear();
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    if (const QString problem = CheckChmStructure(data); !problem.isEmpty()) {
        m_error = QCoreApplication::translate("urbis::directory::TChmFile", "Файл справки повреждён: ") + problem + QLatin1Char('.');
        return false;
    }
    // The library opens files by name; an anonymous memory file has one
    // under /proc and is gone when the last descriptor closes.
    const int fd = memfd_create("urbis-help", MFD_CLOEXEC);
    if (fd < 0) {
        m_error = QCoreApplication::translate("urbis::directory::TChmFile", "Не удалось открыть файл справки: нет памяти для него.");
        return false;
    }
    bool written = true;
    // write may take only part of the data, so it is repeated from where it stopped until all is
    // written or a call fails.
    for (qsizetype done = 0; done < bytes.size() && written;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        written = n > 0;
        if (written) done += n;
    }
    // Opening the /proc name gives the library a descriptor of its own, so ours can be closed
    // afterwards, but not before, because the name goes with it.
    if (written) m_chm = chm_open(("/proc/self/fd/" + std::to_string(fd)).c_str());
    ::close(fd);
    // Close left m_chm null, so this also catches a failed write.
    if (!m_chm) {
        m_error = QCoreApplication::translate("urbis::directory::TChmFile", "Не удалось открыть файл справки.");
        return false;
    }
    chm_enumerate(m_chm, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectObject, &m_objects);
    // Contains searches by halves and needs this order; ListPages also takes the first contents
    // file and its fallback pages in it.
    std::sort(m_objects.begin(), m_objects.end());
    ListPages();
    if (m_pages.empty()) {
        Close();
        m_error = QCoreApplication::translate("urbis::directory::TChmFile", "В файле справки нет ни одной страницы.");
        return false;
    }
    return true;
}

// The path is looked up as given, so a "#part" must be cut off beforehand. An empty object gives
// an empty array, which differs from the nullopt of a failure.
std::optional<QByteArray> TChmFile::Read(const QString& path) const {
    if (!m_chm) return std::nullopt;
    chmUnitInfo ui;
    const QByteArray name = (QLatin1Char('/') + WithoutSlash(path)).toUtf8();
    if (chm_resolve_object(m_chm, name.constData(), &ui) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    // Tested before the allocation, since the length comes from the file.
    if (ui.length > static_cast<uint64_t>(kMaxObjectBytes)) return std::nullopt;
    QByteArray out(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
    if (ui.length == 0) return out;
    const LONGINT64 got = chm_retrieve_object(m_chm, &ui, reinterpret_cast<unsigned char*>(out.data()), 0,
                                              static_cast<LONGINT64>(ui.length));
    // The buffer was not initialised, so a partial read is refused and not returned with stray
    // bytes at its end.
    if (got != static_cast<LONGINT64>(ui.length)) return std::nullopt;
    return out;
}

// An exact comparison, case included, against the sorted list made by Open.
bool TChmFile::Contains(const QString& path) const {
    return std::binary_search(m_objects.begin(), m_objects.end(), WithoutSlash(path));
}

// The topic named by the file wins over the first page, but only if such an object exists.
QString TChmFile::DefaultPage() const {
    if (!m_defaultTopic.isEmpty() && Contains(m_defaultTopic)) return m_defaultTopic;
    return m_pages.empty() ? QString() : m_pages.front().Path;
}

// Tries the contents file first and falls back to all HTML objects when it yields no page. Needs
// m_chm open and m_objects already sorted.
void TChmFile::ListPages() {
    // The #SYSTEM object names the default topic (code 2) and the contents file (code 0).
    QString contentsFile;
    if (chmUnitInfo ui; chm_resolve_object(m_chm, "/#SYSTEM", &ui) == CHM_RESOLVE_SUCCESS && ui.length < (1 << 20)) {
        QByteArray system(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
        if (chm_retrieve_object(m_chm, &ui, reinterpret_cast<unsigned char*>(system.data()), 0,
                                static_cast<LONGINT64>(ui.length)) == static_cast<LONGINT64>(ui.length)) {
            ByteReader r(data::AsBytes(system));
            r.Skip(4);
            // After the first 4 bytes come records of a 2-byte code, a 2-byte length and the
            // value. Both numbers are made unsigned so that a length from 0x8000 up is not
            // negative. A record cut short ends the walk, and what was read before it stays.
            while (r.Ok() && r.Remaining() >= 4) {
                const uint16_t code = static_cast<uint16_t>(r.I16());
                const uint16_t length = static_cast<uint16_t>(r.I16());
                const auto value = r.Bytes(length);
                if (!r.Ok()) break;
                QByteArray text(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size()));
                if (const qsizetype zero = text.indexOf('\0'); zero >= 0) text.truncate(zero);
                if (code == 2) m_defaultTopic = WithoutSlash(DecodeHelpText(text));
                if (code == 0) contentsFile = WithoutSlash(DecodeHelpText(text));
            }
        }
    }
    // With no usable name in #SYSTEM, the first .hhc object in sorted order serves as the
    // contents.
    if (contentsFile.isEmpty() || !Contains(contentsFile)) {
        contentsFile.clear();
        for (const QString& o : m_objects)
            if (o.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
                contentsFile = o;
                break;
            }
    }
    if (!contentsFile.isEmpty())
        if (const auto hhc = Read(contentsFile)) {
            for (THelpPage& p : ParseContents(DecodeHelpText(*hhc))) {
                // Entries without a page of this file are headings only: kept
                // when they have a title, pointed at nothing.
                const auto link = ResolveHelpLink(QString(), p.Path);
                // Existence is tested without the fragment, as m_objects holds bare paths, and the
                // fragment is put back after. "html\intro.htm#part" becomes "html/intro.htm#part"
                // when html/intro.htm exists.
                p.Path = link && Contains(link->Path) ? link->Path + (link->Fragment.isEmpty() ? QString() : QLatin1Char('#') + link->Fragment)
                                                      : QString();
                if (!p.Path.isEmpty() || !p.Title.isEmpty()) m_pages.push_back(std::move(p));
            }
            m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(), [](const THelpPage& p) { return p.Path.isEmpty() && p.Title.isEmpty(); }),
                          m_pages.end());
            // Contents made of headings alone lead nowhere, so they are discarded for the list of
            // objects below.
            if (std::any_of(m_pages.begin(), m_pages.end(), [](const THelpPage& p) { return !p.Path.isEmpty(); })) return;
            m_pages.clear();
        }
    for (const QString& o : m_objects) {
        if (!IsPage(o)) continue;
        const auto bytes = Read(o);
        QString title = bytes ? HtmlTitle(DecodeHelpText(*bytes)) : QString();
        // A page that cannot be read or has no title is listed under its path.
        if (title.isEmpty()) title = o;
        m_pages.push_back({o, title, 0});
    }
    // Without contents the default topic leads.
    const auto first = std::find_if(m_pages.begin(), m_pages.end(), [&](const THelpPage& p) { return p.Path == m_defaultTopic; });
    // Moves the one page to the front and keeps the order of the rest: a, b, c, d with c as the
    // topic become c, a, b, d.
    if (first != m_pages.end()) std::rotate(m_pages.begin(), first, first + 1);
}

// Tries the encodings from the strictest to the one that accepts any bytes: UTF-8, the declared
// charset, windows-1251, Latin-1.
QString DecodeHelpText(const QByteArray& bytes) {
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        // Text in a single-byte code page seldom forms valid UTF-8, so a decoding without errors
        // settles the matter even if the text declares another charset.
        if (!utf8.hasError()) return text;
    }
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the ASCII declaration can be found before the
    // encoding is known. Only the first 4096 bytes are looked at.
    const auto m = charset.match(QString::fromLatin1(bytes.left(4096)));
    if (m.hasMatch()) {
        QStringDecoder named(m.captured(1).toLatin1().constData());
        // A charset name the decoder does not know falls through to windows-1251.
        if (named.isValid()) return named(bytes);
    }
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid()) return cp1251(bytes);
    return QString::fromLatin1(bytes);
}

QString HtmlTitle(const QString& html) {
    // The lazy group stops at the first closing tag, and the dot matches line breaks, so a title
    // may span lines.
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = title.match(html);
    return m.hasMatch() ? Unescape(m.captured(1)) : QString();
}

std::vector<THelpPage> ParseContents(const QString& hhc) {
    // Tags in order: list starts and ends set the level, each sitemap object
    // is one entry with its "Name" and "Local" parameters.
    static const QRegularExpression tag(
        QStringLiteral("<\\s*(/?)\\s*(ul|object|param)\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(QStringLiteral("(name|value)\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<THelpPage> pages;
    // Starts at -1 so that the first <ul> makes level 0 and a list inside it level 1. An entry
    // outside any list is clamped to 0.
    int level = -1;
    bool inObject = false;
    THelpPage current;
    for (auto it = tag.globalMatch(hhc); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("ul")) {
            level += closing ? -1 : 1;
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                inObject = true;
                current = THelpPage{};
                current.Level = std::max(level, 0);
            } else if (inObject) {
                inObject = false;
                // An object that gave neither a title nor a path adds no entry.
                if (!current.Title.isEmpty() || !current.Path.isEmpty()) pages.push_back(current);
            }
        } else if (inObject && !closing) {
            QString key, value;
            for (auto a = attr.globalMatch(m.captured(3)); a.hasNext();) {
                const auto am = a.next();
                // A null capture means that form of quoting was not used; an empty quoted value is
                // empty but not null, and so is kept.
                const QString v = !am.captured(3).isNull() ? am.captured(3) : !am.captured(4).isNull() ? am.captured(4) : am.captured(5);
                if (am.captured(1).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) key = v.toLower();
                else value = v;
            }
            // The first parameter of each kind to give a non-empty value wins; later ones in the
            // same object are ignored.
            if (key == QLatin1String("name") && current.Title.isEmpty()) current.Title = Unescape(value);
            else if (key == QLatin1String("local") && current.Path.isEmpty()) current.Path = Unescape(value);
        }
    }
    return pages;
}

// Gives the path inside the help file, without a leading slash, or nullopt for a link that leaves
// it. Whether the object exists is for the caller to test with Contains.
std::optional<THelpLink> ResolveHelpLink(const QString& fromPage, const QString& href) {
    QString link = href.trimmed();
    // Links into a help file by its own scheme name the object after "::".
    for (const char* scheme : {"ms-its:", "mk:@MSITStore:", "its:"})
        if (link.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            const qsizetype at = link.indexOf(QLatin1String("::"));
            if (at < 0) return std::nullopt;
            // The leading slash makes the rest resolve from the file's root and not from the
            // page's folder: "ms-its:a.chm::html/b.htm" becomes "/html/b.htm".
            link = QLatin1Char('/') + WithoutSlash(link.mid(at + 2));
            break;
        }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // The help schemes have been stripped by now, so any scheme still here, such as "http:" or
    // "mailto:", points outside the file.
    if (scheme.match(link).hasMatch()) return std::nullopt;
    THelpLink out;
    // Cut before the percent codes are decoded, so a "%23" in a file name does not start a
    // fragment. Going before the query, it also leaves a "?" inside the fragment alone.
    if (const qsizetype hash = link.indexOf(QLatin1Char('#')); hash >= 0) {
        out.Fragment = link.mid(hash + 1);
        link.truncate(hash);
    }
    if (const qsizetype query = link.indexOf(QLatin1Char('?')); query >= 0) link.truncate(query);
    link = QUrl::fromPercentEncoding(link.toUtf8());
    // Done after decoding, so that a "%5C" counts as a separator too.
    link.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (link.isEmpty()) {
        // "#part" stays on the page itself.
        out.Path = WithoutSlash(fromPage);
        // The page may have been given with its own fragment, as the paths in m_pages can be.
        if (const qsizetype hash = out.Path.indexOf(QLatin1Char('#')); hash >= 0) out.Path.truncate(hash);
        return out;
    }
    QStringList parts;
    if (!link.startsWith(QLatin1Char('/'))) {
        // From "html/a/b.htm" this leaves html and a, so "../img/p.png" ends as "html/img/p.png".
        // An empty fromPage splits into one empty part, which is removed, so the link counts from
        // the root.
        parts = WithoutSlash(fromPage).split(QLatin1Char('/'));
        parts.removeLast();  // the page's own name
    }
    for (const QString& part : link.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // A link that climbs above the root of the file has no target in it.
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
        } else {
            parts << part;
        }
    }
    out.Path = parts.join(QLatin1Char('/'));
    // Links such as "/" or "." from a top page name a folder and no object.
    if (out.Path.isEmpty()) return std::nullopt;
    return out;
}

}  // namespace urbis::directory
