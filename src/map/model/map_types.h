// The map's object record, its kinds and kind data, the stored address and the
// map header. Strings are code page 1251 bytes (see cp1251.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace urbis {

// One byte in the stored form; values above 9 are kept but carry no data.
enum TObjectKind : uint8_t {
    cPolygon = 0,
    cLine = 1,
    cPixel = 2,
    cText = 3,
    cBitmap = 4,
    cBezier = 5,
    cEllipse = 6,
    cZametka = 7,
    cGroup = 8,
    cBezierFill = 9,
};
constexpr int kKindCount = 10;

// "cPolygon" ... "cBezierFill"; empty for kinds above 9.
std::string_view KindName(uint8_t kind);
bool IsPointKind(uint8_t kind);

struct TMapPoint {
    float X = 0;
    float Y = 0;
    friend bool operator==(const TMapPoint&, const TMapPoint&) = default;
};

struct TMpxMapPen {
    int32_t Color = 0xFFFFFF;
    float Width = 0;
    int32_t Flags = 0;
    uint8_t Style = 0;
};

struct TMpxMapBrush {
    int32_t Color = 0;
    uint8_t Style = 1;  // clear
};

// API views of the packed text and note blocks.
struct TMpxMapText {
    float X = 0, Y = 0;
    int32_t Angle = 0;  // tenths of a degree
    uint8_t Font = 0;
    float Size = 0;
    std::string Text;
};

struct TMpxMapZametka {
    float X = 0, Y = 0;
    std::string NameLib;
    std::string NamePic;
    std::string Text;
};

// A short string with room for N characters, kept byte for byte as stored.
template <size_t N> struct TShortString {
    std::array<uint8_t, N + 1> Bytes{};
    std::string Str() const { return std::string(reinterpret_cast<const char*>(Bytes.data() + 1), std::min<size_t>(Bytes[0], N)); }
    void Set(std::string_view s) {
        Bytes.fill(0);
        size_t len = std::min(s.size(), N);
        Bytes[0] = static_cast<uint8_t>(len);
        std::copy_n(s.begin(), len, Bytes.begin() + 1);
    }
};

// The coded address of an object: codes of the map's dictionaries.
struct TStoredAddress {
    int16_t Town = -1;
    int16_t Street = -1;
    int16_t Street1 = -1;  // -1: no second street
    TShortString<12> House;
    TShortString<12> House1;
};
// What an object without an address reads.
inline const TStoredAddress kNoAddress{};

// The decoded address.
struct TAdres {
    std::string Town, Street, House, Street1, House1;
    friend bool operator==(const TAdres&, const TAdres&) = default;
};

// Reference counting shared by an object's list entry and the edit buffer, so
// that edits made through the buffer are seen by drawing at once. Single
// threaded, like the whole map. A loaded map holds one counted record per
// object, so the count is all this adds (no virtual table): the last TRef<T>
// to go calls T::Destroy, which knows what the record is and where it lives.
class TRefCounted {
public:
    TRefCounted() = default;
    // A copy is a new object: nobody refers to it yet.
    TRefCounted(const TRefCounted&) {}
    TRefCounted& operator=(const TRefCounted&) { return *this; }
    uint32_t m_refs = 0;

protected:
    ~TRefCounted() = default;  // records go through their Destroy, never through this base
};

