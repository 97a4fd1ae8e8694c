/*
 * Turns named text commands and typed calls into undoable edits of a map's objects. A name is
 * looked up in a table built on first use, stopped there if it edits while editing is off, and
 * otherwise run with string arguments that the command parses itself. Commands and typed
 * operations share the map's edit buffer and current index, the selection list, the current node
 * and the history. A change keeps to one order: check arguments and object, take the old bounds,
 * set the history pending, record, alter the buffer, post it, then report the places to redraw.
 * Drags go through the typed operations, so that a whole gesture makes one history entry.
 */
#include "map/interact/edit_commands.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "map/view/geometry.h"

namespace urbis {

// Gives a view, not a string, so whatever it returns must outlive the call; the literals do, and
// the one built text is kept static for that reason.
std::string_view EditResultText(TEditResult result) {
    switch (result) {
        case TEditResult::Done: return "done";
        case TEditResult::Nothing: return "nothing to do";
        case TEditResult::NoObject: return "no object selected";
        case TEditResult::Refused: return "refused: the object is locked or editing is off";
        case TEditResult::BadArguments: return "bad arguments";
        case TEditResult::TooDeep: {
            // Built once, on the first TooDeep result, so that the number in the message follows
            // kMaxGroupLevels. A plain local string would be gone before the caller read the view.
            static const std::string text =
                "refused: groups may nest at most " + std::to_string(kMaxGroupLevels) + " levels";
            return text;
        }
    }
    // Reached only with a value that is none of the cases above.
    return "";
}

// ---- the editing context ------------------------------------------------------------------------

TMapEditor::TMapEditor(TDataMap& map, TMapSearch& search) : m_map(map), m_search(search), m_history(map) {
    // The map keeps this object's address from here until the destructor, so the editor must stay
    // where it was built and the map must outlive it.
    m_map.AddPositionHooks(this);
}

// Undoes the registration made in the constructor, while the map still exists.
TMapEditor::~TMapEditor() { m_map.RemovePositionHooks(this); }

// The scale is in hundredths: at scale 100 a pixel is one map unit, at 200 a distance of 15 pixels
// is 7.5 units. The result follows the view's present scale, so it goes stale on a zoom. The scale
// must not be zero, as it is the divisor.
double TMapEditor::PixelsToMap(double pixels) const {
    return pixels * 100 / m_search.View().Scale();
}

// Names the kinds that the node commands must leave alone even where IsPointKind would accept
// them; of the rest, IsPointKind decides. Node commands answer Nothing for a kind that fails here.
bool TMapEditor::HasNodes(uint8_t kind) {
    return kind != cText && kind != cZametka && kind != cGroup && kind != cEllipse && kind != cBitmap && IsPointKind(kind);
}

// Picks the object at a map point and gives its index, or -1 after clearing the selection when
// nothing is there. A miss clears the list with toggle set too.
int32_t TMapEditor::Pick(float x, float y, bool toggle) {
    // Taken before anything is reloaded; -1 stands for no valid selection, so that the next hit
    // counts as a new object.
    const int32_t before = m_map.SelectedObject && m_map.BufferValid() ? m_map.CurrentIndex() : -1;
    const int32_t index = m_search.Locate(x, y);
    if (index < 0) {
        Unselect();
        return -1;
    }
    m_map.InvalidateBuffer();  // Select loads it again, with the selection rules
    Select(index, toggle);
    // A new object starts with operand 0, which the next test turns into 1 for a text or a note. A
    // second pick of the same text keeps a nonzero operand, while a note goes back to 1 at each
    // pick.
    if (index != before) TypeOperand = 0;
    const uint8_t kind = m_map.Buffer().Kind;
    if ((kind == cText && TypeOperand == 0) || kind == cZametka) TypeOperand = 1;
    return index;
}

// Loads the object into the edit buffer and updates the list. With toggle the index is added, or
// taken out if it was there; the buffer holds that object either way, so the current object need
// not be in the list.
bool TMapEditor::Select(int32_t index, bool toggle) {
    // A bad index returns before anything is touched: buffer, list and node stay as they were.
    if (!m_map.InList(index)) return false;
    m_map.EditObject(index);
    auto& selection = m_selection;
    if (toggle) {
        if (auto it = std::find(selection.begin(), selection.end(), index); it != selection.end())
            selection.erase(it);
        else
            selection.push_back(index);
    } else {
        // Without toggle the list shrinks to this one object, whatever it held before.
        selection.assign(1, index);
    }
    m_map.SelectedObject = true;
    // A node number means something only for the object it was taken from.
    CurrentNode = -1;
    // The first change after a pick records what the object was.
    m_history.SetPending();
    if (OnRegion) OnRegion(selection);
    return true;
}

// Drops the buffer, the list, the operand and the node together, so that none of them refers to an
// object no longer selected. OnRegion is not called here, so whoever shows the selection must be
// told by the caller.
void TMapEditor::Unselect() {
    m_map.InvalidateBuffer();
    m_map.SelectedObject = false;
    m_selection.clear();
    TypeOperand = 0;
    CurrentNode = -1;
}

// Fills the selection with the objects whose bounds lie in the polygon. The result is a reference
// to the live list, so a later pick changes it; copy it to keep it. An empty region gives an empty
// list, and the edit buffer is left alone.
const std::vector<int32_t>& TMapEditor::SelectRegion(std::span<const TMapPoint> region, bool tell) {
    std::vector<int32_t>& selection = m_selection;
    selection.clear();
    if (!region.empty()) {
        // The region's own bounds, started from its first point, which is why the region must not
        // be empty here.
        float minX = region[0].X, minY = region[0].Y, maxX = minX, maxY = minY;
        for (const TMapPoint& p : region) {
            minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
        }
        // Two steps: boxes that miss the region's bounds go first, cheaply, then the lowest and
        // highest corners of the object's box must both lie in the polygon. With a square region
        // from 0 to 10, a box from 8 to 12 passes the first step and fails the second.
        auto consider = [&](int32_t i) {
            if (!m_map.InList(i)) return;
            const TMapBox b = BoundsBox(m_map.Object(i));
            if (b.MaxX < minX || b.MinX > maxX || b.MaxY < minY || b.MinY > maxY) return;
            if (InPolygon(region, b.MinX, b.MinY) && InPolygon(region, b.MaxX, b.MaxY)) selection.push_back(i);
        };
        if (m_search.UseIndex()) {
            // Sorted, with an object once per cell it lies in.
            int32_t last = -1;
            // Since the result is sorted, repeats stand side by side and comparing with the last
            // index is enough: 4, 4, 7 considers 4 and 7 once each. Without this an object would
            // enter the selection several times.
            for (const int32_t i : m_search.Index().Query(minX, minY, maxX, maxY))
                if (i != last) consider(last = i);
        } else {
            for (int32_t i = 0; i < m_map.ObjectCount(); ++i) consider(i);
        }
    }
    // With tell false the caller gets the list and the callback stays silent.
    if (tell && OnRegion) OnRegion(selection);
    return selection;
}

// The single entry for commands by name. An unknown name gives BadArguments. The editing switch is
// tested here, before the command sees its arguments; a command whose Edits() is false, such as
// the lock, passes with editing off.
TEditResult TMapEditor::Run(std::string_view name, std::span<const std::string> args) {
    const TEditCommand* command = FindEditCommand(name);
    if (!command) return TEditResult::BadArguments;
    if (command->Edits() && !m_map.Options.mpEdit) return TEditResult::Refused;
    return command->Run(*this, args);
}

// Records the current object before it is altered; callers must call it ahead of their first write
// to the buffer. Inside a gesture the first call records and the later ones return at once, so a
// drag that calls MoveObject thirty times adds one entry, holding the state from before the drag.
void TMapEditor::RecordChange() {
    if (m_gesture) {
        if (m_gestureRecorded) return;
        m_gestureRecorded = true;
    }
    m_history.Record(TUndoKind::Change, {m_map.CurrentIndex()});
}

// Clears the recorded mark as well, so that the first change of this gesture is recorded even if
// the last gesture had already recorded one.
void TMapEditor::BeginGesture() {
    m_gesture = true;
    m_gestureRecorded = false;
}

// From here on each RecordChange makes its own entry again.
void TMapEditor::EndGesture() { m_gesture = m_gestureRecorded = false; }

// Looks for a vertex of another polygon or line close to p, and gives nothing if there is none.
// When several are in reach, the order of the candidates decides, and then the order of points
// within the object, not the distance.
std::optional<TMapPoint> TMapEditor::SnapPoint(TMapPoint p, const TMapBox* within) const {
    // Pixels become map units here: with SizeRect 5 and scale 200, 8 pixels make a reach of 4
    // units. The snap distance on the screen therefore stays the same at any zoom.
    const float reach = static_cast<float>(PixelsToMap(m_map.Options.SizeRect + 3));
    std::vector<int32_t> candidates;
    for (int32_t i = 0; i < m_map.ObjectCount(); ++i) {
        const TMpxMapObjectMem& rec = m_map.Object(i);
        // The object being edited is left out, or its node would snap to itself at distance zero.
        if (i == m_map.CurrentIndex() || (rec.Kind != cPolygon && rec.Kind != cLine)) continue;
        const TMapBox b = BoundsBox(rec);
        // The box is widened by the reach, so an object whose edge lies just beside p still has
        // its vertices looked at.
        if (p.X < b.MinX - reach || p.X > b.MaxX + reach || p.Y < b.MinY - reach || p.Y > b.MaxY + reach) continue;
        // An optional limit: objects farther than 3 units from this box are skipped. This 3 is in
        // map units, unlike the 3 pixels that go into the reach.
        if (within && (b.MaxX < within->MinX - 3 || b.MinX > within->MaxX + 3 || b.MaxY < within->MinY - 3 ||
                       b.MinY > within->MaxY + 3))
            continue;
        candidates.push_back(i);
    }
    // Higher layers first, and within a layer the higher index first. Objects 0, 1 and 3 on layers
    // 5, 2 and 2 come out as 0, 3, 1.
    std::stable_sort(candidates.begin(), candidates.end(), [&](int32_t a, int32_t b) {
        // Layers outside -64 to 64 count as the nearest end, so layers 64 and 100 tie and the
        // index decides between them.
        const int32_t la = std::clamp(m_map.Object(a).Layer, -64, 64), lb = std::clamp(m_map.Object(b).Layer, -64, 64);
        return la != lb ? la > lb : a > b;
    });
    // The reach is tested on each axis by itself, which makes the snap area a square round p
    // rather than a circle.
    for (int32_t i : candidates)
        for (const TMapPoint& v : m_map.Object(i).Points())
            if (std::fabs(v.X - p.X) <= reach && std::fabs(v.Y - p.Y) <= reach) return v;
    return std::nullopt;
}

// Boxes are in map units. The callback may be unset, and then the change goes through without a
// redraw request.
void TMapEditor::ChangedBox(const TMapBox& box) {
    if (OnRedrawBox) OnRedrawBox(box);
}

void TMapEditor::EndPress() {
    if (OnPressEnd) OnPressEnd();
}

// ---- the commands ---------------------------------------------------------------------------------

namespace {

// Accepts a text that is one finite number from end to end. `value` may be overwritten even when
// the answer is false, so it must be used only after true.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so "12ab" would pass as 12 without the
        // length test. It also reads "inf" and "nan", which the finite test turns away.
        return used == text.size() && std::isfinite(value);
    } catch (const std::exception&) {
        // stod throws on text that is no number and on one out of range; both come out as a plain
        // refusal.
        return false;
    }
}

