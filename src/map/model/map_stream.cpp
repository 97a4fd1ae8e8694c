// Reading and writing the map stream.
#include "map/model/map_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"

namespace urbis {

namespace {

constexpr size_t kDictionaryRecord = 43;
constexpr size_t kExtraBlock = 51;
// Deeper groups than kMaxGroupLevels are treated as damage: real maps nest a
// few levels, and unbounded recursion on a crafted stream would exhaust the
// stack.

size_t HeaderSize(int32_t v) { return v <= 8 ? 602 : v == 9 ? 610 : 615; }

// Must equal the bytes ParseFixed reads for the same version, or every later entry is read from
// the wrong offset. Starting from 51 bytes in version 8, the height adds 4 in version 11 and alpha
// adds 1 in version 12. Versions 4 to 7 carry 32 bytes of bounds on top of the 51, giving 83;
// versions up to 3 have those bounds but lack the nine bytes of reserved fields and centre... 4 +
// 1 + 8 = 13 in all, giving 70.
size_t FixedSize(int32_t v) {
    if (v >= 12) return 56;
    if (v == 11) return 55;
    if (v >= 8) return 51;
    if (v >= 4) return 83;
    return 70;
}

// Counterpart of ParseAddress. In version 14 three two-byte codes and two house fields of 1 + 12
// bytes make 6 + 26 = 32; in version 9 the house fields are 1 + 6 bytes, so 6 + 14 = 20. Versions
// before 7 have a single street and house.
size_t AddressSize(int32_t v) {
    if (v >= 14) return 32;
    if (v >= 9) return 20;
    if (v >= 7) return 18;
    if (v >= 4) return 9;
    return 7;
}

// Dropped discards one entry and lets reading go on with the next; Ended stops the whole load, and
// inside a group it travels up through every enclosing group.
enum class EntryResult { Ok, Dropped, Ended };

// The bounds corners older streams store: their box stays the bounds of
// what has no data to follow from; the first corner is the place of a text
// or note whose block is not read.
void ReadBounds(ByteReader& r, TMpxMapObjectMem& rec, TMapPoint& first) {
    std::array<TMapPoint, 4> corners;
    for (auto& p : corners) {
        p.X = r.F32();
        p.Y = r.F32();
    }
    rec.Box = BoxOf(corners);
    first = corners[0];
}

// The fixed part of an object entry, every version into the one record and
// the values it keeps only when they are not zero.
void ParseFixed(ByteReader r, int32_t v, TMpxMapObjectMem& rec, TRareValues& rare, TMapPoint& firstCorner) {
    rec.ID = r.I32();
    rare = TRareValues{};
    if (v <= 3) {
        rare.Reserved = -1;
        ReadBounds(r, rec, firstCorner);
    } else {
        rare.Reserved = r.I32();
        rare.ReservedByte = r.U8();
        if (v <= 7) ReadBounds(r, rec, firstCorner);
        rec.CenterX = r.F32();
        rec.CenterY = r.F32();
    }
    rec.Layer = r.I32();
    rec.Category = r.I32();
    rec.Locked = r.U8();
    rec.Kind = r.U8();
    rec.Count = r.I32();
    rec.Alpha = v >= 12 ? r.U8() : 255;
    rec.Pen.Color = r.I32();
    rec.Pen.Style = r.U8();
    rec.Pen.Width = v >= 13 ? r.F32() : static_cast<float>(r.I32());
    rec.Pen.Flags = r.I32();
    rec.Brush.Color = r.I32();
    rec.Brush.Style = r.U8();
    rec.HasAddress = r.U8() == 1;
    rec.HasExtra = r.U8() == 1;
    rare.Height = (v >= 12 || v == 11) ? r.F32() : 0;
}

void ParseAddress(ByteReader r, int32_t v, TStoredAddress& a) {
    // Starting from an empty address leaves the town, second street and second house at their
    // defaults in versions that do not store them.
    a = TStoredAddress{};
    if (v >= 9) a.Town = r.I16();
    a.Street = r.I16();
    size_t houseField = v >= 14 ? 12 : v >= 4 ? 6 : 4;
    a.House.Set(r.ShortStringView(houseField));
    if (v >= 7) {
        a.Street1 = r.I16();
        a.House1.Set(r.ShortStringView(houseField));
    }
}

class StreamParser {
public:
    StreamParser(ByteSource& src, int32_t version, TDataPool& pool, uint64_t memoryBudget)
        : m_src(src), m_v(version), m_pool(pool), m_budget(memoryBudget) {}

    // Whether some entry asked for more bytes than the stream still held: the
    // stream ends before its declared contents, whether cut short or counted wrong.
    bool ShortRead() const { return m_shortRead; }
    // Whether the objects read so far, and their data, would take more memory
    // than the load may use; reading stops at once when they would.
    bool OverBudget() const { return m_overBudget; }
    // The memory the objects read so far take, by the parser's count.
    uint64_t Used() const { return m_used; }