template <class T> class TRef {
public:
    TRef() = default;
    TRef(T* p) : m_p(p) { if (m_p) ++m_p->m_refs; }  // NOLINT: adopts a new object
    TRef(const TRef& o) : TRef(o.m_p) {}
    TRef(TRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U> TRef(const TRef<U>& o) : TRef(o.get()) {}
    TRef& operator=(TRef o) noexcept { std::swap(m_p, o.m_p); return *this; }
    ~TRef() { if (m_p && --m_p->m_refs == 0) m_p->Destroy(); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() { TRef().swap(*this); }
    void swap(TRef& o) noexcept { std::swap(m_p, o.m_p); }

private:
    T* m_p = nullptr;
};

struct TMpxMapObjectMem;
using TMpxMapList = std::vector<TMpxMapObjectMem>;

// A growable array of plain values that either owns its storage or keeps its
// values in place: starting where its storage pointer would be and running on
// past its end, in room its owner provides and keeps alive (a record in a
// loaded map's data pool, which so saves the pointer). Reading and changing
// values work the same on both; anything that needs more room first copies
// the values to storage of its own. Values in place cannot move with the
// array: moving one copies them.
template <class T> class TPooledArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");
    static_assert(alignof(T) <= alignof(T*), "values in place start where the pointer is");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    TPooledArray() = default;
    TPooledArray(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    TPooledArray(const TPooledArray& o) { assign(o.begin(), o.end()); }
    TPooledArray(TPooledArray&& o) { *this = std::move(o); }
    TPooledArray& operator=(const TPooledArray& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    TPooledArray& operator=(TPooledArray&& o) {
        if (this == &o) return *this;
        if (o.m_cap == 0) return *this = o;  // values in place stay where they are
        Adopt(o);
        return *this;
    }
    TPooledArray& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    TPooledArray& operator=(const std::vector<T>& values) {
        assign(values.data(), values.data() + values.size());
        return *this;
    }
    ~TPooledArray() { FreeOwn(); }

    // Takes the n values its owner has placed in place (see kInPlaceOffset)
    // after constructing the array.
    void TakeInPlace(size_t n) {
        FreeOwn();
        m_size = Checked(n);
    }
    // Where values in place begin, from the start of the array: its last member.
    static constexpr size_t kInPlaceOffset = 2 * sizeof(uint32_t);
    // Whether the values sit in place, in storage this array does not own.
    bool Borrowed() const { return m_cap == 0 && m_size != 0; }

    T* data() { return m_cap != 0 ? m_data : InPlace(); }
    const T* data() const { return m_cap != 0 ? m_data : InPlace(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[m_size - 1]; }

    void assign(const T* first, const T* last) {
        const size_t n = static_cast<size_t>(last - first);
        if (n == 0) {
            clear();
            return;
        }
        TPooledArray copy;
        copy.Reserve(n);  // first..last may lie in this array
        std::memcpy(copy.m_data, first, n * sizeof(T));
        copy.m_size = static_cast<uint32_t>(n);
        Adopt(copy);
    }
    void clear() { m_size = 0; }
    void resize(size_t n) {
        if (n > m_size) {
            if (n > Capacity()) Reserve(n);
            std::fill(data() + m_size, data() + n, T{});
        }
        m_size = Checked(n);
    }
    void push_back(const T& value) { insert(end(), value); }
    T* insert(const T* pos, const T& value) {
        const size_t at = static_cast<size_t>(pos - data());
        const T copy = value;  // value may lie in this array
        if (m_size + 1 > Capacity()) Reserve(std::max<size_t>(8, 2 * size_t{m_size} + 1));
        T* values = data();
        std::memmove(values + at + 1, values + at, (m_size - at) * sizeof(T));
        values[at] = copy;
        ++m_size;
        return values + at;
    }
    T* erase(const T* pos) {
        T* values = data();
        const size_t at = static_cast<size_t>(pos - values);
        std::memmove(values + at, values + at + 1, (m_size - at - 1) * sizeof(T));
        --m_size;
        return values + at;
    }

    friend bool operator==(const TPooledArray& a, const TPooledArray& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    T* InPlace() { return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + kInPlaceOffset); }
    const T* InPlace() const { return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + kInPlaceOffset); }
    // Values in place have exactly their values' room.
    size_t Capacity() const { return m_cap == 0 ? m_size : m_cap; }
    // Storage of its own for at least n values, the current ones copied over.
    void Reserve(size_t n) {
        if (n == 0 || (m_cap != 0 && n <= m_cap)) return;
        Checked(n);
        auto fresh = static_cast<T*>(::operator new(n * sizeof(T)));
        if (m_size > 0) std::memcpy(fresh, data(), m_size * sizeof(T));
        FreeOwn();
        m_data = fresh;
        m_cap = static_cast<uint32_t>(n);
    }
    // Takes over the storage of an array that owns its own.
    void Adopt(TPooledArray& o) {
        FreeOwn();
        m_data = std::exchange(o.m_data, nullptr);
        m_size = std::exchange(o.m_size, 0);
        m_cap = std::exchange(o.m_cap, 0);
    }
    // Never touches the pointer unless it is one: values in place may lie there.
    void FreeOwn() {
        if (m_cap != 0) ::operator delete(m_data);
        m_cap = 0;
    }
    static uint32_t Checked(size_t n) {
        if (n > UINT32_MAX) throw std::length_error("TPooledArray");
        return static_cast<uint32_t>(n);
    }

    uint32_t m_size = 0;
    uint32_t m_cap = 0;   // 0: the values are in place (or there are none)
    T* m_data = nullptr;  // storage of its own; must stay the last member (see kInPlaceOffset)
};

struct TPoolChunk;
struct TPointData;
struct TBlockData;
struct TRareParts;
struct TRareValues;
struct TExtraBlock;

// Where the loader puts the kind data of the objects it reads: large chunks
// that never move, each holding many small records one after another, so that
// a map of many objects costs a few allocations rather than two per object.
// A chunk stays alive while the pool still fills it or any record placed in it
// lives, wherever that record's references went (the edit buffer, a copy made
// by a caller, another map that took the objects over).
class TDataPool {
public:
    static constexpr size_t kChunkSize = 256 * 1024;
    // Kind data larger than this keeps storage of its own.
    static constexpr size_t kLargest = kChunkSize / 8;

    TDataPool() = default;
    ~TDataPool() { Reset(); }
    TDataPool(const TDataPool&) = delete;
    TDataPool& operator=(const TDataPool&) = delete;

    // Point data for n points, zeroed; a new record nobody refers to yet.
    TPointData* NewPoints(size_t n);
    // A block of the given bytes.
    TBlockData* NewBlock(std::span<const uint8_t> bytes);
    // The rare parts of one object, as TRareParts::Make makes them.
    TRareParts* NewParts(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values);
    // Stops filling the current chunk; the records placed so far stay valid.
    void Reset();

    // A record finds its chunk again from its slot, a 16-bit number kept in
    // the record instead of a pointer: its place in the chunk in 8-byte steps,
    // plus one. Slot 0 means storage of its own.
    static void GiveBack(void* record, uint16_t slot);

private:
    void* Place(size_t bytes, uint16_t& slot);
    TPoolChunk* m_chunk = nullptr;
};

// Kind-specific data. Which derived type a record holds follows from its kind
// when it was created; the accessors below check the type, never trust it.
// DataType also tells Clone and Destroy what the record is.
struct TObjectData : TRefCounted {
    enum class Type : uint8_t { Points, Block, Bitmap, Group };
    explicit TObjectData(Type t) : DataType(t) {}
    // A copy is made on the heap and owns all of its data.
    TObjectData(const TObjectData& o) : TRefCounted(o), DataType(o.DataType) {}
    TObjectData* Clone() const;
    // Deletes the record as what it is, or gives its place back to its chunk.
    void Destroy();
    // Whether the record sits in a data pool's chunk.
    bool Pooled() const { return m_slot != 0; }
    const Type DataType;

protected:
    ~TObjectData() = default;

private:
    friend class TDataPool;
    uint16_t m_slot = 0;  // see TDataPool::GiveBack
};

struct TPointData final : TObjectData {
    TPointData() : TObjectData(Type::Points) {}
    TPooledArray<TMapPoint> Points;
};

// The packed text or note block, as stored (surplus tail bytes included).
struct TBlockData final : TObjectData {
    TBlockData() : TObjectData(Type::Block) {}
    // A text's measured extent in map units, before its turn: what its
    // rotated bounds follow from (TextCorners). Unused by notes.
    float TextWidth = 0, TextHeight = 0;
    TPooledArray<uint8_t> Bytes;
};

struct TBitmapData final : TObjectData {
    TBitmapData() : TObjectData(Type::Bitmap) {}
    std::array<TMapPoint, 4> Corners{};  // top-left, top-right, bottom-right, bottom-left
    uint8_t Format = 0;                  // 0 BMP, 1 JPEG
    uint8_t Transparent = 0;
    int32_t TransparentColor = 0;
    std::vector<uint8_t> Image;          // the encoded picture
};
using TMapBitmapData = TBitmapData;

// Children are records of the type declared below, so the special members
// are defined where it is complete.
struct TGroupData final : TObjectData {
    TGroupData();
    TGroupData(const TGroupData&);
    ~TGroupData();
    TMpxMapList Children;
};

// The opaque 51-byte extra block: loaded, copied and freed, never interpreted.
struct TExtraBlock {
    std::array<uint8_t, 51> Bytes{};
};

// The stored fields that almost every object leaves at zero: the two
// reserved fields and the height (a few buildings have one).
struct TRareValues {
    int32_t Reserved = 0;
    uint8_t ReservedByte = 0;
    float Height = 0;
    // Zero bit for bit (a height of -0.0 is kept as stored).
    bool Blank() const {
        uint32_t heightBits;
        std::memcpy(&heightBits, &Height, 4);
        return Reserved == 0 && ReservedByte == 0 && heightBits == 0;
    }
};

// What many objects lack, kept out of the object record so that those pay
// one pointer for it: the stored address, the extra block and the rare
// values. Never changed once made (a record that changes any of them takes
// a new one), so copies of a record share it safely. The houses keep only
// their characters (most are a few), which follow the fixed part in the same
// allocation, and then the extra block when there is one.
struct TRareParts final : TRefCounted {
    // A new record on the heap; null when there is nothing to keep (a blank
    // address, no extra block and blank values).
    static TRareParts* Make(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values);
    // Deletes the record, or gives its place back to its chunk.
    void Destroy();
    bool Pooled() const { return m_slot != 0; }

    TStoredAddress Address() const;
    const TExtraBlock* Extra() const {
        return m_hasExtra ? reinterpret_cast<const TExtraBlock*>(Tail() + m_houseLength + m_house1Length) : nullptr;
    }
    TRareValues Values() const { return {m_reserved, m_reservedByte, m_height}; }

private:
    friend class TDataPool;
    TRareParts(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values);
    // The bytes a record takes.
    static size_t SizeFor(const TStoredAddress& address, const TExtraBlock* extra);
    // A blank address (as kept: codes and houses' characters), no extra block and blank values.
    static bool NothingToKeep(const TStoredAddress& address, const TExtraBlock* extra, const TRareValues& values);
    const uint8_t* Tail() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(TRareParts); }
    uint16_t m_slot = 0;  // see TDataPool::GiveBack
    uint8_t m_hasExtra = 0;
    uint8_t m_houseLength = 0;
    int16_t m_town = -1;
    int16_t m_street = -1;
    int16_t m_street1 = -1;
    uint8_t m_house1Length = 0;
    uint8_t m_reservedByte = 0;
    int32_t m_reserved = 0;
    float m_height = 0;
};

struct TMapBox {
    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    friend bool operator==(const TMapBox&, const TMapBox&) = default;
};

// The fixed record of one map object. A loaded map holds one per object, side
// by side, so it is kept small: the axis box alone (a text's rotated box
// follows from its block), the address, the extra block and the fields
// almost always zero in Parts, and the one-byte fields in the room the pen
// and the brush leave at their ends.
struct TMpxMapObjectMem {
    int32_t ID = 0;
    TMapBox Box;  // the bounds: the axis box of the object by its kind's rules (RecalcBounds)
    float CenterX = 0, CenterY = 0;
    int32_t Layer = 0;
    int32_t Category = 0;
    int32_t Count = 0;
    [[no_unique_address]] TMpxMapPen Pen;
    uint8_t Locked = 0;
    uint8_t Kind = cPolygon;
    uint8_t HasAddress = 0;
    [[no_unique_address]] TMpxMapBrush Brush;
    uint8_t Alpha = 255;
    uint8_t HasExtra = 0;
    TRef<TObjectData> Data;
    TRef<TRareParts> Parts;

    // Typed access to the kind data; null when absent or of another type.
    TPointData* PointData() const { return As<TPointData>(TObjectData::Type::Points); }
    TBlockData* BlockData() const { return As<TBlockData>(TObjectData::Type::Block); }
    TBitmapData* BitmapData() const { return As<TBitmapData>(TObjectData::Type::Bitmap); }
    TGroupData* GroupData() const { return As<TGroupData>(TObjectData::Type::Group); }
    // The object's points (point kinds); empty when there are none.
    std::span<TMapPoint> Points() const;
    const TMpxMapList* Children() const;

    // The stored address, meaningful when HasAddress = 1; kNoAddress when none is kept.
    TStoredAddress Address() const { return Parts ? Parts->Address() : kNoAddress; }
    void SetAddress(const TStoredAddress& address);
    // The extra block (written when HasExtra = 1), or null.
    const TExtraBlock* Extra() const { return Parts ? Parts->Extra() : nullptr; }
    // Keeps a copy of `extra`; null drops it.
    void SetExtra(const TExtraBlock* extra);
    // The height (3-D view), the reserved fields, as stored.
    TRareValues Rare() const { return Parts ? Parts->Values() : TRareValues{}; }
    float Height() const { return Parts ? Parts->Values().Height : 0.0f; }
    void SetHeight(float height);
    void SetRare(const TRareValues& values);

private:
    template <class T> T* As(TObjectData::Type t) const {
        return Data && Data->DataType == t ? static_cast<T*>(Data.get()) : nullptr;
    }
};

// The axis box of an object's bounds.
inline const TMapBox& BoundsBox(const TMpxMapObjectMem& rec) { return rec.Box; }
// The four bounds corners: (minX,minY) (maxX,minY) (maxX,maxY) (minX,maxY),
// or a text's rotated box (its anchor first).
std::array<TMapPoint, 4> BoundsCorners(const TMpxMapObjectMem& rec);
// The rotated box of a text anchored at (x, y), `w` x `h` map units, turned
// by `tenths` of a degree: anchor, along the baseline, across, below the anchor.
std::array<TMapPoint, 4> TextCorners(float x, float y, float w, float h, int32_t tenths);
// The axis box of some corners.
TMapBox BoxOf(std::span<const TMapPoint> corners);
// Sets rec.Box from the object's data by its kind's rules, a text by the
// extent its block keeps, a group from its members' (which it refreshes
// too). Kinds without data keep the box they have.
void RefreshBox(TMpxMapObjectMem& rec);

// The centre a new object takes: the anchor (first bounds corner) of a text
// or note, the middle of the bounds box of anything else.
TMapPoint CentreAsNew(const TMpxMapObjectMem& rec);

// A copy of the record whose kind data, rare parts and group children are
// copies too (the copy owns nothing the original owns).
TMpxMapObjectMem DeepCopy(const TMpxMapObjectMem& rec);

// Packed text block: 0 X, 4 Y, 8 angle, 12 font, 13 size, 17 length, 21 text, tail.
constexpr size_t kTextBlockHead = 21;
// Packed note block: 0 X, 4 Y, 8 NameLib[30], 39 NamePic[30], 70 length, 74 text, tail.
constexpr size_t kNoteBlockHead = 74;
// The decoded block; a length that does not fit the block is cut to what is there.
TMpxMapText DecodeText(std::span<const uint8_t> block);
TMpxMapZametka DecodeZametka(std::span<const uint8_t> block);
// The fixed fields of a text block, and its text as a view into the block
// (cut like DecodeText's): what a text's bounds need, without a copy.
struct TTextBlockView {
    float X = 0, Y = 0;
    int32_t Angle = 0;
    uint8_t Font = 0;
    float Size = 0;
    std::string_view Text;
};
TTextBlockView ViewText(std::span<const uint8_t> block);
// A block with one counted, unused byte after the text (Count = length + 22 / + 75).
std::vector<uint8_t> EncodeText(const TMpxMapText& text);
std::vector<uint8_t> EncodeZametka(const TMpxMapZametka& note);
// The text length stored in a block, or -1 when the block is damaged.
int32_t BlockTextLength(std::span<const uint8_t> block, size_t head);

// The map header (stored form: 615 bytes).
struct TMapHeader {
    std::array<uint8_t, 41> Signature{};
    int32_t Version = 14;
    std::string NameMap;
    std::string CreatedBy;
    std::array<uint8_t, 5> Reserved{};
    int32_t Mashtab = 0;
    double CreationDate = 0;  // days since 1899-12-30
    int32_t ObjectCount = 0;
    int32_t NextID = 0;
    double Scale = 100;
    float XWind = 0, YWind = 0;
    int32_t StreetCount = 0;
    int32_t NextStreetCode = 0;
    int32_t TownCount = 0;
    int32_t NextTownCode = 0;
    uint8_t ReservedTail = 0;
};

// Rotation of one point about (cx, cy) by `angle` degrees; with Y pointing
// down a positive angle turns counter-clockwise on the screen. Computed in
// doubles, stored as floats.
void RotatePoint(float& x, float& y, double angle, double cx, double cy);

// The cosine and sine of a turn of whole tenths of a degree, as RotatePoint
// computes them for that angle, found once for all of a text's corners.
struct TTurn {
    double Cos = 1, Sin = 0;
};
TTurn TurnOfTenths(int32_t tenths);
// RotatePoint by a turn found once for several points.
void RotatePoint(float& x, float& y, const TTurn& turn, double cx, double cy);

// Groups nest at most this many levels (a group on the map is one level, a
// group inside it two): the stream's reader drops deeper ones as damage, so
// the writer and every editing command keep to it too.
constexpr int kMaxGroupLevels = 32;
// The levels of groups an object is: 0 for any other kind.
int GroupLevels(const TMpxMapObjectMem& rec);

}  // namespace urbis