// Goes through a double, so "3.0" and "1e3" count as whole while "3.5" does not. A double holds
// each 32-bit integer exactly, so nothing is rounded. On failure `value` keeps what it had.
bool ParseWhole(const std::string& text, int32_t& value) {
    double v = 0;
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined: 2147483648 is refused here.
    if (!ParseNumber(text, v) || v != std::floor(v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Numbers of all the arguments from `from` on, or nothing.
std::optional<std::vector<double>> Numbers(std::span<const std::string> args, size_t from = 0) {
    // When `from` is past the last argument the loop does not run and the result is an empty list,
    // not nullopt. That lets a caller tell numbers left out from numbers that are wrong.
    std::vector<double> values;
    for (size_t i = from; i < args.size(); ++i) {
        double v = 0;
        if (!ParseNumber(args[i], v)) return std::nullopt;
        values.push_back(v);
    }
    return values;
}

// The state every command on the buffer's object starts from.
TEditResult CheckObject(TMapEditor& e) {
    // Asked first, because the lock test reads the buffer, which must hold an object by then.
    if (!e.HasObject()) return TEditResult::NoObject;
    if (e.LockedOut(e.Map().Buffer())) return TEditResult::Refused;
    return TEditResult::Done;
}

// Posts the buffer after a change and lets the screen redraw old and new places.
TEditResult PostChanged(TMapEditor& e, const TMapBox& before) {
    // `before` must be the bounds from ahead of the change: by now the buffer has the new shape,
    // and the old place could no longer be cleared from the screen.
    e.Map().PostObject();
    e.ChangedBox(before);
    // The new bounds are read after posting, so the object is checked for once more.
    if (e.HasObject()) e.ChangedBox(BoundsBox(e.Map().Buffer()));
    return TEditResult::Done;
}

// The node a node command acts on: its argument, or the node the menu was opened on.
std::optional<int32_t> NodeOf(TMapEditor& e, std::span<const std::string> args) {
    // An argument takes precedence over the menu's node.
    int32_t node = e.CurrentNode;
    if (!args.empty() && !ParseWhole(args[0], node)) return std::nullopt;
    const int32_t count = static_cast<int32_t>(e.Map().Buffer().Points().size());
    // CurrentNode is -1 when no menu node is set, so a command without an argument fails here and
    // its caller reports BadArguments.
    if (node < 0 || node >= count) return std::nullopt;
    // A Bézier's nodes are its anchors: every third point.
    if (TMapEditor::IsBezier(e.Map().Buffer().Kind) && node % 3 != 0) return std::nullopt;
    return node;
}

// "mpxMapMenuLock" [0|1]: toggles the lock of the object (or sets it); with
// several objects selected, all of them take the inverse of this one's.
class TLockCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "mpxMapMenuLock"; }
    // Lets the lock be changed while editing is switched off, since Run refuses only commands that
    // edit.
    bool Edits() const override { return false; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // CheckObject is not used on purpose: it refuses a locked object, and a lock could then
        // not be taken off.
        if (!e.HasObject()) return TEditResult::NoObject;
        if (args.size() > 1 || (args.size() == 1 && args[0] != "0" && args[0] != "1")) return TEditResult::BadArguments;
        TDataMap& map = e.Map();
        // Settled once, from the current object, before the loop moves the buffer to others. If
        // the current object is locked and two others are not, all three end up unlocked.
        const uint8_t target = args.empty() ? !map.Buffer().Locked : args[0] == "1";
        const TMapBox box = BoundsBox(map.Buffer());
        std::vector<int32_t> selection;
        for (int32_t i : e.SelectionList())
            if (map.InList(i)) selection.push_back(i);
        // Sorted and without repeats, so that each object is recorded and posted once; indexes
        // outside the list were already left out.
        std::sort(selection.begin(), selection.end());
        selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
        e.History().SetPending();
        // With fewer than two listed objects the command acts on the one in the buffer. If the
        // lock already has the wanted value, it stops before recording, so no empty step enters
        // the history.
        if (selection.size() < 2) {
            if (map.Buffer().Locked == target) return TEditResult::Nothing;
            e.RecordChange();
            map.Buffer().Locked = target;
            map.PostObject();
        } else {
            const int32_t current = map.CurrentIndex();
            // A copy, since SelectionList() hands out the live list and the loop below reloads the
            // buffer object by object.
            const std::vector<int32_t> kept = e.SelectionList();
            // One entry for the whole selection, so a single undo takes back the lock on all of
            // them.
            e.History().Record(TUndoKind::Change, selection);
            for (int32_t i : selection) {
                map.EditObject(i);
                map.Buffer().Locked = target;
                map.PostObject();
            }
            // The loop leaves the last object in the buffer; this brings back the one the user
            // had, and the list as it was.
            map.EditObject(current);
            e.SelectionList() = kept;
        }
        e.ChangedBox(box);
        return TEditResult::Done;
    }
};

// "Group" [ID...]: groups the selected objects (or the objects of those IDs).
class TGroupCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "Group"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        TDataMap& map = e.Map();
        // Starts from the selection; IDs, when given, replace it entirely and need no selected
        // object.
        std::vector<int32_t> indexes = e.SelectionList();
        if (!args.empty()) {
            indexes.clear();
            for (const std::string& a : args) {
                int32_t id = 0;
                if (!ParseWhole(a, id)) return TEditResult::BadArguments;
                // The topmost object of the ID, as a pick would find it.
                int32_t found = -1;
                // Runs from the end of the list and stops at the first match, so with one ID at 2
                // and 9 it takes 9.
                for (int32_t i = map.ObjectCount() - 1; i >= 0 && found < 0; --i)
                    if (map.Object(i).ID == id) found = i;
                if (found < 0) return TEditResult::BadArguments;
                indexes.push_back(found);
            }
        }
        // Two IDs may lead to one object, and the count below must be of different objects.
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        if (indexes.size() < 2) return TEditResult::Nothing;
        // At least two of the objects must be free to edit. With three picked and two of them
        // locked, the answer is Refused rather than Nothing.
        const size_t unlocked = static_cast<size_t>(std::count_if(
            indexes.begin(), indexes.end(), [&](int32_t i) { return map.InList(i) && !e.LockedOut(map.Object(i)); }));
        if (unlocked < 2) return TEditResult::Refused;
        // The new group sits one level above its deepest member: members of 0, 1 and 2 levels make
        // a group of 3. Locked objects are left out of this measure, as they are out of the count
        // above. The test comes before the history is touched.
        int deepest = 0;
        for (int32_t i : indexes)
            if (map.InList(i) && !e.LockedOut(map.Object(i))) deepest = std::max(deepest, GroupLevels(map.Object(i)));
        if (deepest + 1 > kMaxGroupLevels) return TEditResult::TooDeep;
        e.History().SetPending();
        map.Group(indexes);
        // The list held the indexes of the objects before grouping, and these no longer describe
        // the selection.
        e.SelectionList().clear();
        e.CurrentNode = -1;
        if (e.OnFullRedraw) e.OnFullRedraw();
        return TEditResult::Done;
    }
};

