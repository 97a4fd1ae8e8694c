#include "map/view/map_index.h"

#include "map/view/geometry.h"

#include <algorithm>
#include <cmath>

namespace urbis {

namespace {

int32_t CellOf(float v, int32_t cellSize, int32_t offset, int32_t count) {
    // Rounded to nearest (ties to even); far-off and undefined coordinates
    // land in the border cells. rint rounds as nearbyint does, without its
    // library call per coordinate.
    double c = std::rint(static_cast<double>(v) / cellSize) + offset;
    // Written as a negation so that an undefined coordinate also ends up in cell 0. Clamping
    // before the cast keeps huge values from overflowing the integer.
    if (!(c >= 0)) return 0;
    if (c > count - 1) return count - 1;
    return static_cast<int32_t>(c);
}

}  // namespace

TMpxMapIndex::TMpxMapIndex(const TDataMap& map) : m_map(map) { Resize(); }

// Puts map coordinate 0 at the middle column and row and drops all entries, so an active index
// must be rebuilt afterwards.
void TMpxMapIndex::Resize() {
    m_columns = kExtent / m_cellWidth;
    m_rows = kExtent / m_cellHeight;
    m_columnOffset = m_columns / 2;
    m_rowOffset = m_rows / 2;
    m_cells.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), {});
}

void TMpxMapIndex::SetActive(bool active) {
    if (active == m_active) return;
    // Set before the rebuild, which does nothing while the index is inactive.
    m_active = active;
    if (active)
        Rebuild();
    else
        Clear();
}

void TMpxMapIndex::SetCellSize(int32_t size) {
    // Rounds down to whole hundreds before clamping, so 250 becomes 200. A request that comes to
    // the current size leaves the grid as it is.
    size = std::clamp(size / 100 * 100, kMinCellSize, kExtent);
    if (size == m_cellWidth) return;
    m_cellWidth = m_cellHeight = size;
    Resize();
    if (m_active) Rebuild();
}

void TMpxMapIndex::Clear() {
    for (auto& cell : m_cells) cell.clear();
}

void TMpxMapIndex::Rebuild() {
    Clear();
    if (!m_active) return;
    // Each object enters once, so no cell is searched for it; counting first
    // sizes every cell once instead of growing it step by step.
    std::vector<uint32_t> counts(m_cells.size(), 0);
    // Both passes must visit the same cells, so the map must not change between them.
    for (int32_t i = 0; i < m_map.ObjectCount(); ++i) ForEachCell(CellRect(i), [&](size_t cell) { ++counts[cell]; });
    for (size_t cell = 0; cell < m_cells.size(); ++cell) m_cells[cell].reserve(counts[cell]);
    for (int32_t i = 0; i < m_map.ObjectCount(); ++i) {
        const TEntry entry = MakeEntry(i);
        ForEachCell(CellRect(i), [&](size_t cell) { m_cells[cell].push_back(entry); });
    }
}

// Takes over a grid filled elsewhere by swapping cells, which avoids a rebuild here. The other
// index must describe the same objects in the same order, since only its state and cell size are
// checked. On a mismatch this index is filled from its own map instead.
void TMpxMapIndex::TakeGrid(TMpxMapIndex& built) {
    if (!built.m_active || built.m_cellWidth != m_cellWidth || built.m_cellHeight != m_cellHeight) {
        m_active ? Rebuild() : SetActive(true);
        return;
    }
    m_cells.swap(built.m_cells);
    m_active = true;
    // Drops the entries this index held before the swap; the other index stays active but empty.
    built.Clear();
}

int32_t TMpxMapIndex::Column(float x) const { return CellOf(x, m_cellWidth, m_columnOffset, m_columns); }
int32_t TMpxMapIndex::Row(float y) const { return CellOf(y, m_cellHeight, m_rowOffset, m_rows); }

TIndexCellRect TMpxMapIndex::RectCells(float minX, float minY, float maxX, float maxY) const {
    return {Column(minX), Row(minY), Column(maxX), Row(maxY)};
}

TIndexCellRect TMpxMapIndex::CellRect(int32_t index) const {
    if (!m_map.InList(index)) return {};
    const TMapBox box = BoundsBox(m_map.Object(index));
    return RectCells(box.MinX, box.MinY, box.MaxX, box.MaxY);
}