    EntryResult ReadEntry(TMpxMapObjectMem& rec, int depth) {
        // An entry costs its record and about as much data as its bytes; even
        // an empty entry costs its record, several times its fixed part.
        if (!Spend(sizeof(TMpxMapObjectMem))) return EntryResult::Ended;
        auto fixed = Take(FixedSize(m_v), false);  // running out here ends the stream
        if (fixed.empty()) return EntryResult::Ended;
        TRareValues rare;
        ParseFixed(ByteReader(fixed), m_v, rec, rare, m_firstCorner);
        if ((rec.HasAddress || rec.HasExtra || !rare.Blank()) && !ReadRareParts(rec, rare)) return EntryResult::Dropped;
        return ReadKindData(rec, depth);
    }

private:
    // The address and the extra block, which most objects lack: kept apart
    // so that an entry without them prepares neither.
    bool ReadRareParts(TMpxMapObjectMem& rec, const TRareValues& rare) {
        TStoredAddress address;
        if (rec.HasAddress) {
            auto bytes = Take(AddressSize(m_v));
            if (bytes.empty()) return false;
            ParseAddress(ByteReader(bytes), m_v, address);
        }
        TExtraBlock extra;
        if (rec.HasExtra) {
            auto bytes = Take(kExtraBlock);
            if (bytes.empty()) return false;
            std::copy(bytes.begin(), bytes.end(), extra.Bytes.begin());
        }
        rec.Parts = TRef<TRareParts>(m_pool.NewParts(address, rec.HasExtra ? &extra : nullptr, rare));
        return true;
    }

    EntryResult ReadKindData(TMpxMapObjectMem& rec, int depth) {
        switch (rec.Kind) {
            case cGroup: return ReadGroup(rec, depth);
            case cBitmap: return ReadBitmap(rec);
            case cText: return m_v >= 8 ? ReadBlock(rec, kTextBlockHead) : ReadOldText(rec);
            case cZametka: return m_v >= 8 ? ReadBlock(rec, kNoteBlockHead) : ReadOldNote(rec);
            default:
                if (IsPointKind(rec.Kind)) return ReadPoints(rec);
                return EntryResult::Ok;  // kinds above 9 carry no data
        }
    }

    EntryResult ReadGroup(TMpxMapObjectMem& rec, int depth) {
        // `depth` counts the groups this one is inside.
        if (rec.Count < 0 || depth + 1 > kMaxGroupLevels) return EntryResult::Dropped;
        auto group = new TGroupData;
        rec.Data = TRef<TObjectData>(group);
        for (int32_t k = 0; k < rec.Count; ++k) {
            TMpxMapObjectMem child;
            EntryResult r = ReadEntry(child, depth + 1);
            if (r == EntryResult::Ended || m_overBudget) return EntryResult::Ended;
            if (r == EntryResult::Ok) group->Children.push_back(std::move(child));
            else ++m_droppedChildren;
        }
        rec.Count = static_cast<int32_t>(group->Children.size());
        return EntryResult::Ok;
    }

    EntryResult ReadBitmap(TMpxMapObjectMem& rec) {
        if (m_v <= 11) return EntryResult::Ok;  // no picture block before version 12
        // Four corners take 32 bytes, the format 1, the transparent colour 4 and the image length
        // 4, or 41 with the one-byte transparency flag... the flag brings version 13 to 42, while
        // version 12 has 37 without the colour's flag byte and stores no colour.
        auto head = Take(m_v >= 13 ? 42 : 37);
        if (head.empty()) return EntryResult::Dropped;
        ByteReader r(head);
        auto bmp = new TBitmapData;
        rec.Data = TRef<TObjectData>(bmp);
        for (auto& p : bmp->Corners) {
            p.X = r.F32();
            p.Y = r.F32();
        }
        bmp->Format = r.U8();
        if (m_v >= 13) {
            bmp->Transparent = r.U8();
            bmp->TransparentColor = r.I32();
        } else {
            bmp->TransparentColor = 0xFFFFFF;
        }
        int32_t n = r.I32();
        if (n < 0) return EntryResult::Dropped;
        auto image = Take(static_cast<size_t>(n));
        // Compared by size rather than by emptiness, so an image of zero bytes is accepted while a
        // short read or an exhausted budget drops the entry.
        if (image.size() != static_cast<size_t>(n)) return EntryResult::Dropped;
        bmp->Image.assign(image.begin(), image.end());
        return EntryResult::Ok;
    }