// "UnGroup": the group's members take its place at the end of the list.
class TUnGroupCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "UnGroup"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (!args.empty()) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        TDataMap& map = e.Map();
        // Another kind, or a group without member data, is left as it is.
        if (map.Buffer().Kind != cGroup || !map.Buffer().GroupData()) return TEditResult::Nothing;
        // Read while the buffer still holds the group; afterwards its bounds could not be had from
        // there.
        const TMapBox box = BoundsBox(map.Buffer());
        e.History().SetPending();
        map.UnGroup();
        map.SelectedObject = false;
        e.ChangedBox(box);
        return TEditResult::Done;
    }
};

// "CloneObject" [DX DY]: a copy shifted by 15 x 15 pixels (or DX, DY pixels).
class TCloneCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "CloneObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // Used when no arguments are given. DX and DY come as a pair: one alone is refused.
        int32_t dx = 15, dy = 15;
        if (!args.empty() && (args.size() != 2 || !ParseWhole(args[0], dx) || !ParseWhole(args[1], dy)))
            return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        // Set before the copy is made, because posting the copy is what enters it in the history.
        e.History().SetPending();
        // The shift is in pixels of the view; posting the copy records its append.
        e.Map().CloneObject(static_cast<float>(e.PixelsToMap(dx)), static_cast<float>(e.PixelsToMap(dy)));
        e.Map().SelectedObject = false;
        if (e.OnFullRedraw) e.OnFullRedraw();
        return TEditResult::Done;
    }
};

