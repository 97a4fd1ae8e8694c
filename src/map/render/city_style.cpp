#include "map/render/city_style.h"

#include <cmath>
#include <memory>

#include "map/model/categories.h"
#include "map/render/label_placement.h"

namespace urbis {

void TCityStyle::SetMapOptions(tMpxMapOptions& o) {
    o.mpLocked = true;
    // The directory shows the city; the editor is where it is changed.
    o.mpEdit = false;
    o.UndoLevels = 0;
    o.BorderSelectedObject = false;
    o.ShowRegion = true;
    o.LockScrollOutMap = true;
    o.mpGuideLines = false;
    o.Texture = false;
    o.mpLineWidthMin = 1.01f;
    o.ObjectView = 3;
    o.MinScaleIcon = 1;
    o.MinScale3D = 299;
    o.View3DAngle = 0;
    o.MinScaleAddress = 150;
    o.SizeRect = 4;
    o.ZoneFindLine = 3;
    // House numbers: plain text in a contrasting colour, no box.
    o.mpNumberDom = true;
    o.SetNumberDomSizeFont(8);
    o.mpNumberDomFill = false;
    o.mpNumberDomBold = false;
    o.mpNumberDomBorder = false;
    o.mpNumberDomBorderColor = 0x0000FF;  // red
    o.FontSystem = "Arial Cyr";
    o.FontSystem1 = "Times New Roman Cyr";
}

void TCityStyle::FollowScale(tMpxMapOptions& o, double scale) {
    // House numbers follow the readers' size curve, a little under the
    // street names: the points that give its pixels on a 96-dpi screen (the
    // smooth renderer adds two pixels of room).
    o.SetNumberDomSizeFont(static_cast<int32_t>(std::lround((HouseNumberPixels(scale) - 2) * 72 / 96)));
}

void TCityStyle::Filter(const TCityDrawState& state, const TMpxMapObjectMem& rec, bool& visible) {
    if (state.Flying && (rec.Kind == cText || rec.Kind == cBitmap || rec.Kind == cZametka))
        visible = false;
    else if (rec.Category == category::kMapBanner)
        visible = state.LogosVisible;
    else if (rec.Category == category::kUserNote && !state.NotesVisible)
        visible = false;
    else if (rec.Category == category::kRouteLine && rec.ID != state.SelectedRouteMapID)
        visible = false;
}

std::function<void(const TMpxMapObjectMem&, bool&)> TCityStyle::FilterNow() const {
    return [state = State](const TMpxMapObjectMem& rec, bool& visible) { Filter(state, rec, visible); };
}

TMapDrawRules TCityStyle::Rules(const TDataMap& map) const {
    TMapDrawRules rules;
    // One copy of the state, shared by the rules (and by the copies of the settings that hold them).
    auto state = std::make_shared<const TCityDrawState>(State);
    const TDataMap* m = &map;
    rules.OnPaintObject = [state, m](const TMpxMapObjectMem& group, const TMpxMapObjectMem& rec, uint8_t&,
                                     TDrawObject& renderer, bool) {
        const TMpxMapObjectMem& owner = group.Kind == cGroup ? group : rec;
        if (state->SelectedStreet < 0 || !owner.HasAddress) {
            // The chosen route: solid and five pixels wide.
            if (rec.Category == category::kRouteLine && rec.ID == state->SelectedRouteMapID) {
                const QColor c = renderer.PenColor();
                renderer.SetPen(c.red() | c.green() << 8 | c.blue() << 16, 0, 5);
            }
            return;
        }
        const TAdres a = m->DecodeAddress(owner);
        const int32_t street = m->StreetCode(a.Street);
        if (state->SelectedHouse.empty()) {
            // A street picked: every building with a house number on it.
            if (street == state->SelectedStreet && !a.House.empty())
                renderer.SetPen(0x008000, renderer.PenStyle(), renderer.PenWidth() + 1);
            return;
        }
        if (street == state->SelectedStreet && m->TownCode(a.Town) == state->SelectedTown && a.House == state->SelectedHouse &&
            m->BufferValid()) {
            renderer.SetPen(state->ColorSelect, renderer.PenStyle(), renderer.PenWidth());
            renderer.SetBrush(state->ColorSelect, renderer.BrushStyle());
        }
    };
    rules.OnPaintPolyLineEvent = [](const TMpxMapObjectMem& rec, TMpxLine& style, QPolygon&) {
        if (rec.Category == category::kRailway) style = TMpxLine::mpxLineRailRoad;
    };
    rules.OnBlinkObject = [state](const TMpxMapObjectMem&, int32_t& pen, int32_t& brush) {
        pen = brush = state->ColorSearch;
    };
    return rules;
}

void TCityStyle::Attach(TDataMap& map, TMapPainter& painter) const {
    SetMapOptions(map.Options);
    map.OnFilteredObject = [this](const TMpxMapObjectMem& rec, bool& visible) { Filter(rec, visible); };
    map.SetFilter(true);
    painter.OnSettings = [this, &map](TMapRenderSettings& s) {
        s.ObjectFilter = FilterNow();
        s.Rules = Rules(map);
    };
    painter.OptionsChanged();
}

void TCityStyle::Apply(TMapRenderSettings& s, const TDataMap& map) const {
    FollowScale(s.Options, s.Scale);
    s.Filter = true;
    s.ObjectFilter = FilterNow();
    s.Rules = Rules(map);
}

}  // namespace urbis
