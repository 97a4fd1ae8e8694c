// Finding objects: under a map point (with or without the grid index), by
// address, by ID; zooming onto found objects; the blink list; locating the
// topmost object under a point.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "map/model/data_map.h"
#include "map/view/map_index.h"
#include "map/view/map_view.h"

namespace urbis {

struct TIconSize {
    int32_t Width = 32;
    int32_t Height = 32;
};

class TMapSearch : private TMapPositionHooks {
public:
    // Attaches a grid index (inactive, cells of 1000 units) to the map.
    TMapSearch(TDataMap& map, TMapView& view);
    ~TMapSearch();
    TMapSearch(const TMapSearch&) = delete;
    TMapSearch& operator=(const TMapSearch&) = delete;

    // ---- the grid index ----
    bool UseIndex() const { return m_index.IsActive(); }
    void SetUseIndex(bool on) { m_index.SetActive(on); }
    int32_t IndexSize() const { return m_index.CellSize(); }
    void SetIndexSize(int32_t size) { m_index.SetCellSize(size); }
    TMpxMapIndex& Index() { return m_index; }
    const TDataMap& Map() const { return m_map; }
    const TMapView& View() const { return m_view; }

    // ---- hit testing ----
    // i when (x, y) is on object i of the list, else -1.
    int32_t HitTest(float x, float y, int32_t i, const TMpxMapList& list);
    // Fills the map's found list with every object under the point, in drawing
    // order (topmost last); fires OnAfterFind.
    bool FindAt(float x, float y);
    // The size of a note's icon (library, picture); unset: 32 x 32.
    std::function<TIconSize(std::string_view nameLib, std::string_view namePic)> IconSize;
    // The largest note icon there is: the indexed search reaches that far
    // around the point for notes (it also learns from every icon it measures).
    void SetLargestIconSize(TIconSize size) { m_largestIcon = size; }

    // ---- address search ----
    int32_t FindStreetCode(std::string_view name) const;
    int32_t FindTownCode(std::string_view name) const;
    // First matching index or -1; the found list holds every match.
    int32_t FindAddress(int32_t category, std::string_view town, std::string_view street, std::string_view house);
    int32_t FindAddressWords(int32_t category, std::string_view town, std::string_view street, std::string_view house);

    // ---- the view's lists of objects, by their places in the map's list ----
    // What the last search found (FindAt, FindAddress...), topmost last.
    std::vector<int32_t>& FoundList() { return m_found; }
    const std::vector<int32_t>& FoundList() const { return m_found; }
    // What blinks.
    const std::vector<int32_t>& BlinkList() const { return m_blink; }

    // ---- showing and blinking ----
    int32_t ScaleFind = 800;
    // Centres the view on the objects; newScale < 0 picks the fit scale (at most ScaleFind).
    void ShowFound(const std::vector<int32_t>& indexes, double newScale);
    void SetBlink(const std::vector<int32_t>& indexes);
    void ClearBlink();
    // One tick of the blink timer (every TimerInterval milliseconds).
    void BlinkTick();
    bool BlinkPhase() const { return m_blinkPhase; }
    int32_t TimerInterval = 750;

    // The topmost object under the point becomes the edit buffer's; -1 when none.
    int32_t Locate(float x, float y);
    std::function<void(bool found)> OnAfterLocate;

    // Whether the 3-D view is in force at the current scale.
    bool View3DActive() const;
    // Depth of a point in the 3-D drawing order: its distance from the
    // reference line through the view centre across the extrusion direction.
    double Depth3D(float x, float y) const;

private:
    using Lookup = int32_t (TMapSearch::*)(std::string_view) const;
    int32_t FindAddressWith(Lookup town, Lookup street, int32_t category, std::string_view townName,
                            std::string_view streetName, std::string_view house);
    int32_t ExactStreet(std::string_view name) const { return m_map.StreetCode(name); }
    int32_t ExactTown(std::string_view name) const { return m_map.TownCode(name); }
    bool PassesFilter(const TMpxMapObjectMem& rec) const;
    float EffectiveHeight(const TMpxMapObjectMem& rec) const;
    TIconSize NoteIcon(const TMpxMapObjectMem& rec);

    // TMapPositionHooks: the lists keep naming the same objects.
    void Removed(int32_t index) override;
    void Inserted(int32_t index) override;
    void Moved(int32_t from, int32_t to) override;
    void Cleared() override;

    TDataMap& m_map;
    TMapView& m_view;
    TMpxMapIndex m_index;
    std::vector<int32_t> m_found, m_blink;
    TIconSize m_largestIcon;
    std::vector<uint32_t> m_seen;  // per object: the FindAt visit that met it last
    uint32_t m_visit = 0;
    bool m_blinkPhase = false;
};

// Lookup by words over a dictionary in its sorted order (see FindStreetCode).
int32_t FindByWords(const TNameDictionary& dict, std::string_view query);

}  // namespace urbis