// "DeleteObject": the object in the buffer goes, and can be brought back by undo. Its bounds and
// index are read first, as neither can be had from the buffer once it is deleted.
class TDeleteCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "DeleteObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (!args.empty()) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        TDataMap& map = e.Map();
        const TMapBox box = BoundsBox(map.Buffer());
        const int32_t index = map.CurrentIndex();
        e.History().SetPending();
        // Recorded while the index still names the object. Record is called directly, not through
        // RecordChange, so a deletion gets its own entry even within a gesture.
        e.History().Record(TUndoKind::Delete, {index});
        map.DeleteObject(index, false);
        map.SelectedObject = false;
        e.CurrentNode = -1;
        e.ChangedBox(box);
        return TEditResult::Done;
    }
};

// "ToFront", "ToBack": the object is drawn after (before) every other of its layer.
class TOrderCommand final : public TEditCommand {
public:
    // One class serves both directions: the flag picks the name, the kind of history entry and the
    // map call, which must agree with each other.
    explicit TOrderCommand(bool front) : m_front(front) {}
    std::string_view Name() const override { return m_front ? "ToFront" : "ToBack"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (!args.empty()) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        TDataMap& map = e.Map();
        const TMapBox box = BoundsBox(map.Buffer());
        const int32_t index = map.CurrentIndex();
        e.History().SetPending();
        // Recorded with the index from before the move, since reordering gives the object another
        // place in the list.
        e.History().Record(m_front ? TUndoKind::ToFront : TUndoKind::ToBack, {index});
        if (m_front)
            map.ToFront(index);
        else
            map.ToBack(index);
        // The buffer follows its object (the list renumbers the current index with it).
        e.EndPress();
        // One box is enough: the order changes, the object's place on the map does not.
        e.ChangedBox(box);
        return TEditResult::Done;
    }

private:
    bool m_front;
};

// "ReinitCentre", "ReinitCentre1": the centre goes back to where a new object has it.
class TReinitCentreCommand final : public TEditCommand {
public:
    // Keeps a view, not a copy, of the name, so the text must live as long as the command; the
    // table passes string literals.
    explicit TReinitCentreCommand(std::string_view name) : m_name(name) {}
    std::string_view Name() const override { return m_name; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (!args.empty()) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        const TMapBox box = BoundsBox(e.Map().Buffer());
        e.History().SetPending();
        e.RecordChange();
        // Runs after the record, so that undo has the old centre to go back to.
        e.Map().ReinitCentre();
        return PostChanged(e, box);
    }

private:
    std::string_view m_name;
};

// The checks of every node command; the node, or the result to stop with.
struct TNodeTarget {
    // Node has a meaning only while Result is Done; on any other result it stays -1.
    TEditResult Result = TEditResult::Done;
    int32_t Node = -1;
};
// The order decides what the user is told: no object or a lock first, then a kind without nodes,
// and last a bad node number. Nothing is recorded here, so a caller may stop on the result without
// cleaning up.
TNodeTarget NodeTarget(TMapEditor& e, std::span<const std::string> args) {
    if (TEditResult r = CheckObject(e); r != TEditResult::Done) return {r};
    if (!TMapEditor::HasNodes(e.Map().Buffer().Kind)) return {TEditResult::Nothing};
    auto node = NodeOf(e, args);
    if (!node) return {TEditResult::BadArguments};
    return {TEditResult::Done, *node};
}

// The common end of the node commands. The current node is forgotten because inserting or deleting
// shifts the numbers after it, and the press is ended before the buffer is posted.
void NodeCommandEnds(TMapEditor& e, const TMapBox& before) {
    e.CurrentNode = -1;
    e.EndPress();
    PostChanged(e, before);
}

