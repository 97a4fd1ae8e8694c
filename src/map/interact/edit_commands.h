// The editing commands of the map control as objects, one per command, found
// by the name the popup menus give their items. The menus, the editor
// program and the command line's map-edit all run them through one editing
// context (TMapEditor): the map, its hit testing, the undo history, and the
// editing state of the selected object. Plain C++: the screen hears of
// changes through the context's events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/model/data_map.h"
#include "map/model/undo_history.h"
#include "map/view/map_search.h"

namespace urbis {

// What a command came to.
enum class TEditResult : uint8_t {
    Done,
    Nothing,       // nothing to act on (fewer than two objects to group, no entry to undo ...)
    NoObject,      // the command needs an object in the edit buffer
    Refused,       // the object is locked while mpLocked is on, or editing is off (mpEdit)
    BadArguments,  // arguments missing, extra, not numbers, or out of range
    TooDeep,       // the group would nest deeper than a map may hold (kMaxGroupLevels)
};
std::string_view EditResultText(TEditResult result);

class TMapEditor;

class TEditCommand {
public:
    virtual ~TEditCommand() = default;
    // The name the menus give its item ("DeleteObject", "InsertPixel" ...).
    virtual std::string_view Name() const = 0;
    // Whether it changes the map, so that it is refused while mpEdit is off
    // (the lock toggle and the host's items are not).
    virtual bool Edits() const { return true; }
    // Menu items run it with no arguments; the command line gives numbers
    // and words, as each command's comment in edit_commands.cpp says.
    virtual TEditResult Run(TMapEditor& editor, std::span<const std::string> args) const = 0;
};

// The command of a name, or null.
const TEditCommand* FindEditCommand(std::string_view name);
// Every command, in no particular order.
std::vector<const TEditCommand*> EditCommands();

class TMapEditor : private TMapPositionHooks {
public:
    // Keeps an undo history of its own, attached to the map.
    TMapEditor(TDataMap& map, TMapSearch& search);
    ~TMapEditor() override;
    TMapEditor(const TMapEditor&) = delete;
    TMapEditor& operator=(const TMapEditor&) = delete;

    TDataMap& Map() { return m_map; }
    const TDataMap& Map() const { return m_map; }
    TMapSearch& Search() { return m_search; }
    TUndoHistory& History() { return m_history; }

    // The editing mode of the selected object: 0 move and resize, 1 nodes, 2 rotation.
    int32_t TypeOperand = 0;
    // The node the node menu was opened on; -1 none.
    int32_t CurrentNode = -1;

    // A press of the pick instrument at a map point: the topmost object there
    // becomes the edit buffer's and the selection (toggled in it with
    // `toggle`, the Shift key); nothing there empties the selection. Arms the
    // undo history. The object's index, or -1.
    int32_t Pick(float x, float y, bool toggle);
    // The same for an index in the list.
    bool Select(int32_t index, bool toggle);
    void Unselect();
    // Selection by a region (a closed polygon of map points): the selection
    // list becomes, in ascending order, every object whose bounds box has
    // both its least and its greatest corner inside the region; candidates
    // come from the grid index when it is on. The edit buffer is left as it
    // is. Fires OnRegion with the list when `tell` is on.
    const std::vector<int32_t>& SelectRegion(std::span<const TMapPoint> region, bool tell = true);

    // The selected objects by their places in the map's list; any deletion,
    // grouping or step of the undo history ends the selection.
    std::vector<int32_t>& SelectionList() { return m_selection; }
    const std::vector<int32_t>& SelectionList() const { return m_selection; }

    // ---- the editing operations the instruments call ----
    // On the edit buffer's object, each one undoable step; refused while
    // editing is off or the object is locked. The commands of the same names
    // ("MoveObject", "RotateObject", "MovePixel", "ScaleObject", "SetCentre")
    // parse their words and call these.
    TEditResult MoveObject(double dx, double dy);                     // map units
    TEditResult RotateObject(double degrees);                         // about its centre, counter-clockwise
    TEditResult MoveNode(int32_t node, double x, double y);           // any point, a Bézier's control points too
    TEditResult ScaleObject(double fx, double fy, double sx, double sy);  // away from (fx, fy); factors above 0
    TEditResult SetCentre(double x, double y);                        // the rotation centre

    // Runs the command of that name (menus and scripts); BadArguments for an unknown name.
    TEditResult Run(std::string_view name, std::span<const std::string> args = {});

    // Whether the object may not be changed: locked while mpLocked is on.
    bool LockedOut(const TMpxMapObjectMem& rec) const { return rec.Locked && m_map.Options.mpLocked; }
    // The buffer holds an object of the list.
    bool HasObject() const { return m_map.BufferValid() && m_map.InList(m_map.CurrentIndex()); }
    // Map units of a number of screen pixels at the current scale.
    double PixelsToMap(double pixels) const;

    // ---- for the commands ----
    // Node editing applies to these kinds (not texts, notes, groups, ellipses, pictures).
    static bool HasNodes(uint8_t kind);
    static bool IsBezier(uint8_t kind) { return kind == cBezier || kind == cBezierFill; }
    // Records the buffer's object as it is now, before a change. Within a
    // gesture (a drag of the pick instrument) only the first change records,
    // so that the whole drag is one entry.
    void RecordChange();
    void BeginGesture();
    void EndGesture();
    bool InGesture() const { return m_gesture; }
    // The first vertex of a drawn polygon or line within SizeRect + 3 pixels
    // of p (a square), layers from the top down and each from its last object
    // to its first; the buffer's own object is skipped, and so is every object
    // whose box stays outside `within` widened by 3 map units, when given.
    std::optional<TMapPoint> SnapPoint(TMapPoint p, const TMapBox* within = nullptr) const;
    // The object's box before a change, for the screen to redraw.
    void ChangedBox(const TMapBox& box);
    void EndPress();

    // ---- events for the screen ----
    std::function<void(const TMapBox& box)> OnRedrawBox;  // map units; the object's box before and after
    std::function<void()> OnFullRedraw;
    std::function<void()> OnPressEnd;                     // a running press and node drag end
    // During a region selection and after each pick, with the selection list.
    std::function<void(const std::vector<int32_t>& selection)> OnRegion;
    // When a region selection is finished (the region instruments fire it).
    std::function<void(const std::vector<int32_t>& selection)> OnAfterRegion;

private:
    // TMapPositionHooks: what the selection does when the list changes.
    void Removed(int32_t) override {}
    void Inserted(int32_t) override {}
    void Moved(int32_t, int32_t) override {}
    void ListEdited() override { m_selection.clear(); }
    void Cleared() override { m_selection.clear(); }

    TDataMap& m_map;
    TMapSearch& m_search;
    TUndoHistory m_history;
    std::vector<int32_t> m_selection;
    bool m_gesture = false, m_gestureRecorded = false;
};

}  // namespace urbis