    // Text and note blocks of versions 8..14: Count bytes, kept as stored.
    EntryResult ReadBlock(TMpxMapObjectMem& rec, size_t head) {
        // Rejecting counts below the head size also removes negative ones before the cast to
        // size_t, where they would turn into huge requests.
        if (rec.Count < static_cast<int32_t>(head)) return EntryResult::Dropped;
        auto bytes = Take(static_cast<size_t>(rec.Count));
        if (bytes.empty()) return EntryResult::Dropped;
        if (BlockTextLength(bytes, head) < 0) return EntryResult::Dropped;
        auto block = m_pool.NewBlock(bytes);
        rec.Data = TRef<TObjectData>(block);
        if (rec.Kind == cText && m_v <= 12) {
            // The size was an integer before version 13.
            int32_t size;
            std::memcpy(&size, block->Bytes.data() + 13, 4);
            float f = static_cast<float>(size);
            // The converted value takes the same four bytes, so the block's length, and with it
            // Count, stays as it was. A stored integer 12 becomes the float 12.0.
            std::memcpy(block->Bytes.data() + 13, &f, 4);
        }
        return EntryResult::Ok;
    }

    EntryResult ReadOldText(TMpxMapObjectMem& rec) {
        // A negative count is treated as no data at all, so the object is kept and nothing is
        // skipped.
        if (m_v <= 3) return SkipWithoutText(rec, static_cast<size_t>(std::max(rec.Count, 0)));
        // Position 8, angle 4, font 1, size 4 and a text field of 1 + 70 bytes add up to 88.
        auto bytes = Take(88);
        if (bytes.empty()) return EntryResult::Dropped;
        ByteReader r(bytes);
        TMpxMapText t;
        t.X = r.F32();
        t.Y = r.F32();
        t.Angle = r.I32();
        // Whole degrees in version 5: the same turn in tenths, whatever the
        // number of whole turns (which could overflow tenths).
        if (m_v == 5) t.Angle = t.Angle % 360 * 10;
        t.Font = r.U8();
        t.Size = static_cast<float>(r.I32());
        t.Text = r.ShortString(70);
        StoreBlock(rec, EncodeText(t));
        return EntryResult::Ok;
    }

    EntryResult ReadOldNote(TMpxMapObjectMem& rec) {
        if (m_v <= 4) return SkipWithoutText(rec, 272);
        // Position 8, two names of 1 + 30 bytes each, 4 skipped bytes and a text field of 1 + 255
        // bytes add up to 330.
        auto bytes = Take(330);
        if (bytes.empty()) return EntryResult::Dropped;
        ByteReader r(bytes);
        TMpxMapZametka z;
        z.X = r.F32();
        z.Y = r.F32();
        z.NameLib = r.ShortString(30);
        z.NamePic = r.ShortString(30);
        r.Skip(4);
        z.Text = r.ShortString(255);
        StoreBlock(rec, EncodeZametka(z));
        return EntryResult::Ok;
    }

    // The oldest text and note blocks are not documented: such objects keep
    // their place (the stored first bounds corner) without their text.
    EntryResult SkipWithoutText(TMpxMapObjectMem& rec, size_t size) {
        if (size > 0 && Take(size).empty()) return EntryResult::Dropped;
        const TMapPoint anchor = m_firstCorner;
        if (rec.Kind == cText) {
            TMpxMapText t;
            t.X = anchor.X;
            t.Y = anchor.Y;
            StoreBlock(rec, EncodeText(t));
        } else {
            TMpxMapZametka z;
            z.X = anchor.X;
            z.Y = anchor.Y;
            StoreBlock(rec, EncodeZametka(z));
        }
        return EntryResult::Ok;
    }

    void StoreBlock(TMpxMapObjectMem& rec, const std::vector<uint8_t>& bytes) {
        // Count becomes the size of the newly encoded block, replacing the count of the old
        // layout, so that it agrees with the data the record now holds.
        rec.Count = static_cast<int32_t>(bytes.size());
        rec.Data = TRef<TObjectData>(m_pool.NewBlock(bytes));
    }

    EntryResult ReadPoints(TMpxMapObjectMem& rec) {
        if (rec.Count < 0) return EntryResult::Dropped;
        size_t n = static_cast<size_t>(rec.Count);
        auto bytes = Take(n * sizeof(TMapPoint));
        // An object with zero points is valid and yields an empty span, so only a size mismatch
        // means failure.
        if (bytes.size() != n * sizeof(TMapPoint)) return EntryResult::Dropped;
        if (rec.Kind == cEllipse && n == 2 && m_v <= 11) {
            // Older streams keep an ellipse as two opposite corners of its box.
            TMapPoint a, b;
            std::memcpy(&a, bytes.data(), 8);
            std::memcpy(&b, bytes.data() + 8, 8);
            auto data = m_pool.NewPoints(4);
            rec.Data = TRef<TObjectData>(data);
            // The corners go round the box: a = (1, 2) and b = (5, 8) give (1, 2), (5, 2), (5, 8),
            // (1, 8). Count is raised to 4 to match.
            const TMapPoint corners[4] = {a, {b.X, a.Y}, b, {a.X, b.Y}};
            std::copy_n(corners, 4, data->Points.data());
            rec.Count = 4;
        } else {
            auto data = m_pool.NewPoints(n);
            rec.Data = TRef<TObjectData>(data);
            if (n > 0) std::memcpy(data->Points.data(), bytes.data(), bytes.size());
        }
        return EntryResult::Ok;
    }

