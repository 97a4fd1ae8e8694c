// TMpxMapIndex: a uniform grid over the map that narrows "what may be visible
// here" and "what lies under this point" to the objects of a few cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "map/model/data_map.h"

namespace urbis {

class TMpxMapIndex : public TMapIndexHooks {
public:
    static constexpr int32_t kExtent = 128000;  // side of the covered square, centred on (0, 0)
    static constexpr int32_t kMinCellSize = 100;
    static constexpr int32_t kDefaultCellSize = 1000;

    explicit TMpxMapIndex(const TDataMap& map);

    bool IsActive() const override { return m_active; }
    void SetActive(bool active) override;
    void Clear() override;
    void Add(int32_t index) override;
    TIndexCellRect CellRect(int32_t index) const override;
    void Remove(const TIndexCellRect& cells, int32_t index) override;
    // Kept in place when it stays in the same cells, as a remeasured text mostly does.
    void Moved(const TIndexCellRect& before, int32_t index) override;
    void Renumber(int32_t first, int32_t last, int32_t delta) override;
    void Rebuild();
    // Becomes active with the grid another index built over a map holding the
    // same objects in the same order (one this index's map has adopted).
    // Another cell size, or an inactive `built`, means building afresh.
    void TakeGrid(TMpxMapIndex& built);

    // Truncated to a multiple of 100, then clamped to 100..128000: a smaller
    // cell would be empty and a larger one would leave no grid.
    void SetCellSize(int32_t size);
    int32_t CellSize() const { return m_cellWidth; }
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }

    // Candidates for a map rectangle, widened by one cell, sorted ascending;
    // an object appears once per cell it occupies. Empty while inactive.
    const std::vector<int32_t>& Query(float x1, float y1, float x2, float y2);
    // A cell entry carries the object's catch box, so that a point query can
    // turn most candidates away without touching their records.
    struct TEntry {
        int32_t Index;
        float MinX, MinY, MaxX, MaxY;  // Bounds widened by the hit test's box margin
        bool Note;                     // notes are caught by their icon, not their box
    };
    // The candidates whose catch box, widened by `noteMargin` for notes, holds
    // the point; unsorted and with repeats, for callers that order their own
    // results. Boxes ignore heights set by the 3-D view: pass all = true then.
    template <class F> void ForEachCandidateAt(float x, float y, float a, float b, float noteMargin, bool all, F&& f) const {
        if (!m_active) return;
        ForEachCell(QueryCells(x - a, y - b, x + a, y + b), [&](size_t cell) {
            for (const TEntry& e : m_cells[cell]) {
                const float m = e.Note ? noteMargin : 0;
                if (all || (x >= e.MinX - m && x <= e.MaxX + m && y >= e.MinY - m && y <= e.MaxY + m)) f(e.Index);
            }
        });
    }

    // The candidates whose catch box meets a map rectangle, notes' boxes
    // widened by `noteMargin`; unsorted and with repeats. A catch box holds
    // the object's bounds, so nothing whose bounds meet the rectangle is
    // turned away, and a thin strip lists what crosses it rather than all
    // of its cells.
    template <class F> void ForEachCandidateIn(float x1, float y1, float x2, float y2, float noteMargin, F&& f) const {
        if (!m_active) return;
        ForEachCell(QueryCells(x1 - noteMargin, y1 - noteMargin, x2 + noteMargin, y2 + noteMargin), [&](size_t cell) {
            for (const TEntry& e : m_cells[cell]) {
                const float m = e.Note ? noteMargin : 0;
                if (e.MaxX + m >= x1 && e.MinX - m <= x2 && e.MaxY + m >= y1 && e.MinY - m <= y2) f(e.Index);
            }
        });
    }

    // The cells of a map rectangle (not widened), as objects are entered.
    TIndexCellRect RectCells(float minX, float minY, float maxX, float maxY) const;

private:
    TIndexCellRect QueryCells(float x1, float y1, float x2, float y2) const;
    TEntry MakeEntry(int32_t index) const;
    int32_t Column(float x) const;
    int32_t Row(float y) const;
    // Calls f with the position in m_cells of each cell of r inside the grid.
    template <class F> void ForEachCell(const TIndexCellRect& r, F&& f) const {
        for (int32_t c = std::max(r.Left, 0); c <= std::min(r.Right, m_columns - 1); ++c)
            for (int32_t row = std::max(r.Top, 0); row <= std::min(r.Bottom, m_rows - 1); ++row)
                f(static_cast<size_t>(c) * static_cast<size_t>(m_rows) + static_cast<size_t>(row));
    }
    void Resize();

    const TDataMap& m_map;
    bool m_active = false;
    int32_t m_cellWidth = kDefaultCellSize, m_cellHeight = kDefaultCellSize;
    int32_t m_columns = 0, m_rows = 0, m_columnOffset = 0, m_rowOffset = 0;
    std::vector<std::vector<TEntry>> m_cells;
    std::vector<int32_t> m_result;
};

}  // namespace urbis