// "InsertPixel" [I [X Y]]: a node before node I: 10 pixels right and down of
// it, or at X, Y. A Bézier gains a whole segment (three points).
class TInsertNodeCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "InsertPixel"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // None, one or three arguments: an X without a Y is refused.
        if (args.size() == 2 || args.size() > 3) return TEditResult::BadArguments;
        // Empty when no place was given, which picks the default offset below; nullopt only when a
        // coordinate is not a number.
        auto at = Numbers(args, 1);
        if (!at) return TEditResult::BadArguments;
        // Only the node number is passed on, as the coordinates were read above; the min keeps an
        // empty list from being cut to one.
        TNodeTarget t = NodeTarget(e, args.first(std::min<size_t>(args.size(), 1)));
        if (t.Result != TEditResult::Done) return t.Result;
        TDataMap& map = e.Map();
        const TMapBox box = BoundsBox(map.Buffer());
        const int32_t i = t.Node;
        // A copy, because the insertions below change the list of points it comes from.
        const TMapPoint node = map.Buffer().Points()[static_cast<size_t>(i)];
        e.History().SetPending();
        e.RecordChange();
        const bool bezier = TMapEditor::IsBezier(map.Buffer().Kind);
        if (!at->empty()) {
            // Coordinates given here are map units, while the default offset is in pixels.
            const float x = static_cast<float>((*at)[0]), y = static_cast<float>((*at)[1]);
            // The three points of a Bézier start out in one place. Adding three keeps the count at
            // one more than a multiple of 3: 7 points become 10, and anchors stay on every third
            // index.
            for (int k = 0; k < (bezier ? 3 : 1); ++k) map.InsertPoint(i, x, y);
        } else {
            const float d = static_cast<float>(e.PixelsToMap(10));
            if (bezier) {
                for (int k = 0; k < 3; ++k) map.InsertPoint(i, node.X + d, node.Y + d);
            } else {
                // First a twin in the same place, then one of the two moves. For node 2, the twin
                // is 2 and the old node becomes 3; point 3 is shifted, so the new vertex follows
                // the node. For node 0, point 0 is shifted and the old node stays at 1.
                map.InsertPoint(i, node.X, node.Y);
                // Node 0 gains its new vertex before it; any other after it.
                const int32_t moved = i == 0 ? 0 : i + 1;
                map.SetPoint(moved, node.X + d, node.Y + d);
            }
        }
        NodeCommandEnds(e, box);
        return TEditResult::Done;
    }
};

// "DeletePixel" [I]: a node goes (a Bézier's with its two control points);
// an object that would be left too short to draw goes instead.
class TDeleteNodeCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "DeletePixel"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.size() > 1) return TEditResult::BadArguments;
        TNodeTarget t = NodeTarget(e, args);
        if (t.Result != TEditResult::Done) return t.Result;
        TDataMap& map = e.Map();
        const TMapBox box = BoundsBox(map.Buffer());
        // The count before deletion; both the test for too few points and the choice of the last
        // anchor depend on it.
        const int32_t i = t.Node, n = static_cast<int32_t>(map.Buffer().Points().size());
        const bool bezier = TMapEditor::IsBezier(map.Buffer().Kind);
        e.History().SetPending();
        // A Bézier of 4 points has one segment and would keep a single point; with 7 it keeps 4,
        // still a curve. Other kinds need two points left, so a line of 2 goes and a shape of 3
        // loses one node.
        if ((bezier && n <= 6) || (!bezier && n <= 2)) {
            const int32_t index = map.CurrentIndex();
            // Recorded as a deletion, not a change, so that undo puts the whole object back.
            e.History().Record(TUndoKind::Delete, {index});
            map.DeleteObject(index, false);
            map.SelectedObject = false;
            e.CurrentNode = -1;
            e.EndPress();
            e.ChangedBox(box);
            return TEditResult::Done;
        }
        e.RecordChange();
        if (bezier) {
            // The first of the three points to go. With 7 points, numbered 0 to 6, node 0 takes 0,
            // 1, 2; node 3 takes 2, 3, 4, its control points on both sides; node 6 takes 4, 5, 6.
            // What remains begins and ends with an anchor each time.
            const int32_t first = i == 0 ? 0 : i == n - 1 ? n - 3 : i - 1;
            // The same index three times, since the later points close up after each deletion.
            for (int k = 0; k < 3; ++k) map.DeletePoint(first);
        } else {
            map.DeletePoint(i);
        }
        NodeCommandEnds(e, box);
        return TEditResult::Done;
    }
};

// "AlignPixel" [I]: the node snaps to the nearest drawn vertex of another
// polygon or line within SizeRect + 3 pixels (only while ShowPointsObject is on).
class TAlignNodeCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "AlignPixel"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.size() > 1) return TEditResult::BadArguments;
        TNodeTarget t = NodeTarget(e, args);
        if (t.Result != TEditResult::Done) return t.Result;
        TDataMap& map = e.Map();
        // With the vertices switched off there is nothing to snap to, and the node stays.
        if (!map.Options.ShowPointsObject) return TEditResult::Nothing;
        const TMapPoint node = map.Buffer().Points()[static_cast<size_t>(t.Node)];
        auto target = e.SnapPoint(node);
        // Found out before recording, so a failed snap leaves no entry in the history.
        if (!target) return TEditResult::Nothing;
        const TMapBox box = BoundsBox(map.Buffer());
        e.History().SetPending();
        e.RecordChange();
        map.SetPoint(t.Node, target->X, target->Y);
        NodeCommandEnds(e, box);
        return TEditResult::Done;
    }
};

// "MovePixel" I X Y: node I goes to X, Y (a node drag).
class TMoveNodeCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "MovePixel"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.size() != 3) return TEditResult::BadArguments;
        // X and Y; the node number is read apart, as it must be whole.
        auto at = Numbers(args, 1);
        int32_t i = 0;
        if (!at || !ParseWhole(args[0], i)) return TEditResult::BadArguments;
        // Goes to the typed operation and not through NodeTarget, so that control points of a
        // Bézier can be dragged, which NodeOf would refuse.
        return e.MoveNode(i, (*at)[0], (*at)[1]);
    }
};

// "MoveObject" DX DY: the object moves by DX, DY map units (a move drag).
class TMoveCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "MoveObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // Reads all arguments first, so a word among them and a wrong count give the same answer.
        // The object, its lock and the editing switch are tested in MoveObject.
        auto d = Numbers(args);
        if (!d || d->size() != 2) return TEditResult::BadArguments;
        return e.MoveObject((*d)[0], (*d)[1]);
    }
};

// "RotateObject" DEG: the object turns about its centre (counter-clockwise on the screen).
class TRotateCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "RotateObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        auto d = Numbers(args);
        if (!d || d->size() != 1) return TEditResult::BadArguments;
        // The angle is passed on as given, in degrees, with no bringing into 0 to 360.
        return e.RotateObject((*d)[0]);
    }
};