    // The next n bytes, or an empty span. What the entry keeps of them is
    // paid for; a count beyond the stream stays a short read, as damage.
    std::span<const uint8_t> Take(size_t n, bool shortIsDamage = true) {
        // Only bytes really delivered are charged. A damaged count that asks for more than the
        // stream holds is therefore reported as a short read and does not use up the budget.
        auto bytes = m_src.Take(n);
        if (shortIsDamage && bytes.size() != n) m_shortRead = true;
        if (!Spend(bytes.size())) return {};
        return bytes;
    }

    bool Spend(uint64_t bytes) {
        // m_used never exceeds m_budget, so the subtraction cannot wrap, whereas adding bytes to
        // m_used first could overflow. Once a request is refused, every later one is refused too,
        // even a smaller one that would fit.
        if (m_overBudget || bytes > m_budget - m_used) {
            m_overBudget = true;
            return false;
        }
        m_used += bytes;
        return true;
    }

public:
    // Counts children dropped inside groups at any depth; LoadMap adds it to its own count of
    // dropped top-level entries.
    int32_t m_droppedChildren = 0;

private:
    ByteSource& m_src;
    int32_t m_v;
    TDataPool& m_pool;
    const uint64_t m_budget;
    uint64_t m_used = 0;
    bool m_shortRead = false;
    bool m_overBudget = false;
    TMapPoint m_firstCorner;  // of the entry being read, in streams that store bounds
};

void ParseHeader(ByteReader r, int32_t v, TMapHeader& h) {
    auto sig = r.Bytes(41);
    std::copy(sig.begin(), sig.end(), h.Signature.begin());
    h.Version = r.I32();
    h.NameMap = r.ShortString(255);
    h.CreatedBy = r.ShortString(255);
    // The reads must follow the stored order exactly, since the fields have no tags.
    // WriteMapStream writes this newer layout.
    if (v >= 10) {
        auto reserved = r.Bytes(5);
        std::copy(reserved.begin(), reserved.end(), h.Reserved.begin());
        h.Mashtab = r.I32();
        h.CreationDate = r.F64();
        h.ObjectCount = r.I32();
        h.NextID = r.I32();
        h.Scale = r.F64();
        h.XWind = r.F32();
        h.YWind = r.F32();
        h.StreetCount = r.I32();
        h.NextStreetCode = r.I32();
        h.TownCount = r.I32();
        h.NextTownCode = r.I32();
        h.ReservedTail = r.U8();
        return;
    }
    auto reserved = r.Bytes(5);
    std::copy(reserved.begin(), reserved.end(), h.Reserved.begin());
    h.Mashtab = r.I32();
    h.CreationDate = r.F64();
    h.ObjectCount = r.I32();
    h.NextID = r.I32();
    r.Skip(4);
    h.XWind = r.F32();
    h.YWind = r.F32();
    h.StreetCount = r.I32();
    h.NextStreetCode = r.I32();
    if (v == 9) {
        h.TownCount = r.I32();
        h.NextTownCode = r.I32();
    }
    // Versions before 10 do not provide a scale here, so a fixed one is set; EndLoad may hand it
    // to the view.
    h.Scale = 100;
}

// The oldest streams store no centre: every record takes the new-object one.
void SetCentresAsNew(TMpxMapObjectMem& rec) {
    TMapPoint c = CentreAsNew(rec);
    rec.CenterX = c.X;
    rec.CenterY = c.Y;
    // LoadMap calls this for top-level records only, so the children of groups have to be reached
    // from here.
    if (auto group = rec.GroupData())
        for (auto& child : group->Children) SetCentresAsNew(child);
}

}  // namespace

// ---------------------------------------------------------------- loading

TDataMap::TLoadState TDataMap::BeginLoad() {
    if (m_undo) m_undo->Clear();
    // The lock and the index state are saved before either is changed, and EndLoad needs them to
    // put things back. Each BeginLoad must therefore be followed by one EndLoad with the same
    // state.
    TLoadState state{Options.mpLocked, m_index && m_index->IsActive()};
    Options.mpLocked = false;
    // Runs with the map unlocked but before anything is cleared, so the handler still finds the
    // previous objects.
    if (OnBeforeLoad) OnBeforeLoad();
    ClearMap();
    if (m_index) m_index->Clear();
    // With the index off while objects arrive, it is built once in EndLoad rather than kept up to
    // date object by object.
    if (state.IndexWasActive) m_index->SetActive(false);
    m_streets.Clear();
    m_towns.Clear();
    m_minX = m_minY = m_maxX = m_maxY = 0;
    m_header = TMapHeader{};
    return state;
}

void TDataMap::EndLoad(const TLoadState& state) {
    if (state.IndexWasActive) m_index->SetActive(true);
    SelectedObject = false;
    if (m_view) {
        if (Options.mpAllMapAfterLoad)
            m_view->FitRect(m_minX, m_minY, m_maxX, m_maxY);
        else
            m_view->LoadWindow(m_header);
    }
    NotifyChanged();
    if (OnAfterLoad) OnAfterLoad();
    Propagate();
    ForEachRedrawListener([this](TMapRedrawHooks& l) { l.MashtabChanged(m_header.Mashtab); });
    Options.mpLocked = state.Locked;
}

TLoadedMap ReadMap(ByteSource& stream, const TReadOptions& options) {
    // A map of the reader's own, with no hooks: it parses, then hands out
    // what it read. The objects' data keeps its chunks alive after it goes.
    TDataMap reader;
    reader.SetTextMeasurer(options.Measurer);
    reader.OnProgress = options.OnProgress;
    TLoadedMap loaded;
    loaded.Report = reader.ParseStream(stream, options.Check, options.MemoryBudget > 0 ? options.MemoryBudget : MachineLoadMemory());
    loaded.Objects = std::move(reader.m_ownList);
    reader.m_ownList.clear();
    loaded.Streets = std::move(reader.m_streets);
    loaded.Towns = std::move(reader.m_towns);
    loaded.Header = reader.m_header;
    loaded.MinX = reader.m_minX;
    loaded.MinY = reader.m_minY;
    loaded.MaxX = reader.m_maxX;
    loaded.MaxY = reader.m_maxY;
    return loaded;
}

TLoadReport TDataMap::Adopt(TLoadedMap&& loaded) {
    const TLoadState state = BeginLoad();
    *m_list = std::move(loaded.Objects);
    m_streets = std::move(loaded.Streets);
    m_towns = std::move(loaded.Towns);
    m_header = loaded.Header;
    m_minX = loaded.MinX;
    m_minY = loaded.MinY;
    m_maxX = loaded.MaxX;
    m_maxY = loaded.MaxY;
    EndLoad(state);
    return std::move(loaded.Report);
}

uint64_t InflateLimit(uint64_t blobSize) {
    if (blobSize > UINT64_MAX / kMaxInflateRatio) return UINT64_MAX;
    return std::max(blobSize * kMaxInflateRatio, kMinInflateLimit);
}

uint64_t MachineLoadMemory() {
    // What the kernel says a new allocation can have without swapping.
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, meminfo)) found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(meminfo);
        if (found) return static_cast<uint64_t>(kib) * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return UINT64_MAX;  // nothing known: the allocator has the last word
}

