/*
 * Keeps editing operations as entries in a deque split at m_done: those before it can be gone back
 * over, the rest gone forth to. Record, armed by SetPending, drops the undone tail and adds an
 * entry; Undo and Redo move the split by one and let Back or Forth trade objects between the map
 * and the entry, so one entry serves both directions. Indexes are list positions of their moment,
 * so entries fit the map only when replayed strictly in order. After each trade Measure brings the
 * running byte total up to date.
 */
#include "map/model/undo_history.h"

#include <algorithm>
#include <utility>

namespace urbis {

size_t ObjectBytes(const TMpxMapObjectMem& rec) {
    size_t bytes = sizeof(TMpxMapObjectMem);
    if (auto points = rec.PointData())
        bytes += sizeof(TPointData) + points->Points.size() * sizeof(TMapPoint);
    else if (auto block = rec.BlockData())
        bytes += sizeof(TBlockData) + block->Bytes.size();
    else if (auto bitmap = rec.BitmapData())
        bytes += sizeof(TBitmapData) + bitmap->Image.size();
    else if (auto group = rec.GroupData()) {
        // Each child adds its own full size through the recursion, nested groups included.
        bytes += sizeof(TGroupData);
        for (const auto& child : group->Children) bytes += ObjectBytes(child);
    }
    if (rec.Parts) bytes += 64;  // the address and extra block, with their houses
    return bytes;
}

TUndoHistory::TUndoHistory(TDataMap& map) : m_map(map) { m_map.SetUndoHooks(this); }

// The destructor still calls the map, so the map has to outlive its history.
TUndoHistory::~TUndoHistory() { m_map.SetUndoHooks(nullptr); }

// The counters are taken here, before the operation runs, because by the time Record is called
// they may already have moved on.
void TUndoHistory::SetPending() {
    m_pending = true;
    m_pendingCounters = m_map.Counters();
}

void TUndoHistory::Fire() {
    if (OnUndoAction) OnUndoAction(CanUndo());
}

void TUndoHistory::Measure(TOperationUndo& entry) {
    // Taking off the entry's former size first lets this run again whenever its contents change; a
    // new entry starts at 0 bytes.
    m_bytes -= entry.Bytes;
    entry.Bytes = sizeof(TOperationUndo) + entry.Indexes.size() * sizeof(int32_t);
    for (const auto& rec : entry.Objects) entry.Bytes += ObjectBytes(rec);
    m_bytes += entry.Bytes;
}

void TUndoHistory::DropOldest() {
    m_bytes -= m_entries.front().Bytes;
    m_entries.pop_front();
    // m_done counts from the front, so losing the front entry shifts the split down by one.
    if (m_done > 0) --m_done;
}

void TUndoHistory::Record(TUndoKind kind, const std::vector<int32_t>& indexes) {
    // An ignored call leaves the pending flag set, so a later valid one can still record.
    if (!m_pending || indexes.empty()) return;
    if (indexes.size() == 1 && !m_map.InList(indexes.front())) return;
    m_pending = false;
    const int32_t levels = m_map.Options.UndoLevels;
    if (levels <= 0) {
        // With no levels allowed, entries kept under an earlier setting go as well.
        Clear();
        return;
    }
    // What was gone back over cannot be gone forth to once the map takes another way.
    while (m_entries.size() > m_done) {
        m_bytes -= m_entries.back().Bytes;
        m_entries.pop_back();
    }
    while (m_entries.size() >= static_cast<size_t>(levels)) DropOldest();

    TOperationUndo entry;
    entry.Kind = kind;
    entry.Indexes = indexes;
    entry.Counters = m_pendingCounters;
    // Copies of what going back needs: the objects that change or go away.
    // An appended object and one moved to the front or back is taken as it
    // stands when it is gone back over.
    const bool copies = kind == TUndoKind::Change || kind == TUndoKind::Delete || kind == TUndoKind::Group ||
                        kind == TUndoKind::Ungroup;
    if (copies) {
        // An ungroup's later indexes are the places its members are about to take.
        const size_t n = kind == TUndoKind::Ungroup ? 1 : indexes.size();
        // An ungroup with indexes {4, 9, 10, 11} thus copies only object 4, the group itself.
        entry.Objects.reserve(n);
        for (size_t k = 0; k < n; ++k)
            if (m_map.InList(indexes[k])) entry.Objects.push_back(DeepCopy(m_map.Object(indexes[k])));
        if (entry.Objects.size() != n) return;  // an index outside the list: nothing to go back to
    }
    m_entries.push_back(std::move(entry));
    ++m_done;
    // Measured only once in the deque, since the limit loop below relies on m_bytes including the
    // new entry; that loop stops at one entry, so even an oversized newest one stays.
    Measure(m_entries.back());
    while (m_bytes > MemoryLimit && m_entries.size() > 1) DropOldest();
    Fire();
}

void TUndoHistory::Clear() {
    m_entries.clear();
    m_done = 0;
    m_bytes = 0;
    m_pending = false;
    Fire();
}

bool TUndoHistory::Undo() {
    if (!CanUndo()) return false;
    m_pending = false;
    // The entry stays in the deque, now just past the split, where Redo finds it.
    TOperationUndo& entry = m_entries[--m_done];
    Back(entry);
    Measure(entry);
    Fire();
    return true;
}

bool TUndoHistory::Withdraw() {
    if (!Undo()) return false;
    // Undo has moved the entry to the undone side, so cutting that whole side forgets it along
    // with anything undone earlier.
    while (m_entries.size() > m_done) {
        m_bytes -= m_entries.back().Bytes;
        m_entries.pop_back();
    }
    Fire();
    return true;
}

bool TUndoHistory::Redo() {
    if (!CanRedo()) return false;
    m_pending = false;
    TOperationUndo& entry = m_entries[m_done++];
    Forth(entry);
    Measure(entry);
    Fire();
    return true;
}

void TUndoHistory::Back(TOperationUndo& e) {
    const auto& at = e.Indexes;
    switch (e.Kind) {
        case TUndoKind::Change:
            // Swapping leaves the replaced versions in the entry, so Forth can run the same loop.
            for (size_t k = 0; k < e.Objects.size(); ++k) m_map.ExchangeObject(at[k], e.Objects[k]);
            break;
        case TUndoKind::Delete:
            // Ascending indexes make each position right at its turn: with B and D deleted from A
            // B C D, B goes in at 1 to give A B C, then D at 3.
            for (size_t k = 0; k < e.Objects.size(); ++k) m_map.InsertObject(at[k], std::move(e.Objects[k]));
            e.Objects.clear();
            break;
        case TUndoKind::Append:
            e.Objects.clear();
            // The object is moved out of the map rather than copied beforehand, so this entry
            // holds an object only while undone.
            e.Objects.push_back(m_map.TakeObject(at[0]));
            break;
        case TUndoKind::Group: {
            // The group went to the end of the list; its members come back to their places.
            TMpxMapObjectMem group = m_map.TakeObject(m_map.ObjectCount() - 1);
            for (size_t k = 0; k < e.Objects.size(); ++k) m_map.InsertObject(at[k], std::move(e.Objects[k]));
            e.Objects.clear();
            e.Objects.push_back(std::move(group));
            break;
        }
        case TUndoKind::Ungroup: {
            const int32_t members = static_cast<int32_t>(at.size()) - 1;
            TMpxMapList taken;
            taken.reserve(static_cast<size_t>(members));
            // The list shrinks as k grows, so the position stays put: with 10 objects and 3
            // members it is 7 each time, and the members come out in their order.
            for (int32_t k = 0; k < members; ++k) taken.push_back(m_map.TakeObject(m_map.ObjectCount() - members + k));
            // The group goes back only after the members have left the end, as inserting it
            // earlier would shift them.
            m_map.InsertObject(at[0], std::move(e.Objects[0]));
            e.Objects = std::move(taken);
            break;
        }
        case TUndoKind::ToFront:
            // Front means the end of the list, so the object is fetched from the last position.
            m_map.MoveObjectTo(m_map.ObjectCount() - 1, at[0]);
            break;
        case TUndoKind::ToBack:
            m_map.MoveObjectTo(0, at[0]);
            break;
    }
    // The entry's counters are swapped with the map's, so it then holds the values for the
    // opposite direction.
    const TDataMap::TCounters now = m_map.Counters();
    m_map.RewindCounters(e.Counters, e.Names);
    e.Counters = now;
}

void TUndoHistory::Forth(TOperationUndo& e) {
    const auto& at = e.Indexes;
    switch (e.Kind) {
        case TUndoKind::Change:
            for (size_t k = 0; k < e.Objects.size(); ++k) m_map.ExchangeObject(at[k], e.Objects[k]);
            break;
        case TUndoKind::Delete:
            e.Objects.resize(at.size());
            // Taken from the highest index down, so that no removal shifts a position still to be
            // used; taking 1 before 3 would leave the latter object at 2.
            for (size_t k = at.size(); k-- > 0;) e.Objects[k] = m_map.TakeObject(at[k]);
            break;
        case TUndoKind::Append:
            m_map.InsertObject(at[0], std::move(e.Objects[0]));
            e.Objects.clear();
            break;
        case TUndoKind::Group: {
            // The group is moved aside first because the same vector is about to receive its
            // members.
            TMpxMapObjectMem group = std::move(e.Objects[0]);
            e.Objects.clear();
            e.Objects.resize(at.size());
            for (size_t k = at.size(); k-- > 0;) e.Objects[k] = m_map.TakeObject(at[k]);
            // The count is read after the members have left, which puts the group at the very end,
            // where Back looks for it.
            m_map.InsertObject(m_map.ObjectCount(), std::move(group));
            break;
        }
        case TUndoKind::Ungroup: {
            TMpxMapList members = std::move(e.Objects);
            e.Objects.clear();
            e.Objects.push_back(m_map.TakeObject(at[0]));
            // The count grows with each insertion, so the members line up at the end in their
            // stored order.
            for (auto& member : members) m_map.InsertObject(m_map.ObjectCount(), std::move(member));
            break;
        }
        case TUndoKind::ToFront:
            m_map.MoveObjectTo(at[0], m_map.ObjectCount() - 1);
            break;
        case TUndoKind::ToBack:
            m_map.MoveObjectTo(at[0], 0);
            break;
    }
    const TDataMap::TCounters now = m_map.Counters();
    // Runs after the objects are in place and, like Back, leaves the entry with the counters from
    // before the step.
    m_map.ReplayCounters(e.Counters, e.Names);
    e.Counters = now;
}

}  // namespace urbis