// "ScaleObject" FX FY SX SY: every point moves away from (towards) the fixed
// point FX, FY by the factors SX, SY (a resize by a handle); a text or a note
// moves its anchor only.
class TScaleCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "ScaleObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        auto d = Numbers(args);
        if (!d || d->size() != 4) return TEditResult::BadArguments;
        // The fixed point comes first, then the factors; factors that are not above zero are
        // turned away in ScaleObject.
        return e.ScaleObject((*d)[0], (*d)[1], (*d)[2], (*d)[3]);
    }
};

// "SetCentre" X Y: the rotation centre goes to X, Y (a centre drag).
class TSetCentreCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "SetCentre"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        auto d = Numbers(args);
        if (!d || d->size() != 2) return TEditResult::BadArguments;
        return e.SetCentre((*d)[0], (*d)[1]);
    }
};

// "SetAddress" STREET HOUSE [TOWN [STREET1 HOUSE1]] (code page 1251): the
// object's address; all blank drops it.
class TSetAddressCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "SetAddress"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // Leaves 2, 3 or 5 arguments: a second street must come with its house.
        if (args.size() < 2 || args.size() == 4 || args.size() > 5) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        TDataMap& map = e.Map();
        const TMapBox box = BoundsBox(map.Buffer());
        e.History().SetPending();
        e.RecordChange();
        // A reference into the buffer's address, so the assignments below change the object
        // itself; it must come after the record.
        TAdres& a = map.BufferAddress();
        a.Street = args[0];
        a.House = args[1];
        // Parts not given are blanked, not kept: a call with street and house alone clears an
        // earlier town and second address.
        a.Town = args.size() > 2 ? args[2] : std::string();
        // Past the count test above, more than three arguments means exactly five, so args[4]
        // exists.
        a.Street1 = args.size() > 3 ? args[3] : std::string();
        a.House1 = args.size() > 3 ? args[4] : std::string();
        return PostChanged(e, box);
    }
};

// "SetProperty" NAME VALUE...: one field of the object's record — id,
// layer, category, height, alpha, pen COLOR WIDTH STYLE, brush COLOR STYLE —
// or text WORDS... (code page 1251), the words of a text object.
class TSetPropertyCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "SetProperty"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.empty()) return TEditResult::BadArguments;
        // Handled apart, because the words need not be numbers.
        if (args[0] == "text") return SetText(e, args.subspan(1));
        std::vector<int32_t> v;
        for (size_t i = 1; i < args.size(); ++i) {
            int32_t n = 0;
            if (!ParseWhole(args[i], n)) {
                double f = 0;
                // Widths and heights may be fractional.
                if (!ParseNumber(args[i], f)) return TEditResult::BadArguments;
                // Marks a value that is a number but not a whole one, keeping `v` in step with
                // `numbers`. For "pen 255 1.5 0", `v` holds 255, the mark and 0, and the width 1.5
                // is taken from `numbers`.
                n = INT32_MIN;
            }
            v.push_back(n);
        }
        // Cannot come back empty-handed: each value was already read as a number in the loop.
        auto numbers = Numbers(args, 1);
        const std::string& field = args[0];
        static const std::map<std::string, size_t, std::less<>> kArity = {
            {"id", 1}, {"layer", 1}, {"category", 1}, {"height", 1}, {"alpha", 1}, {"pen", 3}, {"brush", 2}};
        // The count is settled here, so the range tests can index the values without looking at
        // their number.
        auto arity = kArity.find(field);
        if (arity == kArity.end() || v.size() != arity->second) return TEditResult::BadArguments;
        // True for a whole number within the limits, both ends included. The mark is refused
        // first, which also rules out INT32_MIN typed as a real value.
        auto whole = [&](size_t i, int64_t lo, int64_t hi) { return v[i] != INT32_MIN && v[i] >= lo && v[i] <= hi; };
        // Each field's own limits. A height may be any finite number and a pen's width any that is
        // not negative, so both are tested in `numbers`; the last case is the id.
        const bool ok = field == "height" ? true
                        : field == "pen"  ? whole(0, INT32_MIN + 1, INT32_MAX) && (*numbers)[1] >= 0 && whole(2, 0, 6)
                        : field == "brush" ? whole(0, INT32_MIN + 1, INT32_MAX) && whole(1, 0, 7)
                        : field == "alpha" ? whole(0, 0, 255)
                        : field == "layer" ? whole(0, -64, 64)
                        : field == "category" ? whole(0, 0, kMaxCategory)
                                              : whole(0, INT32_MIN + 1, INT32_MAX);
        if (!ok) return TEditResult::BadArguments;
        // Comes after the arguments, so a wrong value is reported even when no object is selected.
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        // A reference: the assignments below write straight into the edit buffer, which
        // PostChanged then posts.
        TMpxMapObjectMem& rec = e.Map().Buffer();
        const TMapBox box = BoundsBox(rec);
        e.History().SetPending();
        e.RecordChange();
        if (field == "id") rec.ID = v[0];
        else if (field == "layer") rec.Layer = v[0];
        else if (field == "category") rec.Category = v[0];
        else if (field == "height") rec.SetHeight(static_cast<float>((*numbers)[0]));
        else if (field == "alpha") rec.Alpha = static_cast<uint8_t>(v[0]);
        else if (field == "pen") {
            rec.Pen.Color = v[0];
            rec.Pen.Width = static_cast<float>((*numbers)[1]);
            rec.Pen.Style = static_cast<uint8_t>(v[2]);
        } else {
            rec.Brush.Color = v[0];
            rec.Brush.Style = static_cast<uint8_t>(v[1]);
        }
        return PostChanged(e, box);
    }

private:
    static TEditResult SetText(TMapEditor& e, std::span<const std::string> words) {
        std::string joined;
        // Words are joined by one space: "Main" and "street" give "Main street".
        for (size_t i = 0; i < words.size(); ++i) joined += (i > 0 ? " " : "") + words[i];
        // Catches a call without words as well as one with a single empty word, so a text cannot
        // be emptied this way.
        if (joined.empty()) return TEditResult::BadArguments;
        if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
        TDataMap& map = e.Map();
        TMpxMapText text;
        if (map.Buffer().Kind != cText || !map.GetText(text)) return TEditResult::Nothing;
        // The same words again make no history entry.
        if (text.Text == joined) return TEditResult::Nothing;
        const TMapBox box = BoundsBox(map.Buffer());
        e.History().SetPending();
        e.RecordChange();
        text.Text = joined;
        map.SetText(text);  // the bounds follow the new words
        return PostChanged(e, box);
    }
};