TLoadReport TDataMap::LoadMap(ByteSource& stream, bool check) { return LoadMap(stream, check, MachineLoadMemory()); }

TLoadReport TDataMap::LoadMap(ByteSource& stream, bool check, uint64_t memoryBudget) {
    return Adopt(ReadMap(stream, {check, memoryBudget, m_measurer, OnProgress}));
}

TLoadReport TDataMap::ParseStream(ByteSource& stream, bool check, uint64_t memoryBudget) {
    TLoadReport report;
    const TLoadState state = BeginLoad();
    int32_t loaded = 0;
    int32_t progressTotal = 0;  // the declared object count

    // The map's extents, gathered as objects arrive: a second pass over a
    // list far larger than the caches would read it all again.
    bool anyKept = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto finish = [&]() {
        if (OnProgress)
            OnProgress(progressTotal > 0 ? static_cast<int32_t>(std::lround(loaded * 100.0 / progressTotal)) : 100);
        if (check) RunCheckPass(report.CheckDropped);
        if (anyKept && report.CheckDropped.empty() && ObjectCount() > 0) {
            m_minX = minX;
            m_minY = minY;
            m_maxX = maxX;
            m_maxY = maxY;
        } else {
            RecalcExtents();
        }
        EndLoad(state);
        return report;
    };

    // The version follows the 41-byte signature; anything else depends on it.
    constexpr size_t kSignatureSize = 41, kVersionEnd = kSignatureSize + 4;
    std::vector<uint8_t> header;
    auto start = stream.Take(kVersionEnd);
    if (start.empty()) {
        report.Ok = false;
        report.Failure = TLoadFailure::Damaged;
        report.Error = "the map stream is too short to hold a header";
        return finish();
    }
    header.assign(start.begin(), start.end());
    ByteReader versionReader(header);
    versionReader.Skip(kSignatureSize);
    const int32_t version = versionReader.I32();
    // Junk is no map: random bytes, zeros and 0xFF have no version this
    // program reads, and neither has anything else that is not a map.
    if (version < 1 || version > kCurrentStreamVersion) {
        report.Ok = false;
        report.Failure = TLoadFailure::Damaged;
        report.Error = "not a map stream: its version is " + std::to_string(version) + ", not 1 to " +
                       std::to_string(kCurrentStreamVersion);
        return finish();
    }
    auto rest = stream.Take(HeaderSize(version) - kVersionEnd);
    if (rest.empty()) {
        report.Ok = false;
        report.Failure = TLoadFailure::Damaged;
        report.Error = "the map stream ends inside its header";
        return finish();
    }
    header.insert(header.end(), rest.begin(), rest.end());
    TMapHeader read = m_header;
    ParseHeader(ByteReader(header), version, read);
    // (A dictionary count below zero is read as none: the objects still are.)
    if (read.ObjectCount < 0) {
        report.Ok = false;
        report.Failure = TLoadFailure::Damaged;
        report.Error = "not a map stream: its header counts " + std::to_string(read.ObjectCount) + " objects";
        return finish();
    }
    m_header = read;

    int32_t declared = m_header.ObjectCount;
    // The list is sized once for the declared count, with room for a few
    // objects drawn after loading. Every entry takes at least its fixed part,
    // so a count the remaining bytes cannot hold is damage: then the list is
    // sized only for what those bytes could hold, and grows as objects arrive.
    // Never beyond what the memory budget lets the load keep.
    const uint64_t possible = std::min(stream.RemainingHint() / FixedSize(version), memoryBudget / sizeof(TMpxMapObjectMem));
    m_list->reserve(static_cast<size_t>(std::min<uint64_t>(std::max(declared, 0), possible)) + 100);

    if (declared <= 0) {
        m_header.ObjectCount = 0;
        return finish();
    }

    for (auto [dict, count] : {std::pair{&m_streets, m_header.StreetCount}, std::pair{&m_towns, m_header.TownCount}}) {
        for (int32_t k = 0; k < count; ++k) {
            auto rec = stream.Take(kDictionaryRecord);
            if (rec.empty()) {
                report.Truncated = true;
                break;
            }
            ByteReader r(rec);
            int16_t code = r.I16();
            dict->Add(r.ShortString(40), code);
        }
        if (report.Truncated) break;
    }

    StreamParser parser(stream, version, m_pool, memoryBudget);
    for (int32_t i = 0; i < declared && !report.Truncated; ++i) {
        // Read in place: the list holds the object from the start, and lets it go if it is not kept.
        TMpxMapObjectMem& rec = m_list->emplace_back();
        switch (parser.ReadEntry(rec, 0)) {
            case EntryResult::Ok:
                RecalcBounds(rec);
                if (version <= 3) SetCentresAsNew(rec);
                // As RecalcExtents does.
                if (!anyKept) {
                    minX = maxX = rec.Box.MinX;
                    minY = maxY = rec.Box.MinY;
                    anyKept = true;
                }
                minX = std::min(minX, rec.Box.MinX);
                minY = std::min(minY, rec.Box.MinY);
                maxX = std::max(maxX, rec.Box.MaxX);
                maxY = std::max(maxY, rec.Box.MaxY);
                break;
            case EntryResult::Dropped:
                m_list->pop_back();
                ++report.DroppedEntries;
                break;
            case EntryResult::Ended:
                m_list->pop_back();
                report.Truncated = true;
                continue;
        }
        ++loaded;
        if (loaded % 100 == 0 && OnProgress)
            OnProgress(static_cast<int32_t>(std::lround(loaded * 100.0 / declared)));
    }
    if (parser.OverBudget()) {
        // Half a map would mislead: it is refused whole.
        ClearMap();
        m_streets.Clear();
        m_towns.Clear();
        m_header.ObjectCount = 0;
        // What the whole map would take, at the cost per object seen so far.
        const uint64_t seen = static_cast<uint64_t>(std::max(loaded, 1));
        const uint64_t needed = std::max(memoryBudget + 1, parser.Used() / seen * static_cast<uint64_t>(declared));
        report = TLoadReport{};
        report.Ok = false;
        report.Failure = TLoadFailure::TooLarge;
        report.NeededBytes = needed;
        report.Error = "the map is too large for this machine: it needs " + std::to_string((needed + (1 << 20) - 1) >> 20) +
                       " MB, " + std::to_string(memoryBudget >> 20) + " MB are free";
        return finish();
    }
    report.DroppedEntries += parser.m_droppedChildren;
    report.Truncated = report.Truncated || parser.ShortRead();
    m_header.ObjectCount = ObjectCount();
    progressTotal = declared;
    return finish();
}

