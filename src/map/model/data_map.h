// TDataMap: the map's data — the object list with its edit buffer, the street
// and town dictionaries, the category bit sets, the extents and the header —
// with the stream loader. Plain C++: the control, the view window, the grid
// index and the undo history attach through the hooks of map_hooks.h.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "map/model/byte_reader.h"
#include "map/model/map_hooks.h"
#include "map/model/map_options.h"
#include "map/model/map_types.h"
#include "map/model/name_dictionary.h"

namespace urbis {

constexpr int32_t kMaxCategory = 512000;

class TCategorySet {
public:
    TCategorySet() { m_bits.set(); }
    bool Get(int32_t code) const { return code >= 0 && code <= kMaxCategory && m_bits[static_cast<size_t>(code)]; }
    void Set(int32_t code, bool on) {
        if (code >= 0 && code <= kMaxCategory) m_bits[static_cast<size_t>(code)] = on;
    }
    void SetAll(bool on) { on ? m_bits.set() : m_bits.reset(); }

private:
    std::bitset<kMaxCategory + 1> m_bits;
};

// A blob read in pieces: each call gives the next piece, valid until the
// next call; an empty piece ends the blob.
using TBlobPieces = std::function<std::span<const uint8_t>()>;

// An object the check pass took out of a loaded map, and why.
struct TCheckDrop {
    enum class Reason : uint8_t {
        DamagedData,  // its data does not match its kind (counts, sizes, coordinates)
    };
    int32_t Position = 0;  // its place in the list when it was taken out (later objects moved up)
    Reason Why = Reason::DamagedData;
    TMpxMapObjectMem Object;  // the record as it was, with its data
    TAdres Address;           // its address decoded, when it has one
};

// What a load ended with. A rejected map leaves the map empty.
// Why a load rejected its map.
enum class TLoadFailure : uint8_t {
    None,
    Damaged,   // the stream or blob cannot be read
    TooLarge,  // its objects would take more memory than the machine has for them
};

struct TLoadReport {
    bool Ok = true;
    TLoadFailure Failure = TLoadFailure::None;
    std::string Error;           // why the map was rejected
    uint64_t NeededBytes = 0;    // TooLarge: about what the whole map would take
    int32_t DroppedEntries = 0;  // damaged object entries left out
    bool Truncated = false;      // the stream ended before its declared contents
    std::vector<TCheckDrop> CheckDropped;  // what the check pass took out, in order
};

// The correction log of a check pass (UTF-8, the format of "errors.log"),
// each entry dated `when` in local time; empty when nothing was dropped.
std::string CheckLogText(const std::vector<TCheckDrop>& dropped, std::time_t when);

class TDataMap;

// A map as a read made it: objects, dictionaries, the stored header and the
// extents, with the read's report. Any thread may make one (ReadMap); a map
// adopts it (TDataMap::Adopt), so the reader never knows its consumer.
struct TLoadedMap {
    TMpxMapList Objects;
    TNameDictionary Streets, Towns;
    TMapHeader Header;
    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    TLoadReport Report;
};

// How a read goes.
struct TReadOptions {
    bool Check = false;             // run the check pass
    uint64_t MemoryBudget = 0;      // 0: what the machine has free (MachineLoadMemory)
    TTextMeasurer* Measurer = nullptr;  // texts' bounds; null: estimated
    std::function<void(int32_t percent)> OnProgress;
};

TLoadedMap ReadMap(ByteSource& stream, const TReadOptions& options);
// A raw-deflate blob inflated as it is parsed; `size` bytes in all, given piece by piece.
TLoadedMap ReadMapBlob(uint64_t size, const TBlobPieces& next, const TReadOptions& options);

class TDataMap {
public:
    TDataMap();
    ~TDataMap();
    TDataMap(const TDataMap&) = delete;
    TDataMap& operator=(const TDataMap&) = delete;

    tMpxMapOptions Options;
    // Stores new options (font sizes and angles brought into range) and lets
    // the screen apply them: renderer, labels, a full redraw.
    void SetOptions(const tMpxMapOptions& options);
    // Painting stops on this map and every map that follows it; unlocking
    // refreshes the followers.
    void LockPainting(bool locked);

