// The undo history of a map: what editing operations recorded, oldest first,
// and going back and forth through it. Each entry keeps deep copies of the
// objects as they were, so that going back puts them in place again; an entry
// gone back over keeps what it replaced, so that going forth again restores
// that. Plain C++: the control and the command line share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "map/model/data_map.h"

namespace urbis {

using TUndoKind = TMapUndoHooks::Kind;

struct TOperationUndo {
    TUndoKind Kind = TUndoKind::Change;
    // Object indexes concerned, list positions when recorded (for a group,
    // the grouped objects in ascending order; for an ungroup, the group and
    // then the places its members took at the end of the list).
    std::vector<int32_t> Indexes;
    // Copies that own all their parts: before going back, the objects as they
    // were; after it, the objects that going forth puts back.
    TMpxMapList Objects;
    // The ID and name counters on the other side of the entry, and the names
    // going back took out of the dictionaries.
    TDataMap::TCounters Counters;
    TDataMap::TAddedNames Names;
    size_t Bytes = 0;  // what the entry's copies take, roughly
};

// The memory an object's copy takes with all it owns (children included).
size_t ObjectBytes(const TMpxMapObjectMem& rec);

class TUndoHistory final : public TMapUndoHooks {
public:
    // Attaches itself to the map's undo hooks, and leaves them when it goes.
    explicit TUndoHistory(TDataMap& map);
    ~TUndoHistory() override;
    TUndoHistory(const TUndoHistory&) = delete;
    TUndoHistory& operator=(const TUndoHistory&) = delete;

    // Beyond the map's Options.UndoLevels entries, the history also keeps
    // its copies within this many bytes: the oldest entries go first, the
    // newest always stays.
    size_t MemoryLimit = size_t{64} << 20;

    // An entry is recorded only while the pending flag is set (picking an
    // object or starting an operation sets it); recording clears it. The
    // counters of the moment are what going back returns to.
    void SetPending();
    bool Pending() const { return m_pending; }
    // From the map's operations and the editing commands.
    void Record(TUndoKind kind, const std::vector<int32_t>& indexes) override;
    void Clear() override;

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_entries.size(); }
    // Go back over the newest entry done, or forth over the oldest undone
    // one; false when there is none.
    bool Undo();
    bool Redo();
    // Goes back over the newest entry done and forgets it, as if it had never
    // been recorded (an object whose making was cancelled); false when there is none.
    bool Withdraw();

    // Entries done (the ones Undo goes back over) and undone.
    size_t UndoCount() const { return m_done; }
    size_t RedoCount() const { return m_entries.size() - m_done; }
    const std::deque<TOperationUndo>& Entries() const { return m_entries; }
    size_t MemoryUsed() const { return m_bytes; }

    // After every recording, clearing, going back and going forth: whether
    // there is something to go back over.
    std::function<void(bool active)> OnUndoAction;

private:
    void Fire();
    void DropOldest();
    void Measure(TOperationUndo& entry);
    void Back(TOperationUndo& entry);
    void Forth(TOperationUndo& entry);

    TDataMap& m_map;
    std::deque<TOperationUndo> m_entries;
    size_t m_done = 0;
    size_t m_bytes = 0;
    bool m_pending = false;
    TDataMap::TCounters m_pendingCounters;
};

}  // namespace urbis