TMpxMapIndex::TEntry TMpxMapIndex::MakeEntry(int32_t index) const {
    const TMpxMapObjectMem& rec = m_map.Object(index);
    const TMapBox bounds = BoundsBox(rec);
    TEntry entry{index, bounds.MinX, bounds.MinY, bounds.MaxX, bounds.MaxY, rec.Kind == cZametka};
    if (!entry.Note) {
        // The hit test's own box, widened by the object's height in the same
        // arithmetic, so that the index turns away nothing the test would catch.
        const TMapBox box = HitBox(rec);
        const float h = rec.Height() > 0 ? rec.Height() : 0.0f;  // also false for an undefined height
        entry.MinX = box.MinX - h;
        entry.MinY = box.MinY - h;
        entry.MaxX = box.MaxX + h;
        entry.MaxY = box.MaxY + h;
    }
    return entry;
}

// The map must already hold the object at this index, because the entry is read from it.
void TMpxMapIndex::Add(int32_t index) {
    if (!m_active || !m_map.InList(index)) return;
    const TEntry entry = MakeEntry(index);
    // Cells grow in steps of about a tenth of the cell size, not per insert.
    const size_t step = static_cast<size_t>(std::max(1, m_cellWidth / 10 - 1));
    ForEachCell(CellRect(index), [&](size_t at) {
        auto& cell = m_cells[at];
        // Adding an object twice leaves one entry per cell, but the old entry is not refreshed;
        // Moved does that.
        if (std::any_of(cell.begin(), cell.end(), [index](const TEntry& e) { return e.Index == index; })) return;
        if (cell.size() == cell.capacity()) cell.reserve(cell.capacity() + step);
        cell.push_back(entry);
    });
}

// Takes the cells rather than looking them up, since the object may already have changed or left
// the map. They must be the ones it was filed under, or entries stay behind in the others.
void TMpxMapIndex::Remove(const TIndexCellRect& r, int32_t index) {
    if (!m_active) return;
    ForEachCell(r, [&](size_t cell) { std::erase_if(m_cells[cell], [index](const TEntry& e) { return e.Index == index; }); });
}

// Expects the cells from before the change and the map already changed. If the cells are the same,
// only the stored boxes are overwritten, which spares the erasing and inserting.
void TMpxMapIndex::Moved(const TIndexCellRect& before, int32_t index) {
    if (!m_active) return;
    if (!m_map.InList(index) || CellRect(index) != before) {
        Remove(before, index);
        Add(index);
        return;
    }
    const TEntry entry = MakeEntry(index);
    ForEachCell(before, [&](size_t cell) {
        for (TEntry& e : m_cells[cell])
            if (e.Index == index) e = entry;
    });
}

void TMpxMapIndex::Renumber(int32_t first, int32_t last, int32_t delta) {
    if (!m_active || last < first) return;
    // One pass whatever the change: a move shifts only the range it passes over.
    for (auto& cell : m_cells)
        for (auto& e : cell)
            if (e.Index >= first && e.Index <= last) e.Index += delta;
}

TIndexCellRect TMpxMapIndex::QueryCells(float x1, float y1, float x2, float y2) const {
    // The corners may come in any order. The extra ring of cells also catches objects filed just
    // outside the window, so columns 3 to 5 are read as 2 to 6 where the grid allows.
    int32_t c1 = Column(x1), c2 = Column(x2), r1 = Row(y1), r2 = Row(y2);
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    return {std::max(c1 - 1, 0), std::max(r1 - 1, 0), std::min(c2 + 1, m_columns - 1), std::min(r2 + 1, m_rows - 1)};
}

// Gives candidates by cell, without testing their boxes against the window. The returned list is
// reused, so the next call overwrites it.
const std::vector<int32_t>& TMpxMapIndex::Query(float x1, float y1, float x2, float y2) {
    m_result.clear();
    if (!m_active) return m_result;
    ForEachCell(QueryCells(x1, y1, x2, y2), [&](size_t cell) {
        for (const TEntry& e : m_cells[cell]) m_result.push_back(e.Index);
    });
    // Puts the candidates in map order. An object filed in several of the cells read appears once
    // for each, with its repeats side by side.
    if (m_result.size() > 1) std::sort(m_result.begin(), m_result.end());
    return m_result;
}

}  // namespace urbis
