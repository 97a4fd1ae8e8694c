/*
 * Makes, copies, measures and frees what a map object's record refers to: its kind data, its rare
 * parts and its packed text and note blocks. A TDataPool places small records one after another in
 * chunks and gives large kind data a heap record; the slot kept in a record tells Destroy which
 * way to free it. Destroy runs when the last TRef goes, and a chunk is freed once it is closed and
 * its last record is gone. Clone, DeepCopy and the object's setters make heap records, not pooled
 * ones. Bounds follow from the same data: RefreshBox reads points, corners or a block's anchor,
 * and TextCorners turns a text's box.
 */
#include "map/model/map_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "map/model/byte_reader.h"

namespace urbis {

std::string_view KindName(uint8_t kind) {
    // Indexed by the kind's value, so the order must stay that of TObjectKind.
    static constexpr std::string_view kNames[kKindCount] = {
        "cPolygon", "cLine", "cPixel", "cText", "cBitmap",
        "cBezier", "cEllipse", "cZametka", "cGroup", "cBezierFill"};
    return kind < kKindCount ? kNames[kind] : std::string_view{};
}

bool IsPointKind(uint8_t kind) {
    switch (kind) {
        case cPolygon: case cLine: case cPixel: case cBezier: case cEllipse: case cBezierFill:
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- data pool

// A chunk's header; its storage follows it in the same allocation.
struct TPoolChunk {
    size_t Used = 0;
    uint32_t Live = 0;  // records placed here and not yet destroyed
    bool Open = true;   // the pool still places records here

    // The header takes the first 16 bytes, so storage keeps the allocation's alignment.
    static constexpr size_t kHeader = 16;
    uint8_t* Storage() { return reinterpret_cast<uint8_t*>(this) + kHeader; }

    static TPoolChunk* Create() {
        void* at = ::operator new(kHeader + TDataPool::kChunkSize);
        return new (at) TPoolChunk;
    }
    // Called after either change that can finish a chunk: GiveBack lowers Live, Reset clears Open.
    // Both tests are needed, as an open chunk without live records is still the pool's m_chunk,
    // and a closed one may hold records in use.
    static void FreeIfDone(TPoolChunk* chunk) {
        if (chunk->Live == 0 && !chunk->Open) {
            chunk->~TPoolChunk();
            ::operator delete(chunk);
        }
    }
};

static_assert(sizeof(TPoolChunk) <= TPoolChunk::kHeader);
// Records are placed at multiples of 8 bytes, and every place has a 16-bit slot.
static_assert(alignof(TPointData) <= 8 && alignof(TBlockData) <= 8 && alignof(TMapPoint) <= 8);
static_assert(TDataPool::kChunkSize / 8 < UINT16_MAX);
// The per-object cost of pooled kind data: count, type and slot, then the array.
// A block keeps a text's measured extent besides.
static_assert(sizeof(TPointData) == 24 && sizeof(TBlockData) == 32);
// An extra block's destructor is never run, neither by ~TRareParts nor by Destroy, so it must stay
// trivial.
static_assert(alignof(TRareParts) <= 8 && sizeof(TRareParts) == 24 && std::is_trivially_destructible_v<TExtraBlock>);
// The record the list holds once per object (see TMpxMapObjectMem), moved, not copied, when the list grows.
static_assert(sizeof(TMpxMapObjectMem) == 80 && std::is_nothrow_move_constructible_v<TMpxMapObjectMem>);

namespace {

// Keeps Used a multiple of 8, without which a slot could not name a place: 77 bytes take 80, and
// 80 stay 80.
constexpr size_t RoundUp(size_t n) { return (n + 7) / 8 * 8; }

// Pooled points and text blocks keep their values in place (see TPooledArray):
// from the array's pointer, the last 8 bytes of the record, on.
// The arrays are the records' last members, after 8 bytes of count, type and
// slot (and a block's 8 bytes of text extent).
constexpr size_t kPointsAt = 8 + TPooledArray<TMapPoint>::kInPlaceOffset;
constexpr size_t kBytesAt = 16 + TPooledArray<uint8_t>::kInPlaceOffset;
static_assert(sizeof(TPointData) == kPointsAt + sizeof(void*) && sizeof(TBlockData) == kBytesAt + sizeof(void*));

}  // namespace

// Takes room from the current chunk, or closes that chunk and starts another when the rest is too
// small. The slot is the place in 8-byte steps plus one: the first record gets 1, one at byte 40
// gets 6. A fresh chunk is not tested again for room, so callers must pass a size that is rounded
// to 8 and fits a chunk.
void* TDataPool::Place(size_t bytes, uint16_t& slot) {
    if (!m_chunk || TDataPool::kChunkSize - m_chunk->Used < bytes) {
        Reset();
        m_chunk = TPoolChunk::Create();
    }
    void* at = m_chunk->Storage() + m_chunk->Used;
    slot = static_cast<uint16_t>(m_chunk->Used / 8 + 1);
    m_chunk->Used += bytes;
    ++m_chunk->Live;
    return at;
}

// Undoes Place's arithmetic: slot 6 is byte 40 of the storage, so the chunk's header starts 40 +
// 16 = 56 bytes before the record. The caller must have run the record's destructor already, and
// must not touch the record afterwards, as the chunk may be gone. The place is not used again,
// since Used never goes down.
void TDataPool::GiveBack(void* record, uint16_t slot) {
    auto chunk = reinterpret_cast<TPoolChunk*>(static_cast<uint8_t*>(record) - size_t{slot - 1u} * 8 - TPoolChunk::kHeader);
    --chunk->Live;
    TPoolChunk::FreeIfDone(chunk);
}

void TDataPool::Reset() {
    if (!m_chunk) return;
    // Must come before FreeIfDone, which keeps an open chunk: one without live records would then
    // stay allocated with nobody left to free it. A chunk with live records is freed by the last
    // GiveBack instead.
    m_chunk->Open = false;
    TPoolChunk::FreeIfDone(m_chunk);
    m_chunk = nullptr;
}

TPointData* TDataPool::NewPoints(size_t n) {
    // Up to 4096 points (32768 bytes) go into a chunk; 4097 get a heap record, whose slot stays 0.
    if (n * sizeof(TMapPoint) > kLargest) {
        auto data = new TPointData;
        data->Points.resize(n);
        return data;
    }
    uint16_t slot;
    // The values start on the array's pointer field, 16 bytes into the record: 3 points need 16 +
    // 24 = 40 bytes, while 1 point or none takes the record's own 24.
    void* at = Place(RoundUp(std::max(sizeof(TPointData), kPointsAt + n * sizeof(TMapPoint))), slot);
    auto data = new (at) TPointData;
    data->m_slot = slot;
    // Comes after the record's constructor, which writes a null pointer where the first value will
    // lie. With the capacity still 0, data() now points in place, and the values can be
    // constructed there.
    data->Points.TakeInPlace(n);
    std::uninitialized_value_construct_n(data->Points.data(), n);
    return data;
}

TBlockData* TDataPool::NewBlock(std::span<const uint8_t> bytes) {
    if (bytes.size() > kLargest) {
        auto block = new TBlockData;
        block->Bytes.assign(bytes.data(), bytes.data() + bytes.size());
        return block;
    }
    uint16_t slot;
    void* at = Place(RoundUp(std::max(sizeof(TBlockData), kBytesAt + bytes.size())), slot);
    auto block = new (at) TBlockData;
    block->m_slot = slot;
    block->Bytes.TakeInPlace(bytes.size());
    // An empty span may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (!bytes.empty()) std::memcpy(block->Bytes.data(), bytes.data(), bytes.size());
    return block;
}

TRareParts* TDataPool::NewParts(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values) {
    if (TRareParts::NothingToKeep(address, extra, values)) return nullptr;
    uint16_t slot;
    // Needs no test against kLargest: the largest record is 24 + 12 + 12 + 51 = 99 bytes, rounded
    // up to 104.
    void* at = Place(RoundUp(TRareParts::SizeFor(address, extra)), slot);
    auto parts = new (at) TRareParts(address, extra, values);
    parts->m_slot = slot;
    return parts;
}

// ---------------------------------------------------------------- rare parts

namespace {

// The characters of a short string: its length byte, cut to the field.
template <size_t N> size_t ShortLength(const TShortString<N>& s) { return std::min<size_t>(s.Bytes[0], N); }

// n must not exceed N; Address() passes lengths that ShortLength has cut. The bytes after the n
// characters are left as they were.
template <size_t N> void FillShort(TShortString<N>& s, const uint8_t* chars, size_t n) {
    s.Bytes[0] = static_cast<uint8_t>(n);
    std::copy_n(chars, n, s.Bytes.begin() + 1);
}

}  // namespace

// Writes beyond the struct itself, so it may only run in memory of at least SizeFor bytes, as Make
// and TDataPool::NewParts provide.
TRareParts::TRareParts(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values)
    : m_hasExtra(extra != nullptr),
      m_houseLength(static_cast<uint8_t>(ShortLength(address.House))),
      m_town(address.Town),
      m_street(address.Street),
      m_street1(address.Street1),
      m_house1Length(static_cast<uint8_t>(ShortLength(address.House1))),
      m_reservedByte(values.ReservedByte),
      m_reserved(values.Reserved),
      m_height(values.Height) {
    // Address() and Extra() count on this order: House, House1, extra block. With houses of 2 and
    // 0 characters the extra block starts at byte 26; it may start at any byte, being made of
    // bytes alone.
    auto tail = reinterpret_cast<uint8_t*>(this) + sizeof(TRareParts);
    tail = std::copy_n(address.House.Bytes.begin() + 1, m_houseLength, tail);
    tail = std::copy_n(address.House1.Bytes.begin() + 1, m_house1Length, tail);
    if (extra) new (tail) TExtraBlock(*extra);
}

size_t TRareParts::SizeFor(const TStoredAddress& address, const TExtraBlock* extra) {
    return sizeof(TRareParts) + ShortLength(address.House) + ShortLength(address.House1) + (extra ? sizeof(TExtraBlock) : 0);
}

// Bytes behind a house's length do not count here and are not kept by a record either.
bool TRareParts::NothingToKeep(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values) {
    return !extra && values.Blank() && address.Town == -1 && address.Street == -1 && address.Street1 == -1 && ShortLength(address.House) == 0 &&
           ShortLength(address.House1) == 0;
}

TRareParts* TRareParts::Make(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values) {
    if (NothingToKeep(address, extra, values)) return nullptr;
    return new (::operator new(SizeFor(address, extra))) TRareParts(address, extra, values);
}

// Gives back the address as kept, not byte for byte as it came in: a house length byte of 200
// returns as 12, and the bytes after the characters are zero.
TStoredAddress TRareParts::Address() const {
    TStoredAddress a;
    a.Town = m_town;
    a.Street = m_street;
    a.Street1 = m_street1;
    FillShort(a.House, Tail(), m_houseLength);
    FillShort(a.House1, Tail() + m_houseLength, m_house1Length);
    return a;
}

void TRareParts::Destroy() {
    // Read first, because the record's members may not be used once its destructor has run.
    const uint16_t slot = m_slot;
    this->~TRareParts();
    if (slot == 0)
        ::operator delete(this);
    else
        TDataPool::GiveBack(this, slot);
}

// Makes a new record rather than changing the old one, which copies of this object may share.
// Extra() points into the old record; that is alive until the assignment, and Make has copied the
// block by then.
void TMpxMapObjectMem::SetAddress(const TStoredAddress& address) {
    Parts = TRef<TRareParts>(TRareParts::Make(address, Extra(), Rare()));
}

void TMpxMapObjectMem::SetExtra(const TExtraBlock* extra) {
    Parts = TRef<TRareParts>(TRareParts::Make(Address(), extra, Rare()));
}

void TMpxMapObjectMem::SetRare(const TRareValues& values) {
    Parts = TRef<TRareParts>(TRareParts::Make(Address(), Extra(), values));
}

void TMpxMapObjectMem::SetHeight(float height) {
    // Starts from the present values so that the two reserved fields survive a change of height.
    TRareValues values = Rare();
    values.Height = height;
    SetRare(values);
}

// ---------------------------------------------------------------- kind data

namespace {

// The destructor must run for pooled records too: an array that outgrew its place, a picture or a
// list of children has heap storage of its own.
template <class T> void Dispose(T* record, uint16_t slot) {
    if (slot == 0) {
        delete record;
        return;
    }
    record->~T();  // the record's own storage goes; its place stays in the chunk
    TDataPool::GiveBack(record, slot);
}

}  // namespace

// Chooses the type by DataType, as there is no virtual destructor to find it.
void TObjectData::Destroy() {
    switch (DataType) {
        case Type::Points: return Dispose(static_cast<TPointData*>(this), m_slot);
        case Type::Block: return Dispose(static_cast<TBlockData*>(this), m_slot);
        case Type::Bitmap: return Dispose(static_cast<TBitmapData*>(this), m_slot);
        case Type::Group: return Dispose(static_cast<TGroupData*>(this), m_slot);
    }
}

// The copy constructors leave slot and reference count at 0, so the clone of a pooled record is a
// heap record. Nobody refers to it yet: the caller must hand it to a TRef, or it is never freed.
TObjectData* TObjectData::Clone() const {
    switch (DataType) {
        case Type::Points: return new TPointData(static_cast<const TPointData&>(*this));
        case Type::Block: return new TBlockData(static_cast<const TBlockData&>(*this));
        case Type::Bitmap: return new TBitmapData(static_cast<const TBitmapData&>(*this));
        case Type::Group: return new TGroupData(static_cast<const TGroupData&>(*this));
    }
    return nullptr;
}

TGroupData::TGroupData() : TObjectData(Type::Group) {}
TGroupData::~TGroupData() = default;

// Like every copy of kind data, a group's copy owns all it holds: its children are copies too.
TGroupData::TGroupData(const TGroupData& o) : TObjectData(o) {
    Children.reserve(o.Children.size());
    for (const auto& child : o.Children) Children.push_back(DeepCopy(child));
}

// The span looks into the shared data: a change made through it shows in every record that refers
// to the same data, and it goes stale when the array takes new storage.
std::span<TMapPoint> TMpxMapObjectMem::Points() const {
    auto data = PointData();
    if (!data) return {};
    return std::span<TMapPoint>(data->Points);
}

const TMpxMapList* TMpxMapObjectMem::Children() const {
    auto data = GroupData();
    return data ? &data->Children : nullptr;
}

// The first corner is the pivot, so only the other three turn. With x 10, y 20, w 30, h 5 and 900
// tenths they become, but for rounding, (10, -10), (15, -10) and (15, 20).
std::array<TMapPoint, 4> TextCorners(float x, float y, float w, float h, int32_t tenths) {
    std::array<TMapPoint, 4> c = {TMapPoint{x, y}, TMapPoint{x + w, y}, TMapPoint{x + w, y + h}, TMapPoint{x, y + h}};
    const TTurn turn = TurnOfTenths(tenths);
    for (int i = 1; i < 4; ++i) RotatePoint(c[i].X, c[i].Y, turn, x, y);
    return c;
}

TMapBox BoxOf(std::span<const TMapPoint> corners) {
    if (corners.empty()) return {};
    // Starts from a real corner; starting from a zero box would draw the origin into every result.
    TMapBox b{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
    for (const TMapPoint& p : corners) {
        b.MinX = std::min(b.MinX, p.X);
        b.MaxX = std::max(b.MaxX, p.X);
        b.MinY = std::min(b.MinY, p.Y);
        b.MaxY = std::max(b.MaxY, p.Y);
    }
    return b;
}

namespace {

// A text's rotated box, when it has a block to follow from.
bool TextBox(const TMpxMapObjectMem& rec, std::array<TMapPoint, 4>& corners) {
    auto block = rec.Kind == cText ? rec.BlockData() : nullptr;
    if (!block) return false;
    const TTextBlockView t = ViewText(block->Bytes);
    corners = TextCorners(t.X, t.Y, block->TextWidth, block->TextHeight, t.Angle);
    return true;
}

// A pen is drawn half to each side of its line, so width 4 adds 2 on every side.
TMapBox Widened(const TMapBox& b, float penWidth) {
    const float w = penWidth / 2;
    return {b.MinX - w, b.MinY - w, b.MaxX + w, b.MaxY + w};
}

}  // namespace

std::array<TMapPoint, 4> BoundsCorners(const TMpxMapObjectMem& rec) {
    std::array<TMapPoint, 4> c;
    if (TextBox(rec, c)) return c;
    const TMapBox& b = rec.Box;
    return {TMapPoint{b.MinX, b.MinY}, TMapPoint{b.MaxX, b.MinY}, TMapPoint{b.MaxX, b.MaxY}, TMapPoint{b.MinX, b.MaxY}};
}

void RefreshBox(TMpxMapObjectMem& rec) {
    switch (rec.Kind) {
        case cText: {
            std::array<TMapPoint, 4> c;
            // A text's box takes no pen width, unlike those of point kinds and groups.
            if (TextBox(rec, c)) rec.Box = BoxOf(c);
            return;
        }
        case cBitmap:
            if (auto bmp = rec.BitmapData()) rec.Box = BoxOf(bmp->Corners);
            return;
        case cZametka:
            if (auto block = rec.BlockData()) {
                ByteReader r(block->Bytes);
                const float x = r.F32(), y = r.F32();
                // A note's bounds are its anchor alone, a box of no size.
                rec.Box = {x, y, x, y};
            }
            return;
        case cGroup: {
            auto group = rec.GroupData();
            if (!group || group->Children.empty()) return;
            // The members come first, because the union below reads their boxes. Nested groups are
            // refreshed by the same call.
            for (auto& child : group->Children) RefreshBox(child);
            TMapBox b = group->Children.front().Box;
            for (const auto& child : group->Children) {
                b.MinX = std::min(b.MinX, child.Box.MinX);
                b.MinY = std::min(b.MinY, child.Box.MinY);
                b.MaxX = std::max(b.MaxX, child.Box.MaxX);
                b.MaxY = std::max(b.MaxY, child.Box.MaxY);
            }
            // The members' boxes hold their own pen widths already; the group's pen is added on
            // top.
            rec.Box = Widened(b, rec.Pen.Width);
            return;
        }
        default:
            if (IsPointKind(rec.Kind)) {
                auto pts = rec.Points();
                if (!pts.empty()) rec.Box = Widened(BoxOf(pts), rec.Pen.Width);
            }
            return;
    }
}

TMapPoint CentreAsNew(const TMpxMapObjectMem& rec) {
    if (rec.Kind == cText || rec.Kind == cZametka) {
        // The anchor: the first two floats of the block.
        auto block = rec.BlockData();
        // A block too short to hold the anchor falls through to the box's least corner. The floats
        // are copied out because a byte block promises no alignment for them.
        if (block && block->Bytes.size() >= 8) {
            TMapPoint anchor;
            std::memcpy(&anchor, block->Bytes.data(), 8);
            return anchor;
        }
        return {rec.Box.MinX, rec.Box.MinY};
    }
    const TMapBox& box = rec.Box;
    return {box.MinX + std::fabs(box.MinX - box.MaxX) / 2, box.MinY + std::fabs(box.MinY - box.MaxY) / 2};
}

TMpxMapObjectMem DeepCopy(const TMpxMapObjectMem& rec) {
    // Shares data and parts with the original until the next two lines replace them. Group
    // children are copied within Clone, whose TGroupData copy calls DeepCopy for each child.
    TMpxMapObjectMem copy = rec;
    if (rec.Data) copy.Data = TRef<TObjectData>(rec.Data->Clone());
    if (rec.Parts) copy.Parts = TRef<TRareParts>(TRareParts::Make(rec.Address(), rec.Extra(), rec.Rare()));
    return copy;
}

namespace {

// Expects the reader to stand at the length field, with `head` the offset just behind it. A length
// of 0 or less gives an empty text, and one beyond the block is cut to the bytes there.
std::string BlockText(ByteReader& r, std::span<const uint8_t> block, size_t head) {
    int32_t len = r.I32();
    if (!r.Ok() || len <= 0) return {};
    size_t avail = block.size() - head;
    size_t n = std::min<size_t>(static_cast<size_t>(len), avail);
    return std::string(reinterpret_cast<const char*>(block.data() + head), n);
}

// The stored length leaves out the closing byte: "abc" is written as length 3, three characters
// and a zero, 8 bytes in all.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    ByteWriter w;
    w.I32(static_cast<int32_t>(text.size()));
    out.insert(out.end(), w.Data().begin(), w.Data().end());
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);  // the counted, unused byte
}

}  // namespace

// The text is copied, so unlike ViewText's view it may outlive the block.
TMpxMapText DecodeText(std::span<const uint8_t> block) {
    const TTextBlockView v = ViewText(block);
    TMpxMapText t;
    t.X = v.X;
    t.Y = v.Y;
    t.Angle = v.Angle;
    t.Font = v.Font;
    t.Size = v.Size;
    t.Text = std::string(v.Text);
    return t;
}

// The view's Text points into `block` and must not be used after the block changes or goes. A
// block of 26 bytes whose length field says 10 gives 26 - 21 = 5 characters.
TTextBlockView ViewText(std::span<const uint8_t> block) {
    TTextBlockView t;
    ByteReader r(block);
    t.X = r.F32();
    t.Y = r.F32();
    t.Angle = r.I32();
    t.Font = r.U8();
    t.Size = r.F32();
    const int32_t len = r.I32();
    if (r.Ok() && len > 0)
        t.Text = std::string_view(reinterpret_cast<const char*>(block.data() + kTextBlockHead),
                                  std::min<size_t>(static_cast<size_t>(len), block.size() - kTextBlockHead));
    return t;
}

TMpxMapZametka DecodeZametka(std::span<const uint8_t> block) {
    TMpxMapZametka z;
    ByteReader r(block);
    z.X = r.F32();
    z.Y = r.F32();
    z.NameLib = r.ShortString(30);
    z.NamePic = r.ShortString(30);
    z.Text = BlockText(r, block, kNoteBlockHead);
    return z;
}

// The fields must stay in the order ViewText reads them. The text is appended to the writer's own
// buffer, so it has to come last; "abc" makes a block of 21 + 3 + 1 = 25 bytes.
std::vector<uint8_t> EncodeText(const TMpxMapText& t) {
    ByteWriter w;
    w.F32(t.X);
    w.F32(t.Y);
    w.I32(t.Angle);
    w.U8(t.Font);
    w.F32(t.Size);
    PutText(w.Data(), t.Text);
    return std::move(w.Data());
}

std::vector<uint8_t> EncodeZametka(const TMpxMapZametka& z) {
    ByteWriter w;
    w.F32(z.X);
    w.F32(z.Y);
    w.ShortString(z.NameLib, 30);
    w.ShortString(z.NamePic, 30);
    PutText(w.Data(), z.Text);
    return std::move(w.Data());
}

// Stricter than the decoders: a length beyond the block is refused, not cut, so 26 bytes with a
// length of 10 and head 21 give -1. The length is read from the four bytes just before `head`,
// which must therefore be at least 4.
int32_t BlockTextLength(std::span<const uint8_t> block, size_t head) {
    if (block.size() < head) return -1;
    int32_t len;
    std::memcpy(&len, block.data() + head - 4, 4);
    if (len < 0 || static_cast<size_t>(len) > block.size() - head) return -1;
    return len;
}

void RotatePoint(float& x, float& y, double angle, double cx, double cy) {
    double a = angle * M_PI / 180.0;
    RotatePoint(x, y, TTurn{std::cos(a), std::sin(a)}, cx, cy);
}

void RotatePoint(float& x, float& y, const TTurn& turn, double cx, double cy) {
    // Both differences are taken before x is overwritten, as the new y needs the old x.
    double dx = static_cast<double>(x) - cx;
    double dy = static_cast<double>(y) - cy;
    x = static_cast<float>(cx + dx * turn.Cos + dy * turn.Sin);
    y = static_cast<float>(cy - dx * turn.Sin + dy * turn.Cos);
}

TTurn TurnOfTenths(int32_t tenths) {
    if (tenths == 0) return {};  // cos 0 and sin 0 are exact
    // The same expression RotatePoint(angle = tenths / 10.0) evaluates, so
    // the turn rotates exactly as a computed one.
    const double a = (tenths / 10.0) * M_PI / 180.0;
    return {std::cos(a), std::sin(a)};
}

// Walks the whole tree below the record. A group counts as one level even when it is empty or has
// no group data, so a group that holds a group of lines gives 2.
int GroupLevels(const TMpxMapObjectMem& rec) {
    const TMpxMapList* children = rec.Kind == cGroup ? rec.Children() : nullptr;
    if (!children) return rec.Kind == cGroup ? 1 : 0;
    int deepest = 0;
    for (const TMpxMapObjectMem& child : *children) deepest = std::max(deepest, GroupLevels(child));
    return 1 + deepest;
}

}  // namespace urbis
