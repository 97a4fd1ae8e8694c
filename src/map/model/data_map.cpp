/*
 * Keeps a map's object list together with its header counters, extents, name dictionaries and an
 * edit buffer for one object. An edit starts with AppendObject or EditObject, goes on through the
 * point, text, note and bitmap setters, and reaches the list in PostObject, which measures the
 * object and encodes its address. Grouping, deleting, reordering and the undo entry points change
 * the list directly and keep the spatial index and the position hooks in step. Linked maps point
 * at the main map's list and index, and Propagate hands them its counters and extents. Redraw
 * listeners are told when the view is stale.
 */
#include "map/model/data_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

#include "map/model/cp1251.h"

namespace urbis {

namespace {

// Days since 1899-12-30, the stored form of dates.
double TodayAsStoredDate() {
    using namespace std::chrono;
    // Flooring to whole days in UTC keeps the time of day out of the stored value: 36 hours after
    // the clock's epoch is day 1 and is stored as 25570.
    auto days = floor<std::chrono::days>(system_clock::now()).time_since_epoch().count();
    return static_cast<double>(days) + 25569.0;  // 1970-01-01 is day 25569
}

// std::unique drops only neighbouring duplicates, so the sort has to come first: {5, 2, 5} becomes
// {2, 5}. Group also relies on the ascending order when it deletes from the back.
void SortUnique(std::vector<int32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// The reserve lets a map of up to 20000 objects grow without its records being moved to new
// storage.
TDataMap::TDataMap() {
    m_ownList.reserve(20000);
    m_header.CreationDate = TodayAsStoredDate();
}

// Linked maps point at this map's list, so they are sent back to their own before it goes. The
// loop walks a copy because each SetMainDataMap(nullptr) erases an entry from m_linked. Last, this
// map takes itself off its own main map.
TDataMap::~TDataMap() {
    for (TDataMap* linked : std::vector<TDataMap*>(m_linked)) linked->SetMainDataMap(nullptr);
    SetMainDataMap(nullptr);
}

void TDataMap::ShowError(const std::string& utf8) {
    if (OnError)
        OnError(utf8);
    else
        std::cerr << utf8 << '\n';
}

void TDataMap::SetOptions(const tMpxMapOptions& options) {
    // The plain copy comes first; the font and angle values are then passed through their setters
    // as well instead of only being taken over.
    Options = options;
    Options.SetNumberDomSizeFont(options.mpNumberDomSizeFont);
    Options.SetView3DAngle(options.View3DAngle);
    NotifyChanged();
    ForEachRedrawListener([](TMapRedrawHooks& l) { l.OptionsChanged(); });
}

// The lock goes down to linked maps by recursion. On release the listeners of linked maps are also
// marked dirty and repainted, while this map's own listeners only hear that the lock is off.
void TDataMap::LockPainting(bool locked) {
    ForEachRedrawListener([locked](TMapRedrawHooks& l) { l.SetPaintLocked(locked); });
    for (TDataMap* linked : m_linked) {
        linked->LockPainting(locked);
        if (!locked)
            linked->ForEachRedrawListener([](TMapRedrawHooks& l) {
                l.ViewDirty();
                l.Repaint();
            });
    }
}

void TDataMap::SetFilter(bool on) {
    m_filter = on;
    SelectedObject = false;
    NotifyChanged();
    ForEachRedrawListener([](TMapRedrawHooks& l) { l.Repaint(); });
}

// Null and already listed listeners are refused, so a listener added twice still gets one call per
// event and one removal is enough.
void TDataMap::AddRedrawListener(TMapRedrawHooks* listener) {
    if (listener && std::find(m_redraw.begin(), m_redraw.end(), listener) == m_redraw.end()) m_redraw.push_back(listener);
}

void TDataMap::RemoveRedrawListener(TMapRedrawHooks* listener) { std::erase(m_redraw, listener); }

void TDataMap::NotifyChanged() {
    ForEachRedrawListener([](TMapRedrawHooks& l) { l.ViewDirty(); });
}

bool TDataMap::GetObjectRecord(int32_t index, TMpxMapObjectMem& rec) const {
    // On a stale index rec is left as the caller passed it; only the return value tells.
    if (!InList(index)) return false;
    rec = Object(index);
    return true;
}

void TDataMap::AddPositionHooks(TMapPositionHooks* hooks) {
    if (hooks && std::find(m_positions.begin(), m_positions.end(), hooks) == m_positions.end()) m_positions.push_back(hooks);
}

int32_t TDataMap::FindByID(int32_t id, bool fromEnd) {
    int32_t result = -1;
    const int32_t n = ObjectCount();
    // The walk goes through the whole list, so among equal IDs the last one met wins. With IDs 7,
    // 9, 7 a search for 7 gives index 2 going forward and index 0 when fromEnd is set.
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = fromEnd ? n - 1 - k : k;
        if (Object(i).ID == id) result = i;
    }
    if (OnAfterFind) OnAfterFind(result >= 0);
    return result;
}

// ---------------------------------------------------------------- edit buffer

void TDataMap::AppendObject() {
    m_buffer = TMpxMapObjectMem{};
    // The ID is only borrowed here: NextID moves on when PostObject stores the object, so an
    // append that is given up uses no ID.
    m_buffer.ID = m_header.NextID;
    m_buffer.Kind = NewObjectKind;
    m_bufferText = TMpxMapText{};
    m_bufferAddress = TAdres{};
    // One past the end is not in the list, and that is how PostObject tells a new object from an
    // edited one.
    m_currentIndex = ObjectCount();
    m_bufferValid = true;
    if (OnAfterAppendObject) OnAfterAppendObject();
}

void TDataMap::EditObject(int32_t index) {
    if (!InList(index)) return;  // callers check; a stale index must not read outside the list
    m_currentIndex = index;
    m_buffer = Object(index);
    // The address is edited in its decoded form and encoded again by PostObject, whereas SetText
    // writes a text into the block at once. Both decoded copies must therefore match the record
    // from the start.
    DecodeBufferState();
    m_bufferValid = true;
}

void TDataMap::DecodeBufferState() {
    auto block = m_buffer.BlockData();
    m_bufferText = (m_buffer.Kind == cText && block) ? DecodeText(block->Bytes) : TMpxMapText{};
    m_bufferAddress = DecodeAddress(m_buffer);
}

TAdres TDataMap::DecodeAddress(const TMpxMapObjectMem& rec) const {
    if (!rec.HasAddress) return {};
    const TStoredAddress& a = rec.Address();
    // A second street code of -1 means that there is none; it becomes an empty name without a
    // lookup.
    return TAdres{TownName(a.Town), StreetName(a.Street), a.House.Str(),
                  a.Street1 == -1 ? std::string() : StreetName(a.Street1), a.House1.Str()};
}

// Turns the typed names into codes and enters unknown names in the dictionaries on the way.
// PostObject calls it only for objects it is going to store, so an empty object leaves no names
// behind.
void TDataMap::EncodeBufferAddress() {
    TAdres& a = m_bufferAddress;
    auto blank = [](const std::string& s) { return cp1251::Trim(s).empty(); };
    // House numbers alone do not make an address: with the town and both streets blank, the record
    // is marked as having none.
    if (blank(a.Town) && blank(a.Street) && blank(a.Street1)) {
        m_buffer.SetAddress(kNoAddress);
        m_buffer.HasAddress = 0;
        return;
    }
    // A lone second street moves to the first place with its house number, so a stored address has
    // a second street only beside a first one.
    if (blank(a.Street) && !blank(a.Street1)) {
        a.Street = a.Street1;
        a.House = a.House1;
        a.Street1.clear();
        a.House1.clear();
    }
    TStoredAddress stored;
    // A blank name gets the code -1 from AddName and no dictionary entry, so a town without a
    // street, or a street without a town, can still be stored.
    stored.Town = static_cast<int16_t>(AddTown(a.Town));
    stored.Street = static_cast<int16_t>(AddStreet(a.Street));
    stored.House.Set(cp1251::Trim(a.House));
    if (!blank(a.Street1)) {
        stored.Street1 = static_cast<int16_t>(AddStreet(a.Street1));
        stored.House1.Set(cp1251::Trim(a.House1));
    }
    m_buffer.SetAddress(stored);
    m_buffer.HasAddress = 1;
}

// Writes the buffer to the list, over the object at m_currentIndex if that is in the list,
// otherwise as a new last object. An empty buffer is not stored, yet the listeners and
// OnAfterPostObject are still called.
void TDataMap::PostObject() {
    if (!m_bufferValid) {
        ShowError("Ошибка ! Нет объекта в буфере редактирования !");
        return;
    }
    if (OnBeforePostObject) OnBeforePostObject();

    bool empty = m_buffer.Count == 0;
    // SetText adds a constant to Count, so an empty text does not show as Count 0 and the length
    // in the block has to be checked too.
    if (m_buffer.Kind == cText) {
        auto block = m_buffer.BlockData();
        empty = empty || !block || BlockTextLength(block->Bytes, kTextBlockHead) <= 0;
    }
    if (!empty) {
        bool existing = InList(m_currentIndex);
        TIndexCellRect oldCells;
        // The index needs the cells the object occupied before the edit, so they are read before
        // the record in the list is overwritten.
        if (existing && m_index) oldCells = m_index->CellRect(m_currentIndex);
        // Box and address must be complete before the record is copied into the list, because the
        // index entry and the extents that follow are based on the stored object.
        RecalcBounds(m_buffer);
        EncodeBufferAddress();
        if (existing) {
            (*m_list)[static_cast<size_t>(m_currentIndex)] = m_buffer;
            if (m_index) m_index->Moved(oldCells, m_currentIndex);
        } else {
            // Taken before the push, the old count is exactly the position the new object gets.
            // The index and the undo entry below use it, and the object stays the current one
            // after posting.
            m_currentIndex = ObjectCount();
            ReinitCentre();
            m_list->push_back(m_buffer);
            if (m_index) m_index->Add(m_currentIndex);
            // NextID comes from the file and may stand at the top already.
            m_header.NextID = static_cast<int32_t>(static_cast<uint32_t>(m_header.NextID) + 1u);
            if (m_undo) m_undo->Record(TMapUndoHooks::Kind::Append, {m_currentIndex});
        }
        m_header.ObjectCount = ObjectCount();
        // Only a stored object widens the extents: an empty buffer's bounds are
        // stale or zero and would drag the extents towards the origin.
        UnionExtents(m_buffer);
        // Linked maps hear of the change once the counters and extents hold it.
        Propagate();
    }
    NotifyChanged();
    if (OnAfterPostObject) OnAfterPostObject();
}

void TDataMap::UnionExtents(const TMpxMapObjectMem& rec) {
    const TMapBox& b = rec.Box;
    // The object is already in the list here, so a count of 1 means it is alone and its box
    // replaces the extents; otherwise the zeros of an empty map would be drawn in. In other cases
    // the extents only grow, and narrowing them takes RecalcExtents.
    if (ObjectCount() == 1) {
        m_minX = b.MinX;
        m_minY = b.MinY;
        m_maxX = b.MaxX;
        m_maxY = b.MaxY;
        return;
    }
    m_minX = std::min(m_minX, b.MinX);
    m_minY = std::min(m_minY, b.MinY);
    m_maxX = std::max(m_maxX, b.MaxX);
    m_maxY = std::max(m_maxY, b.MaxY);
}

// PostObject calls this for new objects only, so an edited object keeps the centre it had.
void TDataMap::ReinitCentre() {
    TMapPoint c = CentreAsNew(m_buffer);
    m_buffer.CenterX = c.X;
    m_buffer.CenterY = c.Y;
}

void TDataMap::RecalcBounds(TMpxMapObjectMem& rec) {
    // Texts are measured (their extent kept in the block), the rest follows from the data.
    if (auto block = rec.Kind == cText ? rec.BlockData() : nullptr) {
        // A text's block read once for both (most objects of a city are texts).
        const TTextBlockView t = ViewText(block->Bytes);
        // The measurement fills the block's TextWidth and TextHeight, which the corners on the
        // next line are computed from.
        Measure(t, *block);
        rec.Box = BoxOf(TextCorners(t.X, t.Y, block->TextWidth, block->TextHeight, t.Angle));
        return;
    }
    // Texts inside a group are measured first, since the box of the group is then derived from its
    // members.
    MeasureTexts(rec);
    RefreshBox(rec);
}

void TDataMap::Measure(const TTextBlockView& t, TBlockData& block) const {
    // The measurer takes a whole-number size, so sizes below 10 are measured a hundred times
    // larger and the result is divided back. A size of 2.4 is measured as 240 instead of being
    // rounded to 2; a size of 12.4 is measured as 12.
    double f = t.Size >= 10 ? 1 : 100;
    TTextExtent ext;
    if (m_measurer) {
        const std::string& face = t.Font == 1 ? Options.FontSystem1 : Options.FontSystem;
        ext = m_measurer->Measure(face, static_cast<int32_t>(std::lround(t.Size * f)), t.Text);
    }
    block.TextWidth = static_cast<float>(ext.Width / f);
    block.TextHeight = static_cast<float>(ext.Height / f);
}

// Goes down through nested groups and measures the texts it meets; other kinds are left as they
// are.
void TDataMap::MeasureTexts(TMpxMapObjectMem& rec) {
    if (auto group = rec.GroupData()) {
        for (auto& child : group->Children) MeasureTexts(child);
        return;
    }
    if (auto block = rec.Kind == cText ? rec.BlockData() : nullptr) Measure(ViewText(block->Bytes), *block);
}

// Does nothing for an index outside the list or a locked object. Group and UnGroup pass false for
// recalcExtents: what they delete is still covered by the new group or by the freed members, so a
// pass over the whole list for each object would be wasted.
void TDataMap::DeleteObject(int32_t index, bool recalcExtents) {
    if (!InList(index) || LockedOut(Object(index))) return;
    // The copy outlives the erased record, since both delete events are given it.
    TMpxMapObjectMem copy = Object(index);
    if (OnBeforeDelete) OnBeforeDelete(copy);
    EraseFromList(index);
    m_header.ObjectCount = ObjectCount();
    SelectedObject = false;
    // Hooks are called from a copy of the list, so one that adds or removes hooks during the call
    // does not upset the loop.
    for (TMapPositionHooks* h : std::vector(m_positions)) h->ListEdited();
    RenumberRemoved(index);
    if (recalcExtents) RecalcExtents();
    // Keeps the current index inside the shortened list; when the last object goes it becomes -1.
    m_currentIndex = std::min(m_currentIndex, ObjectCount() - 1);
    NotifyChanged();
    m_bufferValid = false;
    m_buffer = TMpxMapObjectMem{};  // the buffer shares the deleted object's data: let it go
    // OnAfterDelete receives the record's plain fields only: its data and extra part are released
    // first.
    copy.Data.reset();
    copy.SetExtra(nullptr);
    if (OnAfterDelete) OnAfterDelete(copy);
    Propagate();
}

TMpxMapObjectMem TDataMap::EraseFromList(int32_t index) {
    // The cells are asked for while the object still stands at its index. The objects behind it
    // then step down by one: removing 2 from a list of five turns 3 and 4 into 2 and 3.
    if (m_index) {
        m_index->Remove(m_index->CellRect(index), index);
        m_index->Renumber(index + 1, ObjectCount() - 1, -1);
    }
    TMpxMapObjectMem rec = std::move((*m_list)[static_cast<size_t>(index)]);
    m_list->erase(m_list->begin() + index);
    return rec;
}

// Takes the object out of its place and closes the gap, with the index and the hooks following. In
// A B C D a move from 0 to 2 gives B C A D, and index entries 1 and 2 become 0 and 1. Both
// positions must be in the list; the callers see to that.
void TDataMap::MoveInList(int32_t from, int32_t to) {
    if (m_index) {
        m_index->Remove(m_index->CellRect(from), from);
        // Those between step one place toward where the object was.
        if (from < to)
            m_index->Renumber(from + 1, to, -1);
        else
            m_index->Renumber(to, from - 1, +1);
    }
    // One move per object passed over: a rotation by swaps would make three.
    auto& list = *m_list;
    const auto at = [&list](int32_t i) { return list.begin() + i; };
    // Lifting the object out first frees its slot for the neighbours to slide into. Moving toward
    // the start needs move_backward, because there the ranges overlap the other way and a forward
    // move would overwrite records not yet moved.
    TMpxMapObjectMem moved = std::move(*at(from));
    if (from < to)
        std::move(at(from + 1), at(to + 1), at(from));
    else
        std::move_backward(at(to), at(from), at(from + 1));
    *at(to) = std::move(moved);
    // The index entry is added only now, when the object stands at its new place.
    if (m_index) m_index->Add(to);
    RenumberMoved(from, to);
}

// Lists of positions outside the map must keep naming the same objects when
// the list changes under them.
void TDataMap::RenumberRemoved(int32_t index) {
    for (TMapPositionHooks* h : std::vector(m_positions)) h->Removed(index);
}

void TDataMap::RenumberInserted(int32_t index) {
    for (TMapPositionHooks* h : std::vector(m_positions)) h->Inserted(index);
}

void TDataMap::RenumberMoved(int32_t from, int32_t to) {
    // Follows one position through the move. From 1 to 4, position 1 becomes 4, positions 2 to 4
    // become 1 to 3, and the others stay.
    auto move = [&](int32_t& i) {
        if (i == from) i = to;
        else if (from < to && i > from && i <= to) --i;
        else if (from > to && i >= to && i < from) ++i;
    };
    for (TMapPositionHooks* h : std::vector(m_positions)) h->Moved(from, to);
    // A current index one past the end belongs to a new object not yet stored and must not be
    // shifted.
    if (m_currentIndex >= 0 && m_currentIndex < ObjectCount()) move(m_currentIndex);
}

void TDataMap::AssignNewIds(TMpxMapObjectMem& rec, bool top) {
    if (auto group = rec.GroupData())
        for (auto& child : group->Children) AssignNewIds(child, false);
    // Children take IDs from the counter; the top record takes the next one,
    // which posting it as a new object consumes.
    rec.ID = m_header.NextID;
    // With NextID at 50, a group of two gets 50 and 51 for its members and 52 for itself, and
    // posting then moves the counter to 53. The addition is unsigned so that a counter at the top
    // wraps instead of overflowing.
    if (!top) m_header.NextID = static_cast<int32_t>(static_cast<uint32_t>(m_header.NextID) + 1u);
}

// Places a shifted copy of the buffered object at the end of the list and leaves the copy as the
// current object.
void TDataMap::CloneObject(float dx, float dy) {
    if (!m_bufferValid) {
        ShowError("Ошибка! Нет объекта в буфере редактирования !");
        return;
    }
    // The buffer may share its data with the object in the list, so a shallow copy would shift the
    // original along with the clone.
    TMpxMapObjectMem copy = DeepCopy(m_buffer);
    AssignNewIds(copy, true);
    ShiftObject(copy, dx, dy);
    m_buffer = std::move(copy);
    // Decoded again after the shift, so that the buffered text carries the new anchor.
    DecodeBufferState();
    // The position past the end makes PostObject append instead of overwriting the original.
    m_currentIndex = ObjectCount();
    PostObject();
}

// The front is the end of the list and the back its start. Besides an index in the list and an
// unlocked object, both calls require a valid edit buffer.
void TDataMap::ToFront(int32_t index) {
    if (!m_bufferValid || !InList(index) || LockedOut(Object(index))) return;
    MoveInList(index, ObjectCount() - 1);
    m_header.ObjectCount = ObjectCount();
    NotifyChanged();
}

void TDataMap::ToBack(int32_t index) {
    if (!m_bufferValid || !InList(index) || LockedOut(Object(index))) return;
    MoveInList(index, 0);
    m_header.ObjectCount = ObjectCount();
    NotifyChanged();
}

// Puts the unlocked objects among the indexes into one new group at the end of the list. False
// means only that nesting would get too deep; with fewer than two usable objects nothing happens
// and the answer is true.
bool TDataMap::Group(std::vector<int32_t> indexes) {
    SortUnique(indexes);
    std::vector<int32_t> unlocked;
    int deepest = 0;
    for (int32_t i : indexes)
        if (InList(i) && !LockedOut(Object(i))) {
            unlocked.push_back(i);
            deepest = std::max(deepest, GroupLevels(Object(i)));
        }
    if (unlocked.size() < 2) return true;
    if (deepest + 1 > kMaxGroupLevels) return false;

    // Recorded while the objects still have their data, which is taken from them a few lines
    // below.
    if (m_undo) m_undo->Record(TMapUndoHooks::Kind::Group, unlocked);
    AppendObject();
    m_buffer.Kind = cGroup;
    m_buffer.Count = static_cast<int32_t>(unlocked.size());
    auto group = new TGroupData;
    m_buffer.Data = TRef<TObjectData>(group);
    group->Children.reserve(unlocked.size());
    for (int32_t i : unlocked) {
        // The records stay in the list as empty shells until the deletions below, so the collected
        // indexes still fit when PostObject appends the group behind them.
        auto& rec = (*m_list)[static_cast<size_t>(i)];
        group->Children.push_back(rec);  // the owned parts move into the copy
        rec.Data.reset();
        rec.SetExtra(nullptr);
    }
    PostObject();

    // For a large selection the index is switched off during the deletions and on again once they
    // are done.
    bool switchIndex = indexes.size() > 101 && m_index && m_index->IsActive();
    if (switchIndex) m_index->SetActive(false);
    // Highest index first, so each deletion leaves the remaining indexes right. Grouping three of
    // six objects puts the group at 6; after the deletions four objects are left, and clamping has
    // brought the current index to 3, where the group now stands.
    for (auto it = unlocked.rbegin(); it != unlocked.rend(); ++it) DeleteObject(*it, false);
    if (switchIndex) m_index->SetActive(true);
    for (TMapPositionHooks* h : std::vector(m_positions)) h->ListEdited();
    NotifyChanged();
    return true;
}

void TDataMap::UnGroup() {
    // Works on the buffered group, which must also be in the list: a group just appended but not
    // posted is refused.
    if (!m_bufferValid || m_buffer.Kind != cGroup || LockedOut(m_buffer) || !InList(m_currentIndex)) return;
    auto group = m_buffer.GroupData();
    if (!group) return;
    // The members are pushed straight into the list without index entries of their own, so the
    // index is off until the list has its final form.
    bool wasActive = m_index && m_index->IsActive();
    if (wasActive) m_index->SetActive(false);
    int32_t groupIndex = m_currentIndex;
    // The group's position comes first, then those its members get before the group is deleted. In
    // a list of ten with a group of three at 4 that is 4, 10, 11, 12; once the group is gone the
    // members stand at 9 to 11.
    std::vector<int32_t> undoIndexes{groupIndex};
    for (size_t k = 0; k < group->Children.size(); ++k) undoIndexes.push_back(ObjectCount() + static_cast<int32_t>(k));
    // Recorded while the group still holds its children, so that the entry keeps them.
    if (m_undo) m_undo->Record(TMapUndoHooks::Kind::Ungroup, undoIndexes);
    for (auto& child : group->Children) m_list->push_back(std::move(child));  // ownership moves to the top-level copy
    group->Children.clear();
    m_header.ObjectCount = ObjectCount();
    DeleteObject(groupIndex, false);
    if (wasActive) m_index->SetActive(true);
    SelectedObject = false;
    NotifyChanged();
}

// ---------------------------------------------------------------- list edits of the undo history

void TDataMap::LetGoOfBuffer() {
    // The list edits of the undo history call this first: the buffer may share data with an object
    // about to leave or change, and its index may soon name another one.
    m_bufferValid = false;
    m_buffer = TMpxMapObjectMem{};
    m_bufferText = TMpxMapText{};
    m_bufferAddress = TAdres{};
    m_currentIndex = -1;
}

// Common end of those edits. It has to run after the list and the extents are final, because
// Propagate copies the extents to the linked maps.
void TDataMap::ListEdited() {
    m_header.ObjectCount = ObjectCount();
    SelectedObject = false;
    for (TMapPositionHooks* h : std::vector(m_positions)) h->ListEdited();
    NotifyChanged();
    Propagate();
}

// The caller receives the record with its data and can put it back through InsertObject. A stale
// index gives an empty record, and the extents are not narrowed.
TMpxMapObjectMem TDataMap::TakeObject(int32_t index) {
    if (!InList(index)) return {};
    LetGoOfBuffer();
    TMpxMapObjectMem rec = EraseFromList(index);
    RenumberRemoved(index);
    ListEdited();
    return rec;
}

void TDataMap::InsertObject(int32_t index, TMpxMapObjectMem rec) {
    // Any index is accepted: below zero means the start, past the end means appending.
    index = std::clamp(index, 0, ObjectCount());
    LetGoOfBuffer();
    m_list->insert(m_list->begin() + index, std::move(rec));
    // The list has already grown by one here. Inserting at 2 into five objects makes the count 6,
    // so the old positions 2 to 4 become 3 to 5.
    if (m_index) {
        // Those after it stood at index up to the old end.
        m_index->Renumber(index, ObjectCount() - 2, +1);
        // Added after the renumbering, which would otherwise shift the new entry too.
        m_index->Add(index);
    }
    RenumberInserted(index);
    UnionExtents(Object(index));
    ListEdited();
}

// Swaps the record in the list with the caller's, so the caller gets the former one back and a
// second call with it restores the first state.
void TDataMap::ExchangeObject(int32_t index, TMpxMapObjectMem& rec) {
    if (!InList(index)) return;
    LetGoOfBuffer();
    const TIndexCellRect cells = m_index ? m_index->CellRect(index) : TIndexCellRect{};
    std::swap((*m_list)[static_cast<size_t>(index)], rec);
    if (m_index) m_index->Moved(cells, index);
    UnionExtents(Object(index));
    ListEdited();
}

void TDataMap::MoveObjectTo(int32_t from, int32_t to) {
    if (!InList(from) || !InList(to) || from == to) return;
    LetGoOfBuffer();
    MoveInList(from, to);
    ListEdited();
}

namespace {

// The names of a dictionary whose codes the counter handed out from `earlier` on.
std::vector<std::pair<std::string, int16_t>> NamesSince(const TNameDictionary& dict, int32_t earlier, int32_t now) {
    std::vector<std::pair<std::string, int16_t>> names;
    // Computed in 64 bits, since the difference of two 32-bit counters may not fit in 32.
    const int64_t handedOut = static_cast<int64_t>(now) - earlier;
    if (handedOut <= 0) return names;
    // Past a whole round of codes every name may be new: nothing tells them apart.
    if (handedOut >= 0x10000) return names;
    for (const auto& [key, entry] : dict.All()) {
        // Distance of a code from the earlier counter, counted round the 16-bit circle. From 65534
        // to 65538 four codes were handed out: 65534, 65535, 0 and 1 have the steps 0 to 3 and
        // count as new, while code 5 has step 7 and is older.
        const int64_t step = (static_cast<uint16_t>(entry.Code) - static_cast<int64_t>(static_cast<uint16_t>(earlier & 0xFFFF)) + 0x10000) % 0x10000;
        if (step < handedOut) names.emplace_back(entry.Name, entry.Code);
    }
    // In the order they were handed out, so that putting them back repeats it.
    std::sort(names.begin(), names.end(), [earlier](const auto& a, const auto& b) {
        auto step = [earlier](int16_t c) { return (static_cast<uint16_t>(c) - (earlier & 0xFFFF) + 0x10000) % 0x10000; };
        return step(a.second) < step(b.second);
    });
    return names;
}

}  // namespace

// Takes back the names entered since the earlier state and hands them to the caller in taken,
// ready for ReplayCounters. They must be collected before anything is reset, because the present
// counters mark where the new codes end.
void TDataMap::RewindCounters(const TCounters& earlier, TAddedNames& taken) {
    taken.Streets = NamesSince(m_streets, earlier.NextStreetCode, m_header.NextStreetCode);
    taken.Towns = NamesSince(m_towns, earlier.NextTownCode, m_header.NextTownCode);
    for (const auto& [name, code] : taken.Streets) m_streets.Remove(name);
    for (const auto& [name, code] : taken.Towns) m_towns.Remove(name);
    m_header.NextID = earlier.NextID;
    m_header.NextStreetCode = earlier.NextStreetCode;
    m_header.NextTownCode = earlier.NextTownCode;
    m_header.StreetCount = static_cast<int32_t>(m_streets.Size());
    m_header.TownCount = static_cast<int32_t>(m_towns.Size());
    Propagate();
}

// Names return under the codes they had, so addresses stored with those codes find them again. The
// list is emptied afterwards, as the names are back in the dictionaries.
void TDataMap::ReplayCounters(const TCounters& later, TAddedNames& names) {
    for (const auto& [name, code] : names.Streets) m_streets.Add(name, code);
    for (const auto& [name, code] : names.Towns) m_towns.Add(name, code);
    names = TAddedNames{};
    m_header.NextID = later.NextID;
    m_header.NextStreetCode = later.NextStreetCode;
    m_header.NextTownCode = later.NextTownCode;
    m_header.StreetCount = static_cast<int32_t>(m_streets.Size());
    m_header.TownCount = static_cast<int32_t>(m_towns.Size());
    Propagate();
}

// ---------------------------------------------------------------- buffer data

bool TDataMap::BufferIsPointKind() const {
    // Bitmaps, notes and groups are closed to the point calls below.
    return m_buffer.Kind != cBitmap && m_buffer.Kind != cZametka && m_buffer.Kind != cGroup;
}

bool TDataMap::GetPoint(int32_t i, float& x, float& y) const {
    if (!BufferIsPointKind()) return false;
    auto pts = m_buffer.Points();
    if (i < 0 || static_cast<size_t>(i) >= pts.size()) return false;
    x = pts[static_cast<size_t>(i)].X;
    y = pts[static_cast<size_t>(i)].Y;
    return true;
}

void TDataMap::SetPoint(int32_t i, float x, float y) {
    if (!BufferIsPointKind() || LockedOut(m_buffer) || i < 0) return;
    auto data = m_buffer.PointData();
    if (!data) {
        data = new TPointData;
        m_buffer.Data = TRef<TObjectData>(data);
    }
    // An index at or past the end appends one point and leaves no gap: with three points, setting
    // point 7 creates point 3.
    if (static_cast<size_t>(i) >= data->Points.size())
        data->Points.push_back({x, y});
    else
        data->Points[static_cast<size_t>(i)] = {x, y};
    m_buffer.Count = static_cast<int32_t>(data->Points.size());
}

void TDataMap::InsertPoint(int32_t i, float x, float y) {
    if (!BufferIsPointKind() || LockedOut(m_buffer) || i < 0) return;
    auto data = m_buffer.PointData();
    if (!data) return SetPoint(0, x, y);
    // Past the end means appending. Without any data yet, the call has already been handed to
    // SetPoint, which creates it.
    size_t at = std::min(static_cast<size_t>(i), data->Points.size());
    data->Points.insert(data->Points.begin() + static_cast<ptrdiff_t>(at), {x, y});
    m_buffer.Count = static_cast<int32_t>(data->Points.size());
}

void TDataMap::DeletePoint(int32_t i) {
    if (!BufferIsPointKind() || LockedOut(m_buffer)) return;
    auto data = m_buffer.PointData();
    if (!data || i < 0 || static_cast<size_t>(i) >= data->Points.size()) return;
    data->Points.erase(data->Points.begin() + i);
    m_buffer.Count = static_cast<int32_t>(data->Points.size());
    // With its last point gone the object has a Count of 0 and no data, and PostObject will not
    // store it.
    if (data->Points.empty()) m_buffer.Data.reset();
}

// Reads the block itself rather than the decoded copy, so changes made directly to the block are
// seen.
bool TDataMap::GetText(TMpxMapText& text) const {
    auto block = m_buffer.BlockData();
    if (m_buffer.Kind != cText || !block) return false;
    text = DecodeText(block->Bytes);
    return true;
}

void TDataMap::SetText(const TMpxMapText& text) {
    if (m_buffer.Kind != cText) return;
    auto block = m_buffer.BlockData();
    std::vector<uint8_t> bytes = EncodeText(text);
    // The last encoded byte is left out of the copy, so the block keeps its own from there on. A
    // different length replaces the whole block. The stored extent is not renewed here; PostObject
    // measures the text again.
    if (block && BlockTextLength(block->Bytes, kTextBlockHead) == static_cast<int32_t>(text.Text.size())) {
        // Same length: rewrite in place and keep whatever follows the text.
        std::copy(bytes.begin(), bytes.end() - 1, block->Bytes.begin());
    } else {
        if (!block) {
            block = new TBlockData;
            m_buffer.Data = TRef<TObjectData>(block);
        }
        block->Bytes = std::move(bytes);
    }
    // A text of five characters gives a Count of 27.
    m_buffer.Count = static_cast<int32_t>(text.Text.size()) + 22;
    m_bufferText = text;
}

bool TDataMap::GetZametka(TMpxMapZametka& note) const {
    auto block = m_buffer.BlockData();
    if (m_buffer.Kind != cZametka || !block) return false;
    note = DecodeZametka(block->Bytes);
    return true;
}

void TDataMap::SetZametka(const TMpxMapZametka& note) {
    if (m_buffer.Kind != cZametka) return;
    auto block = m_buffer.BlockData();
    if (!block) {
        block = new TBlockData;
        m_buffer.Data = TRef<TObjectData>(block);
    }
    block->Bytes = EncodeZametka(note);  // names are cut to 30 characters by the encoding
    // Even a note without text has a Count of 75, so PostObject does not take it for empty.
    m_buffer.Count = static_cast<int32_t>(note.Text.size()) + 75;
}

// Creates the data on first use, and the Count set with it makes the object storable. The pointer
// leads into the buffer, so writes through it take effect there at once and it must not be kept
// beyond the edit. Other kinds give null.
TMapBitmapData* TDataMap::GetBitmapData() {
    if (m_buffer.Kind != cBitmap) return nullptr;
    auto bmp = m_buffer.BitmapData();
    if (!bmp) {
        bmp = new TBitmapData;
        m_buffer.Data = TRef<TObjectData>(bmp);
        m_buffer.Count = 42;
    }
    return bmp;
}

void TDataMap::SetBitmapData(const TMapBitmapData& data) {
    auto bmp = GetBitmapData();
    // The source may be the buffer's own bitmap, as GetBitmapData hands it out; then there is
    // nothing to copy.
    if (!bmp || bmp == &data) return;
    bmp->Corners = data.Corners;
    bmp->Format = data.Format;
    bmp->Transparent = data.Transparent;
    bmp->TransparentColor = data.TransparentColor;
    bmp->Image = data.Image;
}

// ---------------------------------------------------------------- move, rotate

namespace {

// Applies f to each coordinate pair in the record's data, whatever its kind, and changes it in
// place. Members of a group have their centre and box treated too, but those of the record passed
// in are left to the caller.
template <class F> void ForEachPoint(TMpxMapObjectMem& rec, F&& f) {
    if (auto pts = rec.PointData()) {
        for (auto& p : pts->Points) f(p.X, p.Y);
    } else if (auto block = rec.BlockData(); block && block->Bytes.size() >= 8) {
        // The anchor of a text or note block is its first two floats.
        float xy[2];
        // Copied out and back because a byte array guarantees no alignment for floats.
        std::memcpy(xy, block->Bytes.data(), 8);
        f(xy[0], xy[1]);
        std::memcpy(block->Bytes.data(), xy, 8);
    } else if (auto bmp = rec.BitmapData()) {
        for (auto& p : bmp->Corners) f(p.X, p.Y);
    } else if (auto group = rec.GroupData()) {
        for (auto& child : group->Children) {
            ForEachPoint(child, f);
            f(child.CenterX, child.CenterY);
            // The box goes along for members without data; the others' follows their data.
            TMapPoint lo{child.Box.MinX, child.Box.MinY}, hi{child.Box.MaxX, child.Box.MaxY};
            f(lo.X, lo.Y);
            f(hi.X, hi.Y);
            // A rotation or a negative scale can swap the corners, so the box is built anew from
            // both points.
            child.Box = BoxOf(std::array{lo, hi});
        }
    }
}

}  // namespace

void TDataMap::ShiftObject(TMpxMapObjectMem& rec, float dx, float dy) {
    auto shift = [dx, dy](float& x, float& y) {
        x += dx;
        y += dy;
    };
    // The data and the centre have to be moved separately, as ForEachPoint leaves the outer
    // record's centre alone.
    ForEachPoint(rec, shift);
    shift(rec.CenterX, rec.CenterY);
    // Moved data, moved bounds; kinds without data take the box along.
    shift(rec.Box.MinX, rec.Box.MinY);
    shift(rec.Box.MaxX, rec.Box.MaxY);
    RefreshBox(rec);
}

void TDataMap::MoveObject(TMpxMapObjectMem& rec, float dx, float dy) {
    ShiftObject(rec, dx, dy);
    // Extents only widen here: the place the object left stays inside them.
    UnionExtents(rec);
    NotifyChanged();
    if (OnAfterPostObject) OnAfterPostObject();
}

void TDataMap::ScaleObject(TMpxMapObjectMem& rec, double fx, double fy, double sx, double sy) {
    // The point (fx, fy) stays where it is and distances from it are multiplied: with fx 10 and sx
    // 2, x 15 becomes 20. The arithmetic is in double and is rounded to float once, at the end.
    auto scale = [=](float& x, float& y) {
        x = static_cast<float>(fx + (x - fx) * sx);
        y = static_cast<float>(fy + (y - fy) * sy);
    };
    ForEachPoint(rec, scale);
    scale(rec.CenterX, rec.CenterY);
    // Kinds without data scale the box they have; the rest follows the data.
    TMapPoint a{rec.Box.MinX, rec.Box.MinY}, b{rec.Box.MaxX, rec.Box.MaxY};
    scale(a.X, a.Y);
    scale(b.X, b.Y);
    // A negative factor mirrors the box and swaps its corners; BoxOf puts them in order again.
    rec.Box = BoxOf(std::array{a, b});
    RefreshBox(rec);
    UnionExtents(rec);
    NotifyChanged();
    if (OnAfterPostObject) OnAfterPostObject();
}

void TDataMap::RotateData(TMpxMapObjectMem& rec, double angle, double cx, double cy) {
    ForEachPoint(rec, [&](float& x, float& y) { RotatePoint(x, y, angle, cx, cy); });
}

void TDataMap::RotateObject(TMpxMapObjectMem& rec, double angle, float cx, float cy) {
    if (rec.Kind == cText) {
        // Text angles are kept in tenths of a degree, so a smaller turn is dropped before anything
        // changes and no listener is called.
        if (std::fabs(angle) < 0.1) return;
        auto block = rec.BlockData();
        if (!block || block->Bytes.size() < kTextBlockHead) return;
        TMpxMapText t = DecodeText(block->Bytes);
        TMapPoint anchor{t.X, t.Y};
        RotatePoint(anchor.X, anchor.Y, angle, cx, cy);
        // The text turns with the anchor, by whole tenths of a degree.
        const int32_t tenths = static_cast<int32_t>(std::lround(t.Angle + angle * 10) % 3600);
        t.X = anchor.X;
        t.Y = anchor.Y;
        // The remainder keeps the sign of its operand, so a negative angle is lifted into 0 to
        // 3599. A text at 50 turned by -10 degrees gives -50 and is stored as 3550.
        t.Angle = (tenths + 3600) % 3600;
        // Only the fixed head is copied back. The characters and whatever follows them in the
        // block stay untouched.
        std::vector<uint8_t> head = EncodeText(t);
        std::copy_n(head.begin(), kTextBlockHead, block->Bytes.begin());
        RotatePoint(rec.CenterX, rec.CenterY, angle, cx, cy);
        RefreshBox(rec);
    } else {
        RotateData(rec, angle, cx, cy);
        RotatePoint(rec.CenterX, rec.CenterY, angle, cx, cy);
        RefreshBox(rec);
    }
    NotifyChanged();
    if (OnAfterPostObject) OnAfterPostObject();
}

void TDataMap::RotateCurrent(double angle) {
    if (!m_bufferValid) return;
    // Turns the buffered object about its own centre; the list sees the change when the buffer is
    // posted.
    RotateObject(m_buffer, angle, m_buffer.CenterX, m_buffer.CenterY);
}

// ---------------------------------------------------------------- dictionaries, extents

int32_t TDataMap::AddName(TNameDictionary& dict, int32_t& counter, std::string_view name) {
    // Names are compared trimmed and in upper case, so "Lenina " and "LENINA" share one code. A
    // blank name gets -1 and uses up no code.
    std::string key = cp1251::Upper(cp1251::Trim(name));
    if (key.empty()) return -1;
    if (!dict.Empty()) {
        int32_t code = dict.CodeOf(key);
        if (code != -1) return code;
    }
    // Codes are 16 bits: a dictionary that has handed out 65,536 of them starts again.
    auto code = static_cast<int16_t>(static_cast<uint16_t>(counter & 0xFFFF));
    // The low 16 bits of the counter are stored as a signed number, so a counter of 40000 gives
    // the code -25536.
    dict.Add(key, code);
    // The counter comes from the file and may stand at the top already.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    if (&dict == &m_streets)
        m_header.StreetCount = static_cast<int32_t>(dict.Size());
    else
        m_header.TownCount = static_cast<int32_t>(dict.Size());
    // Linked maps hold copies of the counters and must learn of the new code before handing out
    // one of their own.
    Propagate();
    return code;
}

void TDataMap::RecalcExtents() {
    if (m_list->empty()) {
        m_minX = m_minY = m_maxX = m_maxY = 0;
        return;
    }
    const TMapBox& first = m_list->front().Box;
    // Starting from a real box rather than from zero keeps the origin out of the extents when all
    // objects lie far from it.
    m_minX = m_maxX = first.MinX;
    m_minY = m_maxY = first.MinY;
    for (const auto& rec : *m_list) {
        m_minX = std::min(m_minX, rec.Box.MinX);
        m_minY = std::min(m_minY, rec.Box.MinY);
        m_maxX = std::max(m_maxX, rec.Box.MaxX);
        m_maxY = std::max(m_maxY, rec.Box.MaxY);
    }
}

void TDataMap::SetMashtab(int32_t value) {
    // An unchanged value is not announced, so a listener that answers by setting the same value
    // does not start an endless round.
    if (value == m_header.Mashtab) return;
    m_header.Mashtab = value;
    ForEachRedrawListener([value](TMapRedrawHooks& l) { l.MashtabChanged(value); });
}

void TDataMap::ClearMap() {
    // The hooks, the index and the undo history drop what they hold about the objects before the
    // list is emptied.
    for (TMapPositionHooks* h : std::vector(m_positions)) h->Cleared();
    if (m_index) m_index->Clear();
    if (m_undo) m_undo->Clear();
    m_list->clear();
    m_streets.Clear();
    m_towns.Clear();
    m_header = TMapHeader{};
    m_minX = m_minY = m_maxX = m_maxY = 0;
    m_header.XWind = m_header.YWind = 0;
    // The buffer may share data with an object just removed, so it is emptied before the pool is
    // reset.
    m_buffer = TMpxMapObjectMem{};
    m_bufferText = TMpxMapText{};
    m_bufferAddress = TAdres{};
    m_bufferValid = false;
    m_currentIndex = -1;
    // Chunks go as soon as nothing placed in them is left.
    m_pool.Reset();
    SelectedObject = false;
    if (m_view) m_view->LoadWindow(m_header);
    NotifyChanged();
    ForEachRedrawListener([](TMapRedrawHooks& l) { l.Repaint(); });
    Propagate();
}

// ---------------------------------------------------------------- linking

void TDataMap::Propagate() {
    for (TDataMap* linked : m_linked) {
        // The counters travel; the linked map keeps its own view window.
        auto& h = linked->m_header;
        h.ObjectCount = m_header.ObjectCount;
        h.NextID = m_header.NextID;
        h.StreetCount = m_header.StreetCount;
        h.NextStreetCode = m_header.NextStreetCode;
        h.TownCount = m_header.TownCount;
        h.NextTownCode = m_header.NextTownCode;
        linked->m_minX = m_minX;
        linked->m_minY = m_minY;
        linked->m_maxX = m_maxX;
        linked->m_maxY = m_maxY;
        // The buffer is passed on only to a map that stands at the same object; one busy with
        // another object keeps its own.
        if (linked->m_currentIndex == m_currentIndex) {
            linked->m_buffer = m_buffer;
            linked->m_bufferText = m_bufferText;
            linked->m_bufferAddress = m_bufferAddress;
            linked->m_bufferValid = m_bufferValid;
        }
        linked->NotifyChanged();
        linked->ForEachRedrawListener([](TMapRedrawHooks& l) { l.Repaint(); });
    }
}

// Links this map to another's list, or with null gives it back its own. Its own header and extents
// are put aside on linking and restored on unlinking. Linking to itself or to the present main map
// does nothing.
void TDataMap::SetMainDataMap(TDataMap* main) {
    if (main == this || main == m_mainDataMap) return;
    if (m_mainDataMap) {
        // Leaving the old main map comes first even when a new one follows: that restores this
        // map's own header and extents, and these, not the old main map's, are then saved below.
        std::erase(m_mainDataMap->m_linked, this);
        m_mainDataMap = nullptr;
        m_list = &m_ownList;
        m_index = m_ownIndex;
        m_header = m_savedHeader;
        m_minX = m_savedExtents[0];
        m_minY = m_savedExtents[1];
        m_maxX = m_savedExtents[2];
        m_maxY = m_savedExtents[3];
        m_bufferValid = false;
        m_currentIndex = -1;
    }
    if (main) {
        m_savedHeader = m_header;
        m_savedExtents[0] = m_minX;
        m_savedExtents[1] = m_minY;
        m_savedExtents[2] = m_maxX;
        m_savedExtents[3] = m_maxY;
        m_mainDataMap = main;
        main->m_linked.push_back(this);
        // The list and the index are shared by pointer, so an edit made through either map changes
        // the same objects.
        m_list = main->m_list;
        m_index = main->m_index;
        m_header = main->m_header;
        m_minX = main->m_minX;
        m_minY = main->m_minY;
        m_maxX = main->m_maxX;
        m_maxY = main->m_maxY;
        // The buffer and its index belonged to the previous list and mean nothing in the new one.
        m_bufferValid = false;
        m_currentIndex = -1;
    }
    if (m_view) m_view->LoadWindow(m_header);
    NotifyChanged();
}

}  // namespace urbis