// ---------------------------------------------------------------- check pass

namespace {

// What drawing an object would trip over: data that does not match its kind.
bool ObjectIsSound(const TMpxMapObjectMem& rec) {
    auto finite = [](const TMapPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); };
    if (IsPointKind(rec.Kind)) {
        auto pts = rec.Points();
        // An object with Count 0 and no points passes; a mismatch between Count and the stored
        // points, or a single infinite or NaN coordinate, does not.
        return rec.Count >= 0 && pts.size() == static_cast<size_t>(rec.Count) && std::all_of(pts.begin(), pts.end(), finite);
    }
    switch (rec.Kind) {
        case cText:
        case cZametka: {
            auto block = rec.BlockData();
            size_t head = rec.Kind == cText ? kTextBlockHead : kNoteBlockHead;
            if (!block || BlockTextLength(block->Bytes, head) < 0) return false;
            TMapPoint anchor;
            std::memcpy(&anchor, block->Bytes.data(), 8);
            return finite(anchor);
        }
        case cBitmap: {
            auto bmp = rec.BitmapData();
            // A bitmap without picture data fails, which includes those ReadBitmap accepts from
            // versions up to 11, where no picture block is stored.
            return bmp && std::all_of(bmp->Corners.begin(), bmp->Corners.end(), finite);
        }
        case cGroup: {
            auto children = rec.Children();
            // Recurses through nested groups, and one unsound child at any level condemns the
            // whole top-level group.
            return children && std::all_of(children->begin(), children->end(), ObjectIsSound);
        }
        default:
            return true;
    }
}