    // ---- object access ----
    int32_t ObjectCount() const { return static_cast<int32_t>(m_list->size()); }
    const TMpxMapList& Objects() const { return *m_list; }
    const TMpxMapObjectMem& Object(int32_t index) const { return (*m_list)[static_cast<size_t>(index)]; }
    bool InList(int32_t index) const { return index >= 0 && index < ObjectCount(); }
    bool GetObjectRecord(int32_t index, TMpxMapObjectMem& rec) const;
    // Locks every object against editing (the city's own map), or frees them.
    void SetAllLocked(bool locked) {
        for (auto& rec : *m_list) rec.Locked = locked;
    }
    // The place of the object with this ID: the last one met when walking
    // from the start (or, fromEnd, from the end) of the list; -1 when none.
    int32_t FindByID(int32_t id, bool fromEnd);

    // ---- the edit buffer ----
    void AppendObject();
    void EditObject(int32_t index);
    void PostObject();
    void DeleteObject(int32_t index, bool recalcExtents);
    // A copy of the edit buffer shifted by dx, dy map units becomes the newest object.
    void CloneObject(float dx, float dy);
    void ToFront(int32_t index);
    void ToBack(int32_t index);
    // False, changing nothing, when the new group would nest deeper than
    // kMaxGroupLevels.
    bool Group(std::vector<int32_t> indexes);
    void UnGroup();

    // ---- list edits for going back and forth through the undo history ----
    // They keep the grid index, the lists of positions outside the map and
    // the header's object count in step, end the selection and let go of the edit buffer
    // (which may share the data moved). The lock rule does not hold here:
    // going back restores what was, locked or not.
    TMpxMapObjectMem TakeObject(int32_t index);
    void InsertObject(int32_t index, TMpxMapObjectMem rec);
    // The object at index and rec change places.
    void ExchangeObject(int32_t index, TMpxMapObjectMem& rec);
    void MoveObjectTo(int32_t from, int32_t to);

    // The counters new objects and names take their IDs and codes from.
    struct TCounters {
        int32_t NextID = 0, NextStreetCode = 0, NextTownCode = 0;
        friend bool operator==(const TCounters&, const TCounters&) = default;
    };
    TCounters Counters() const { return {m_header.NextID, m_header.NextStreetCode, m_header.NextTownCode}; }
    // Names the dictionaries took after some earlier counters, kept to be put back.
    struct TAddedNames {
        std::vector<std::pair<std::string, int16_t>> Streets, Towns;
        bool Empty() const { return Streets.empty() && Towns.empty(); }
    };
    // Sets the counters back to `earlier`; the names added since leave the
    // dictionaries into `taken`.
    void RewindCounters(const TCounters& earlier, TAddedNames& taken);
    // Sets the counters forward to `later` and puts back the names a rewind took out.
    void ReplayCounters(const TCounters& later, TAddedNames& names);

    bool BufferValid() const { return m_bufferValid; }
    void InvalidateBuffer() { m_bufferValid = false; }
    int32_t CurrentIndex() const { return m_currentIndex; }
    TMpxMapObjectMem& Buffer() { return m_buffer; }
    const TMpxMapObjectMem& Buffer() const { return m_buffer; }
    TAdres& BufferAddress() { return m_bufferAddress; }
    const TMpxMapText& BufferText() const { return m_bufferText; }

    bool GetPoint(int32_t i, float& x, float& y) const;
    void SetPoint(int32_t i, float x, float y);
    void InsertPoint(int32_t i, float x, float y);
    void DeletePoint(int32_t i);
    bool GetText(TMpxMapText& text) const;
    void SetText(const TMpxMapText& text);
    bool GetZametka(TMpxMapZametka& note) const;
    void SetZametka(const TMpxMapZametka& note);
    // The picture data of a cBitmap buffer, created zeroed when absent; null for other kinds.
    TMapBitmapData* GetBitmapData();
    void SetBitmapData(const TMapBitmapData& data);

    void MoveObject(TMpxMapObjectMem& rec, float dx, float dy);
    void RotateObject(TMpxMapObjectMem& rec, double angle, float cx, float cy);
    void RotateCurrent(double angle);
    // Every point, the centre and the bounds corners go to fx + (x - fx) * sx,
    // fy + (y - fy) * sy; a group's members alike; a text or a note moves its anchor.
    void ScaleObject(TMpxMapObjectMem& rec, double fx, double fy, double sx, double sy);
    void ReinitCentre();
    // Bounds of a record by the kind rules (children of a group included),
    // texts measured anew.
    void RecalcBounds(TMpxMapObjectMem& rec);

    // Kind given to new objects; the drawing instruments set it.
    uint8_t NewObjectKind = cPolygon;

