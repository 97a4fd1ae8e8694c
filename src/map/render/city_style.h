// How the program draws its city: the display options it keeps for the
// city's map, which objects show (notes, logos, the chosen route, nothing
// but shapes during a flight), and how some are drawn (railways, the chosen
// route, the picked address, the blink colour). The window, the mini-map,
// `urbis-cli render` and printing all draw through these rules, so a picture
// of the same view is the same picture wherever it is made.
#pragma once

#include <cstdint>
#include <string>

#include "map/model/data_map.h"
#include "map/render/map_painter.h"
#include "map/render/render_job.h"

namespace urbis {

// What the window changes while it runs; a fresh state is how the city
// looks when the program opens.
struct TCityDrawState {
    bool LogosVisible = true;
    bool NotesVisible = true;
    bool Flying = false;              // texts, pictures and notes wait while a flight runs
    int32_t SelectedRouteMapID = -1;  // the one route line shown; -1: none
    // The address key of the picked building: street -1 is none; an empty
    // house picks the whole street.
    int32_t SelectedTown = -1, SelectedStreet = -1;
    std::string SelectedHouse;  // code page 1251
    int32_t ColorSelect = 0x0000FF;
    int32_t ColorSearch = 0x00FFFF;
};

class TCityStyle {
public:
    // The display options the program keeps for the city's map; the
    // project record's own values are laid over them when the city opens.
    static void SetMapOptions(tMpxMapOptions& options);
    // What follows a change of scale: house numbers grow with the map.
    static void FollowScale(tMpxMapOptions& options, double scale);

    TCityDrawState State;

    // Whether the object shows (the map's filter event: drawing and picking both ask it).
    void Filter(const TMpxMapObjectMem& rec, bool& visible) const { Filter(State, rec, visible); }
    static void Filter(const TCityDrawState& state, const TMpxMapObjectMem& rec, bool& visible);
    // The filter and the drawing rules over a copy of the state as it is
    // now: later changes of the style do not reach them. The rules read the
    // map (addresses, the edit buffer), which the job they serve reads too.
    std::function<void(const TMpxMapObjectMem&, bool&)> FilterNow() const;
    TMapDrawRules Rules(const TDataMap& map) const;
    // A picture of the city: its options at the settings' scale, its filter, its rules.
    void Apply(TMapRenderSettings& settings, const TDataMap& map) const;
    // The screen's map drawn as the city: its options, its filter (which
    // picking asks, reading this style as it changes) and, for each picture,
    // a copy of its state in the rules. Both must outlive this style's use.
    void Attach(TDataMap& map, TMapPainter& painter) const;
};

}  // namespace urbis
