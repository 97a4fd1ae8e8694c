// Interfaces through which the map core reaches the parts built on top of it:
// the grid index, the undo history, the screen, the view window and text
// measurement. The map calls them at the points where those parts must hear of
// a change; while none is attached, the calls do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace urbis {

struct TIndexCellRect {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool operator==(const TIndexCellRect&) const = default;
};

class TMapIndexHooks {
public:
    virtual ~TMapIndexHooks() = default;
    virtual bool IsActive() const = 0;
    // Switching on rebuilds from all objects; switching off empties.
    virtual void SetActive(bool active) = 0;
    virtual void Clear() = 0;
    virtual void Add(int32_t index) = 0;
    virtual TIndexCellRect CellRect(int32_t index) const = 0;
    virtual void Remove(const TIndexCellRect& cells, int32_t index) = 0;
    // The object at index has new bounds; it was in the cells before.
    virtual void Moved(const TIndexCellRect& before, int32_t index) {
        Remove(before, index);
        Add(index);
    }
    // The objects that stood at list positions first..last now stand delta
    // places further on: after a deletion or insertion before them, or a move
    // of another object past them. An empty range (last < first) changes
    // nothing, so that a change at the end of the list costs no walk.
    virtual void Renumber(int32_t first, int32_t last, int32_t delta) = 0;
};

class TMapUndoHooks {
public:
    // What an entry of the history undoes; the numbers are the history's own.
    enum class Kind : uint8_t { Change = 0, Delete = 1, Append = 2, Group = 4, Ungroup = 5, ToFront = 6, ToBack = 7 };
    virtual ~TMapUndoHooks() = default;
    virtual void Record(Kind kind, const std::vector<int32_t>& indexes) = 0;
    virtual void Clear() = 0;
};

// The screen side of the map: pictures of it (the window's, the mini-map's)
// listen to its changes. Any number may listen; each hears every change.
class TMapRedrawHooks {
public:
    virtual ~TMapRedrawHooks() = default;
    virtual void ViewDirty() {}    // the picture must be rebuilt before the next paint
    virtual void Repaint() {}
    // The view window moved or changed its scale (a mini-map's frame follows).
    virtual void ViewChanged() {}
    // The view scrolled by whole pixels: shift the picture and redraw the
    // uncovered strips; a listener without a picture just marks it stale.
    virtual void ScrollPicture(int32_t, int32_t) { ViewDirty(); }
    virtual void SetPaintLocked(bool) {}
    virtual void FullRedraw() {}
    // Only these objects look different (a blink): a picture redraws their
    // rectangles alone; one that cannot just marks itself stale.
    virtual void RedrawObjects(const std::vector<int32_t>&) {
        ViewDirty();
        Repaint();
    }
    // The options changed: pick the renderer, measure the labels, redraw.
    virtual void OptionsChanged() {}
    // The map's own scale (`Mashtab`) was loaded or set; printing follows it.
    virtual void MashtabChanged(int32_t) {}
};

// Lists that name objects by their places in the map's list (the found and
// blinking objects of a view, the selection of an editor) live outside the
// map; they hear how places move under them, so that they keep naming the
// same objects, and when the list changed as a whole.
class TMapPositionHooks {
public:
    virtual ~TMapPositionHooks() = default;
    // The object at index left; those after it moved up by one.
    virtual void Removed(int32_t index) = 0;
    // An object came in at index; those from it on moved down by one.
    virtual void Inserted(int32_t index) = 0;
    // The object at from went to to; those between moved one place towards from.
    virtual void Moved(int32_t from, int32_t to) = 0;
    // Objects were deleted, grouped or put back by the undo history: a selection ends.
    virtual void ListEdited() {}
    // The map was emptied or loaded.
    virtual void Cleared() = 0;
};

struct TMapHeader;

// The view window (scale and origin) belongs to a view, not to the map: a
// view takes it from the stored header when a map is loaded or cleared, and
// gives it back only when the map is saved.
class TMapViewHooks {
public:
    virtual ~TMapViewHooks() = default;
    // The header's window becomes the view's (with the scale events).
    virtual void LoadWindow(const TMapHeader& header) = 0;
    virtual void FitRect(float x1, float y1, float x2, float y2) = 0;
};

struct TTextExtent {
    double Width = 0;
    double Height = 0;
};

// Measures a code page 1251 string in a font face at a pixel height.
class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual TTextExtent Measure(std::string_view face, int32_t height, std::string_view text) = 0;
};

}  // namespace urbis