    // ---- dictionaries ----
    std::string StreetName(int32_t code) const { return m_streets.NameOf(code); }
    std::string TownName(int32_t code) const { return m_towns.NameOf(code); }
    int32_t StreetCode(std::string_view name) const { return m_streets.CodeOf(name); }
    int32_t TownCode(std::string_view name) const { return m_towns.CodeOf(name); }
    int32_t AddStreet(std::string_view name) { return AddName(m_streets, m_header.NextStreetCode, name); }
    int32_t AddTown(std::string_view name) { return AddName(m_towns, m_header.NextTownCode, name); }
    const TNameDictionary& Streets() const { return m_streets; }
    const TNameDictionary& Towns() const { return m_towns; }
    TAdres DecodeAddress(const TMpxMapObjectMem& rec) const;

    // ---- categories ----
    void SetCategoryVisible(int32_t code, bool on) { m_visible.Set(code, on); }
    bool IsCategoryVisible(int32_t code) const { return m_visible.Get(code); }
    void SetCategoryClickable(int32_t code, bool on) { m_clickable.Set(code, on); }
    bool IsCategoryClickable(int32_t code) const { return m_clickable.Get(code); }
    // The whole visible set, to put aside and back (the mini-map shows every category).
    const TCategorySet& VisibleCategories() const { return m_visible; }
    void SetVisibleCategories(const TCategorySet& set) { m_visible = set; }

    // ---- extents and header ----
    float MinX() const { return m_minX; }
    float MinY() const { return m_minY; }
    float MaxX() const { return m_maxX; }
    float MaxY() const { return m_maxY; }
    void RecalcExtents();
    TMapHeader& Header() { return m_header; }
    const TMapHeader& Header() const { return m_header; }
    int32_t Mashtab() const { return m_header.Mashtab; }
    void SetMashtab(int32_t value);

    void ClearMap();

    // Whether the edit buffer's object is selected (its outline and handles shown).
    bool SelectedObject = false;

    // ---- loading ----
    // Reads a map stream (any version 0..14) and adopts it: Adopt(ReadMap(...))
    // with this map's text measurer and progress event. Check runs the check
    // pass, which takes out objects that could not be drawn and lists them in
    // the report; writing a log of them is the caller's choice (CheckLogText).
    TLoadReport LoadMap(ByteSource& stream, bool check);
    // The same, refusing the map (TLoadFailure::TooLarge) once its objects
    // and their data would take more than `memoryBudget` bytes (by default
    // the memory the machine has free, MachineLoadMemory).
    TLoadReport LoadMap(ByteSource& stream, bool check, uint64_t memoryBudget);
    // Inflates a raw-deflate blob as it parses it. This is how the host loads.
    // A blob that inflates beyond InflateLimit of its size is damaged.
    TLoadReport LoadMapBlob(std::span<const uint8_t> blob, bool check = false);
    // The same for a blob read piece by piece, `size` bytes in all.
    TLoadReport LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check = false);
    TLoadReport LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check, uint64_t memoryBudget);
    // Takes over what a load read: objects, dictionaries, extents and header,
    // as a load of its own (with its events). This map keeps its options,
    // categories and hooks. The load's report comes back.
    TLoadReport Adopt(TLoadedMap&& loaded);

    // ---- linking ----
    TDataMap* MainDataMap() const { return m_mainDataMap; }
    void SetMainDataMap(TDataMap* main);

    // ---- hooks and events ----
    void SetIndexHooks(TMapIndexHooks* hooks) {
        m_ownIndex = hooks;
        if (!m_mainDataMap) m_index = hooks;
    }
    TMapIndexHooks* IndexHooks() const { return m_index; }
    void SetUndoHooks(TMapUndoHooks* hooks) { m_undo = hooks; }
    // Pictures of the map hear of its changes; a listener leaves before it goes.
    void AddRedrawListener(TMapRedrawHooks* listener);
    void RemoveRedrawListener(TMapRedrawHooks* listener);
    bool HasRedrawListeners() const { return !m_redraw.empty(); }
    // Calls f for every listener, in the order they came; a listener may
    // leave (or another come) during the call.
    template <class F> void ForEachRedrawListener(F&& f) const {
        const std::vector<TMapRedrawHooks*> listeners = m_redraw;
        for (TMapRedrawHooks* l : listeners)
            if (std::find(m_redraw.begin(), m_redraw.end(), l) != m_redraw.end()) f(*l);
    }
    void SetViewHooks(TMapViewHooks* hooks) { m_view = hooks; }
    // Lists of positions (found, blinking, selected objects) hear of the list's edits.
    void AddPositionHooks(TMapPositionHooks* hooks);
    void RemovePositionHooks(TMapPositionHooks* hooks) { std::erase(m_positions, hooks); }
    void SetTextMeasurer(TTextMeasurer* measurer) { m_measurer = measurer; }

    // Tells every picture of the map that its contents changed (ViewDirty):
    // whether a picture is stale is the picture's own flag, not the map's.
    void NotifyChanged();

    std::function<void()> OnAfterAppendObject;
    std::function<void()> OnBeforePostObject;
    std::function<void()> OnAfterPostObject;
    std::function<void(const TMpxMapObjectMem&)> OnBeforeDelete;
    std::function<void(const TMpxMapObjectMem&)> OnAfterDelete;
    std::function<void(TMpxMapObjectMem&)> OnAfterCreateObject;
    std::function<void(bool found)> OnAfterFind;
    std::function<void()> OnBeforeLoad;
    std::function<void()> OnAfterLoad;
    std::function<void(int32_t percent)> OnProgress;
    // The host's say over an object's height in the 3-D view, and over whether
    // an object passes the display filter (Visible comes preset).
    std::function<void(const TMpxMapObjectMem&, float& height)> OnHeightObject;
    std::function<void(const TMpxMapObjectMem&, bool& visible)> OnFilteredObject;
    // Display filter: only visible categories (and what OnFilteredObject lets
    // through) are drawn and found.
    bool Filter() const { return m_filter; }
    void SetFilter(bool on);
    // A message for the user (UTF-8): the host shows it in a message box.
    // Unassigned, it goes to the standard error stream.
    std::function<void(const std::string& message)> OnError;