// "DrawObject" KIND X Y X Y ...: a new object as the drawing instruments
// finish it — polygon (two points make a line), line, pixel, bezier and
// bezier-fill (4, 7, 10 ... points), rectangle and ellipse (two opposite corners).
class TDrawCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "DrawObject"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.empty()) return TEditResult::BadArguments;
        // A rectangle has no kind of its own; it is a polygon whose four corners are worked out
        // below.
        static const std::map<std::string, uint8_t, std::less<>> kKinds = {
            {"polygon", cPolygon}, {"line", cLine},       {"pixel", cPixel},         {"bezier", cBezier},
            {"bezier-fill", cBezierFill}, {"ellipse", cEllipse}, {"rectangle", cPolygon}};
        auto kind = kKinds.find(args[0]);
        auto numbers = Numbers(args, 1);
        // Coordinates come in pairs, so an odd count is refused. No coordinates at all is caught
        // by the least counts further down.
        if (kind == kKinds.end() || !numbers || numbers->size() % 2 != 0) return TEditResult::BadArguments;
        std::vector<TMapPoint> points;
        for (size_t i = 0; i < numbers->size(); i += 2)
            points.push_back({static_cast<float>((*numbers)[i]), static_cast<float>((*numbers)[i + 1])});
        const size_t n = points.size();
        uint8_t k = kind->second;
        const bool box = args[0] == "rectangle" || args[0] == "ellipse";
        if (box) {
            if (n != 2) return TEditResult::BadArguments;
            // Copies, because `points` is replaced on the next line. Corners 0, 0 and 10, 5 become
            // 0, 0; 10, 0; 10, 5; 0, 5, in order round the box.
            const TMapPoint a = points[0], c = points[1];
            points = {a, {c.X, a.Y}, c, {a.X, c.Y}};
        } else if (IsBezierKind(k) ? (n < 4 || (n - 1) % 3 != 0) : n < (k == cPixel ? 1u : 2u)) {
            return TEditResult::BadArguments;
        }
        if (k == cPolygon && !box && n == 2) k = cLine;  // a polygon finished after one press
        TDataMap& map = e.Map();
        // NewObjectKind is the map's setting for the next new object. It is borrowed for this one
        // append and put back, or the user's drawing instrument would change.
        const uint8_t kindBefore = map.NewObjectKind;
        map.NewObjectKind = k;
        map.AppendObject();
        map.NewObjectKind = kindBefore;
        // The object is still only in the buffer here; its points must be in place before it is
        // posted.
        for (size_t i = 0; i < points.size(); ++i) map.SetPoint(static_cast<int32_t>(i), points[i].X, points[i].Y);
        // Set ahead of the post, which is what writes the entry.
        e.History().SetPending();
        map.PostObject();  // records the append
        Created(e);
        return TEditResult::Done;
    }

    static bool IsBezierKind(uint8_t k) { return k == cBezier || k == cBezierFill; }
    // The new object stays in the edit buffer for the commands after it; nothing is shown selected.
    static void Created(TMapEditor& e) {
        // Shared with DrawText, and called after posting, so that the object has its index in the
        // list by now.
        TDataMap& map = e.Map();
        map.SelectedObject = false;
        e.SelectionList().clear();
        e.TypeOperand = 0;
        e.CurrentNode = -1;
        // The callback runs only if the object really is in the list, and gets the buffer itself.
        if (map.OnAfterCreateObject && map.InList(map.CurrentIndex()))
            map.OnAfterCreateObject(map.Buffer());
        if (e.OnFullRedraw) e.OnFullRedraw();
    }
};

// "DrawText" X Y SIZE WORD...: a text label at X, Y, SIZE map units high (code page 1251).
class TDrawTextCommand final : public TEditCommand {
public:
    std::string_view Name() const override { return "DrawText"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        if (args.size() < 4) return TEditResult::BadArguments;
        // Only the first three are read as numbers; the rest are words and may be anything.
        auto numbers = Numbers(args.first(3));
        // A label needs a height above zero.
        if (!numbers || (*numbers)[2] <= 0) return TEditResult::BadArguments;
        TMpxMapText text;
        text.X = static_cast<float>((*numbers)[0]);
        text.Y = static_cast<float>((*numbers)[1]);
        text.Size = static_cast<float>((*numbers)[2]);
        for (size_t i = 3; i < args.size(); ++i) text.Text += (i > 3 ? " " : "") + args[i];
        // Four arguments with an empty last one would give a label without text.
        if (text.Text.empty()) return TEditResult::BadArguments;
        TDataMap& map = e.Map();
        const uint8_t kindBefore = map.NewObjectKind;
        map.NewObjectKind = cText;
        map.AppendObject();
        map.NewObjectKind = kindBefore;
        // Place, size and words go in together, before the post, so that the entry in the history
        // has the finished label.
        map.SetText(text);
        e.History().SetPending();
        map.PostObject();
        TDrawCommand::Created(e);
        return TEditResult::Done;
    }
};

// "Undo", "Redo": back over the newest entry of the history, forth over the oldest undone.
class THistoryCommand final : public TEditCommand {
public:
    explicit THistoryCommand(bool back) : m_back(back) {}
    std::string_view Name() const override { return m_back ? "Undo" : "Redo"; }
    TEditResult Run(TMapEditor& e, std::span<const std::string> args) const override {
        // No object is asked for: undo must work with nothing selected, for instance after a
        // deletion.
        if (!args.empty()) return TEditResult::BadArguments;
        const bool went = m_back ? e.History().Undo() : e.History().Redo();
        if (!went) return TEditResult::Nothing;
        // The step may have changed or removed the object these referred to, and any press under
        // way is ended for the same reason.
        e.TypeOperand = 0;
        e.CurrentNode = -1;
        e.EndPress();
        // A step may touch objects anywhere on the map, so the whole view is redrawn instead of
        // one box.
        if (e.OnFullRedraw) e.OnFullRedraw();
        return TEditResult::Done;
    }

private:
    bool m_back;
};