// Stored names are in code page 1251; the log receives them as UTF-8.
std::string Quoted(const std::string& cp1251Text) { return "\"" + cp1251::ToUtf8(cp1251Text) + "\""; }

}  // namespace

void TDataMap::RunCheckPass(std::vector<TCheckDrop>& dropped) {
    for (int32_t i = 0; i < ObjectCount();) {
        const TMpxMapObjectMem& rec = Object(i);
        TCheckDrop drop;
        if (ObjectIsSound(rec)) {
            ++i;
            continue;
        }
        drop.Why = TCheckDrop::Reason::DamagedData;
        // The position is the one at the moment of removal, after earlier deletions: if the
        // objects at 3 and 4 are both damaged, both are reported with position 3.
        drop.Position = i;
        // The record and its decoded address are copied before DeleteObject, since rec refers into
        // the list that the deletion changes.
        drop.Object = rec;
        drop.Address = DecodeAddress(rec);
        dropped.push_back(std::move(drop));
        DeleteObject(i, false);  // the next object moves into position i
    }
}

std::string CheckLogText(const std::vector<TCheckDrop>& dropped, std::time_t when) {
    std::ostringstream log;
    std::tm local{};
    localtime_r(&when, &local);
    // Kinds without a name are logged under the last name seen.
    std::string lastKindName;
    for (const TCheckDrop& drop : dropped) {
        const TMpxMapObjectMem& rec = drop.Object;
        log << "ДАТА КОРРЕКЦИИ:" << std::put_time(&local, "%d.%m.%Y") << ' ' << std::put_time(&local, "%H:%M:%S") << '\n';
        log << "========================\n";
        log << "порядковый # объекта:" << drop.Position << '\n';
        log << "ID объекта:" << rec.ID << '\n';
        log << "Размер информации о форме объекта:" << rec.Count << '\n';
        log << "Наличие адреса:" << (rec.HasAddress ? "TRUE" : "FALSE") << '\n';
        if (rec.HasAddress) {
            const TAdres& a = drop.Address;
            log << "Town=" << Quoted(a.Town) << " Street=" << Quoted(a.Street) << " House=" << Quoted(a.House) << '\n';
            log << "Street1=" << Quoted(a.Street1) << " House1=" << Quoted(a.House1) << '\n';
        }
        // The name is remembered across entries, so it stays empty until the first object of a
        // named kind has been logged.
        if (rec.Kind < kKindCount) lastKindName = std::string(KindName(rec.Kind));
        log << "Тип объекта:" << lastKindName << '\n';
        if (IsPointKind(rec.Kind)) {
            log << "-> Координаты объекта <-\n";
            for (const auto& p : rec.Points())
                log << "X=" << std::fixed << std::setprecision(12) << p.X << " Y=" << p.Y << '\n';
        }
        log << "------------------------------\n\n\n";
    }
    return log.str();
}

// ---------------------------------------------------------------- writing