private:
    friend TLoadedMap ReadMap(ByteSource& stream, const TReadOptions& options);
    // The read itself, into this fresh map (ReadMap's own).
    TLoadReport ParseStream(ByteSource& stream, bool check, uint64_t memoryBudget);
    struct TLoadState {
        bool Locked;
        bool IndexWasActive;
    };
    TLoadState BeginLoad();
    void EndLoad(const TLoadState& state);
    int32_t AddName(TNameDictionary& dict, int32_t& counter, std::string_view name);
    bool LockedOut(const TMpxMapObjectMem& rec) const { return rec.Locked && Options.mpLocked; }
    bool BufferIsPointKind() const;
    void ShowError(const std::string& utf8);
    void UnionExtents(const TMpxMapObjectMem& rec);
    void EncodeBufferAddress();
    void DecodeBufferState();
    void Propagate();
    void ShiftObject(TMpxMapObjectMem& rec, float dx, float dy);
    void RotateData(TMpxMapObjectMem& rec, double angle, double cx, double cy);
    // Keeps the measured extent of every text of the record in its block.
    void MeasureTexts(TMpxMapObjectMem& rec);
    void Measure(const TTextBlockView& text, TBlockData& block) const;
    // The list steps that keep the grid index and the lists of positions
    // in step: taking an object out (the caller sees to the rest), and
    // moving one from one place to another.
    TMpxMapObjectMem EraseFromList(int32_t index);
    void MoveInList(int32_t from, int32_t to);
    void RenumberRemoved(int32_t index);
    void RenumberInserted(int32_t index);
    void LetGoOfBuffer();
    void ListEdited();
    void RenumberMoved(int32_t from, int32_t to);
    void AssignNewIds(TMpxMapObjectMem& rec, bool top);
    void RunCheckPass(std::vector<TCheckDrop>& dropped);

    TMpxMapList m_ownList;
    TMpxMapList* m_list = &m_ownList;
    // Where the loader puts the objects' points and text blocks.
    TDataPool m_pool;
    TNameDictionary m_streets, m_towns;
    TCategorySet m_visible, m_clickable;
    float m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    TMapHeader m_header;

    TMpxMapObjectMem m_buffer;
    TMpxMapText m_bufferText;
    TAdres m_bufferAddress;
    bool m_bufferValid = false;
    int32_t m_currentIndex = -1;

    std::vector<TMapPositionHooks*> m_positions;
    bool m_filter = false;

    TMapIndexHooks* m_index = nullptr;
    TMapIndexHooks* m_ownIndex = nullptr;
    TMapUndoHooks* m_undo = nullptr;
    std::vector<TMapRedrawHooks*> m_redraw;
    TMapViewHooks* m_view = nullptr;
    TTextMeasurer* m_measurer = nullptr;

    TDataMap* m_mainDataMap = nullptr;
    std::vector<TDataMap*> m_linked;
    // Own header and extents kept while linked to another map.
    TMapHeader m_savedHeader;
    float m_savedExtents[4] = {};
};

}  // namespace urbis