// The table owns the commands for the life of the program. It is built on the first call and not
// changed afterwards, so pointers into it stay valid. A new command has to be added here to be
// found by name.
const std::vector<std::unique_ptr<TEditCommand>>& AllCommands() {
    static const std::vector<std::unique_ptr<TEditCommand>> commands = [] {
        std::vector<std::unique_ptr<TEditCommand>> c;
        c.push_back(std::make_unique<TLockCommand>());
        c.push_back(std::make_unique<TGroupCommand>());
        c.push_back(std::make_unique<TUnGroupCommand>());
        c.push_back(std::make_unique<TCloneCommand>());
        c.push_back(std::make_unique<TDeleteCommand>());
        c.push_back(std::make_unique<TOrderCommand>(true));
        c.push_back(std::make_unique<TOrderCommand>(false));
        c.push_back(std::make_unique<TReinitCentreCommand>("ReinitCentre"));
        c.push_back(std::make_unique<TReinitCentreCommand>("ReinitCentre1"));
        c.push_back(std::make_unique<TInsertNodeCommand>());
        c.push_back(std::make_unique<TDeleteNodeCommand>());
        c.push_back(std::make_unique<TAlignNodeCommand>());
        c.push_back(std::make_unique<TMoveNodeCommand>());
        c.push_back(std::make_unique<TMoveCommand>());
        c.push_back(std::make_unique<TRotateCommand>());
        c.push_back(std::make_unique<TSetCentreCommand>());
        c.push_back(std::make_unique<TScaleCommand>());
        c.push_back(std::make_unique<TSetAddressCommand>());
        c.push_back(std::make_unique<TSetPropertyCommand>());
        c.push_back(std::make_unique<TDrawCommand>());
        c.push_back(std::make_unique<TDrawTextCommand>());
        c.push_back(std::make_unique<THistoryCommand>(true));
        c.push_back(std::make_unique<THistoryCommand>(false));
        return c;
    }();
    return commands;
}

}  // namespace

// Compares names exactly, case included, and takes the first match, so names in the table must
// differ. The table keeps ownership: callers must not delete the result, which is nullptr for an
// unknown name.
const TEditCommand* FindEditCommand(std::string_view name) {
    for (const auto& c : AllCommands())
        if (c->Name() == name) return c.get();
    return nullptr;
}

// The list is new at each call, in the order of the table, but the commands in it are the shared
// ones.
std::vector<const TEditCommand*> EditCommands() {
    std::vector<const TEditCommand*> all;
    for (const auto& c : AllCommands()) all.push_back(c.get());
    return all;
}

// ---- the typed editing operations -------------------------------------------------------------

namespace {

// Runs a change of the edit buffer's object as one undoable step: refused
// while editing is off or the object is locked; `change` says false for
// arguments it cannot use (before anything is recorded).
template <class Check, class Change>
TEditResult ChangeObject(TMapEditor& e, Check&& check, Change&& change) {
    // Tested here too, because a drag calls the typed operations directly, without passing through
    // Run.
    if (!e.Map().Options.mpEdit) return TEditResult::Refused;
    if (TEditResult r = CheckObject(e); r != TEditResult::Done) return r;
    // Runs after CheckObject, so `check` may read the buffer, and before the record, so a refusal
    // leaves no trace.
    if (TEditResult r = check(); r != TEditResult::Done) return r;
    const TMapBox box = BoundsBox(e.Map().Buffer());
    e.History().SetPending();
    // RecordChange, not Record, so that repeated calls within a gesture fold into one entry.
    e.RecordChange();
    change(e.Map());
    return PostChanged(e, box);
}

// The check for operations that can use any arguments they are given.
TEditResult Fine() { return TEditResult::Done; }

}  // namespace

// The shift is relative to where the object is now, so a drag must pass the distance since its
// last call, not since its start.
TEditResult TMapEditor::MoveObject(double dx, double dy) {
    return ChangeObject(*this, Fine, [&](TDataMap& map) {
        map.MoveObject(map.Buffer(), static_cast<float>(dx), static_cast<float>(dy));
    });
}

// Turns from the present position, so angles add up: two calls with 45 make a quarter turn.
TEditResult TMapEditor::RotateObject(double degrees) {
    return ChangeObject(*this, Fine, [&](TDataMap& map) { map.RotateCurrent(degrees); });
}

// The place is absolute, unlike the shift of MoveObject, so repeating a call changes nothing more.
TEditResult TMapEditor::MoveNode(int32_t node, double x, double y) {
    return ChangeObject(
        *this,
        [&] {
            // Read from the buffer at the time of the check, once CheckObject has made sure it
            // holds an object.
            const TMpxMapObjectMem& rec = m_map.Buffer();
            if (!HasNodes(rec.Kind)) return TEditResult::Nothing;
            // Any point moves, a Bézier's control points too.
            if (node < 0 || node >= static_cast<int32_t>(rec.Points().size())) return TEditResult::BadArguments;
            return TEditResult::Done;
        },
        [&](TDataMap& map) { map.SetPoint(node, static_cast<float>(x), static_cast<float>(y)); });
}

TEditResult TMapEditor::ScaleObject(double fx, double fy, double sx, double sy) {
    // Written as a negation so that NaN is refused too, which a test for zero or less would let
    // through. A zero factor would flatten the object for good. This comes ahead of the editing
    // switch, so bad factors are reported even with editing off.
    if (!(sx > 0) || !(sy > 0)) return TEditResult::BadArguments;
    return ChangeObject(*this, Fine, [&](TDataMap& map) { map.ScaleObject(map.Buffer(), fx, fy, sx, sy); });
}

// Moves only the centre; the object's points stay, and later turns go round the new place.
TEditResult TMapEditor::SetCentre(double x, double y) {
    return ChangeObject(*this, Fine, [&](TDataMap& map) {
        map.Buffer().CenterX = static_cast<float>(x);
        map.Buffer().CenterY = static_cast<float>(y);
    });
}

}  // namespace urbis