namespace {

// `depth`: the groups the entry is inside.
void WriteEntry(ByteWriter& w, const TMpxMapObjectMem& rec, int depth) {
    // What the reader would drop is never written: editing refuses to nest
    // deeper, so only a program's own fault gets here.
    if (rec.Kind == cGroup && depth + 1 > kMaxGroupLevels)
        throw std::length_error("groups nest deeper than " + std::to_string(kMaxGroupLevels) + " levels");
    const TRareValues rare = rec.Rare();
    w.I32(rec.ID);
    w.I32(rare.Reserved);
    w.U8(rare.ReservedByte);
    w.F32(rec.CenterX);
    w.F32(rec.CenterY);
    w.I32(rec.Layer);
    w.I32(rec.Category);
    w.U8(rec.Locked);
    w.U8(rec.Kind);
    const size_t countAt = w.Size();
    w.I32(rec.Count);
    w.U8(rec.Alpha);
    w.I32(rec.Pen.Color);
    w.U8(rec.Pen.Style);
    w.F32(rec.Pen.Width);
    w.I32(rec.Pen.Flags);
    w.I32(rec.Brush.Color);
    w.U8(rec.Brush.Style);
    w.U8(rec.HasAddress ? 1 : 0);
    w.U8(rec.HasExtra && rec.Extra() ? 1 : 0);
    w.F32(rare.Height);
    if (rec.HasAddress) {
        const TStoredAddress& a = rec.Address();
        w.I16(a.Town);
        w.I16(a.Street);
        w.Bytes(a.House.Bytes);
        w.I16(a.Street1);
        w.Bytes(a.House1.Bytes);
    }
    if (rec.HasExtra && rec.Extra()) w.Bytes(rec.Extra()->Bytes);

    // The stored count always matches the data written after it.
    auto patchCount = [&](int32_t count) { std::memcpy(w.Data().data() + countAt, &count, 4); };
    if (IsPointKind(rec.Kind)) {
        auto pts = rec.Points();
        patchCount(static_cast<int32_t>(pts.size()));
        for (const auto& p : pts) {
            w.F32(p.X);
            w.F32(p.Y);
        }
    } else if (rec.Kind == cText || rec.Kind == cZametka) {
        auto block = rec.BlockData();
        std::vector<uint8_t> empty = rec.Kind == cText ? EncodeText({}) : EncodeZametka({});
        std::span<const uint8_t> bytes = block ? std::span<const uint8_t>(block->Bytes) : std::span<const uint8_t>(empty);
        patchCount(static_cast<int32_t>(bytes.size()));
        w.Bytes(bytes);
    } else if (rec.Kind == cBitmap) {
        TBitmapData none;
        const TBitmapData& bmp = rec.BitmapData() ? *rec.BitmapData() : none;
        patchCount(42);
        for (const auto& p : bmp.Corners) {
            w.F32(p.X);
            w.F32(p.Y);
        }
        w.U8(bmp.Format);
        w.U8(bmp.Transparent);
        w.I32(bmp.TransparentColor);
        w.I32(static_cast<int32_t>(bmp.Image.size()));
        w.Bytes(bmp.Image);
    } else if (rec.Kind == cGroup) {
        auto children = rec.Children();
        patchCount(children ? static_cast<int32_t>(children->size()) : 0);
        if (children)
            for (const auto& child : *children) WriteEntry(w, child, depth + 1);
    }
}



// At least the bytes WriteEntry writes for an object, so that a whole map's
// stream is placed once instead of growing (and copying) as it is written.
size_t EntryBytesAtMost(const TMpxMapObjectMem& rec) {
    size_t bytes = 56 + 32 + kExtraBlock;
    if (IsPointKind(rec.Kind)) bytes += rec.Points().size() * 8;
    else if (rec.Kind == cText || rec.Kind == cZametka) bytes += rec.BlockData() ? rec.BlockData()->Bytes.size() : 256;
    else if (rec.Kind == cBitmap) bytes += 64 + (rec.BitmapData() ? rec.BitmapData()->Image.size() : 0);
    else if (rec.Kind == cGroup && rec.Children())
        for (const auto& child : *rec.Children()) bytes += EntryBytesAtMost(child);
    return bytes;
}

}  // namespace

namespace {

// The header and the street and town dictionaries.
void WriteHead(ByteWriter& w, const TDataMap& map) {
    const TMapHeader& h = map.Header();
    w.Bytes(h.Signature);
    w.I32(kCurrentStreamVersion);
    w.ShortString(h.NameMap, 255);
    w.ShortString(h.CreatedBy, 255);
    w.Bytes(h.Reserved);
    w.I32(h.Mashtab);
    w.F64(h.CreationDate);
    w.I32(map.ObjectCount());
    w.I32(h.NextID);
    w.F64(h.Scale);
    w.F32(h.XWind);
    w.F32(h.YWind);
    w.I32(static_cast<int32_t>(map.Streets().Size()));
    w.I32(h.NextStreetCode);
    w.I32(static_cast<int32_t>(map.Towns().Size()));
    w.I32(h.NextTownCode);
    w.U8(h.ReservedTail);
    for (const auto* dict : {&map.Streets(), &map.Towns()}) {
        for (const auto& [key, entry] : dict->All()) {
            w.I16(entry.Code);
            w.ShortString(entry.Name, 40);
        }
    }
}

}  // namespace

std::vector<uint8_t> WriteMapStream(const TDataMap& map) {
    ByteWriter w;
    size_t total = 1024 + (map.Streets().Size() + map.Towns().Size()) * kDictionaryRecord;
    for (const auto& rec : map.Objects()) total += EntryBytesAtMost(rec);
    w.Data().reserve(total);
    WriteHead(w, map);
    for (const auto& rec : map.Objects()) WriteEntry(w, rec, 0);
    return std::move(w.Data());
}

void WriteMapStream(const TDataMap& map, const std::function<void(std::span<const uint8_t>)>& put) {
    constexpr size_t kPiece = 1u << 20;
    ByteWriter w;
    w.Data().reserve(2 * kPiece);
    WriteHead(w, map);
    for (const auto& rec : map.Objects()) {
        WriteEntry(w, rec, 0);
        if (w.Size() >= kPiece) {
            put(w.Data());
            w.Data().clear();
        }
    }
    if (w.Size() > 0) put(w.Data());
}

}  // namespace urbis
