// The editing commands and the undo history: every command gone back over
// and forth again leaves the map byte for byte as it was (through the stream
// writer), the history keeps to its bounds, locked objects refuse edits,
// node editing keeps curves drawable, the found and blink lists keep naming
// the same objects, and the popup menus show what the object allows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "map/interact/edit_commands.h"
#include "map/interact/map_menus.h"
#include "map/interact/map_widget.h"
#include "map/model/map_stream.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<std::string>;

// A small map: a square, a polyline, a Bézier line, a three-point polygon, a
// two-point line, a group holding a group, a text — one of each thing the
// commands treat apart.
class EditFixture {
public:
    // The view, the search and the editor are handed the members built before them, so the order
    // in which the members are declared below is part of this line.
    EditFixture() : m_view(m_map), m_search(m_map, m_view), m_editor(m_map, m_search) {
        // Texts take their size from the fonts, so that turning one shows.
        static TQtTextMeasurer measurer;
        // The map is given the measurer's address. The measurer is static so that it outlives each
        // fixture and is built once, when the first fixture is made rather than at program start.
        m_map.SetTextMeasurer(&measurer);
        // More levels than a test here records, so no entry falls off the history unless a test
        // lowers this itself.
        m_map.Options.UndoLevels = 100;
        m_map.Options.mpLocked = true;
        // AlignPixel works only while this is on; the snapping test turns it off to show that.
        m_map.Options.ShowPointsObject = true;
        Draw({"polygon", "0", "0", "100", "0", "100", "100", "0", "100"});            // 0
        Draw({"line", "200", "0", "300", "0", "300", "100"});                         // 1
        Draw({"bezier", "400", "0", "420", "-20", "480", "-20", "500", "0", "520", "20", "580", "20", "600", "0"});  // 2
        Draw({"polygon", "0", "200", "50", "250", "0", "300"});                       // 3
        // The end (104, 97) lies 4 and 3 units from the corner (100, 100), so 5 units away: near
        // enough to snap at scale 100, where 7 pixels are 7 units.
        Draw({"line", "200", "200", "104", "97"});                                    // 4: ends near the square's corner
        Draw({"rectangle", "700", "0", "750", "50"});                                 // 5
        Draw({"ellipse", "800", "0", "850", "50"});                                   // 6
        Draw({"line", "900", "0", "950", "50"});                                      // 7
        // 5 and 6 grouped, then that group with 7: a group inside a group (now at 5).
        Expect(m_editor.Run("Group", Words{"5", "6"}));
        // The words are IDs, not list positions. Eight objects took the IDs 0 to 7, so the first
        // group got 8, although the list has just seven entries by now. The children keep list
        // order, not word order: the line comes first and the inner group second.
        Expect(m_editor.Run("Group", Words{"8", "7"}));
        Expect(m_editor.Run("DrawText", Words{"0", "400", "20", "Label"}));          // 6
        // Building the map recorded entries of its own. Forgetting them lets a test count from
        // zero, and stops its undo from taking the fixture apart.
        m_editor.History().Clear();
        // Tests start with nothing picked, so a case that selects nothing really runs without a
        // selection.
        m_editor.Unselect();
    }

    void Draw(Words words) { Expect(m_editor.Run("DrawObject", words)); }
    // The fatal gtest assertions return from the function they stand in, which a constructor does
    // not allow, so they need this void helper. A failure leaves only the helper: the constructor
    // goes on, and the test is still marked as failed.
    static void Expect(TEditResult r) { ASSERT_EQ(r, TEditResult::Done); }
    // The whole map as the writer stores it. Comparing two of these compares everything the format
    // holds, so a test need not list the fields a command may touch.
    Bytes Stream() const { return WriteMapStream(m_map); }

    // Keep this order: members are built from top to bottom and destroyed from bottom to top, so
    // the map is there before the three that refer to it and goes after them.
    TDataMap m_map;
    TMapView m_view;
    TMapSearch m_search;
    TMapEditor m_editor;
};

// One row of the table below: what to select, then the command and its words. The words are given
// as text because Run parses them itself.
struct CommandCase {
    const char* Label;
    int32_t Select;        // list index selected first; -1 none
    // Added to the first selection one by one, for commands that work on several objects.
    std::vector<int32_t> AlsoSelect;
    const char* Command;
    Words Args;
};

// gtest finds this by argument lookup when it reports a failing case; without it the report would
// show the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Label; }

class CommandUndo : public ::testing::TestWithParam<CommandCase> {};

// Runs one command, then goes back, forth and back again, comparing the whole stream at each stop.
// The second way back matters because an entry swaps sides: a redo that stored the wrong state
// would pass the first undo and fail here.
TEST_P(CommandUndo, UndoRestoresTheMapAndRedoRepeatsTheCommand) {
    const CommandCase& c = GetParam();
    EditFixture f;
    // Drawing and grouping by IDs need no selection, so -1 skips this step and leaves the map
    // without a pick.
    if (c.Select >= 0) {
        ASSERT_TRUE(f.m_editor.Select(c.Select, false));
    }
    // The second argument true adds to the selection; false, as above, replaces it.
    for (int32_t i : c.AlsoSelect) ASSERT_TRUE(f.m_editor.Select(i, true));
    // Taken after selecting, so that the comparison covers the command alone and not what picking
    // an object may do.
    const Bytes before = f.Stream();
    const int32_t countBefore = f.m_map.ObjectCount();
    ASSERT_EQ(f.m_editor.Run(c.Command, c.Args), TEditResult::Done);
    const Bytes after = f.Stream();
    // Without this check a command that did nothing would pass all that follows, as every state
    // would be equal.
    EXPECT_NE(after, before) << "the command changed nothing";
    ASSERT_EQ(f.m_editor.History().UndoCount(), 1u) << "one command, one entry";

    ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
    EXPECT_EQ(f.Stream(), before);
    EXPECT_EQ(f.m_map.ObjectCount(), countBefore);
    // After going back the pick must be gone, so a further edit has to select again.
    EXPECT_FALSE(f.m_map.BufferValid()) << "the buffer would share what the history now keeps";
    ASSERT_EQ(f.m_editor.Run("Redo"), TEditResult::Done);
    EXPECT_EQ(f.Stream(), after);
    // And back again: the entry holds the other side each time.
    ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
    EXPECT_EQ(f.Stream(), before);
    // The single entry is used up, so a second step back finds nothing and says so rather than
    // failing.
    EXPECT_EQ(f.m_editor.Run("Undo"), TEditResult::Nothing);
}

// A new command is covered by adding a row. The label becomes part of the test's name, so it must
// be unique and made of letters and digits. The rows lean on the fixture's positions: 0 is the
// square, 2 the Bézier line, 4 the two-point line, 5 the nested group and 6 the text.
// NodeDeleteWholeLine, for example, takes a node from object 4, which cannot live with one point,
// so undo has to bring back a whole object.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandUndo,
    ::testing::Values(
        CommandCase{"MovePolygon", 0, {}, "MoveObject", {"10", "-5"}},
        CommandCase{"MoveNestedGroup", 5, {}, "MoveObject", {"3", "4"}},
        CommandCase{"RotateLine", 1, {}, "RotateObject", {"30"}},
        CommandCase{"RotateText", 6, {}, "RotateObject", {"45"}},
        CommandCase{"Clone", 0, {}, "CloneObject", {}},
        CommandCase{"CloneGroup", 5, {}, "CloneObject", {"5", "0"}},
        CommandCase{"Delete", 1, {}, "DeleteObject", {}},
        CommandCase{"DeleteGroup", 5, {}, "DeleteObject", {}},
        CommandCase{"ToFront", 0, {}, "ToFront", {}},
        CommandCase{"ToBack", 4, {}, "ToBack", {}},
        CommandCase{"GroupSelection", 0, {3, 1}, "Group", {}},
        CommandCase{"GroupByIds", -1, {}, "Group", {"1", "3"}},
        CommandCase{"UngroupOuter", 5, {}, "UnGroup", {}},
        CommandCase{"Lock", 0, {}, "mpxMapMenuLock", {}},
        CommandCase{"LockSelection", 0, {1, 2}, "mpxMapMenuLock", {}},
        CommandCase{"SetCentre", 0, {}, "SetCentre", {"5", "5"}},
        CommandCase{"ScalePolygon", 0, {}, "ScaleObject", {"100", "100", "1.5", "0.5"}},
        CommandCase{"ScaleNestedGroup", 5, {}, "ScaleObject", {"700", "0", "2", "1"}},
        CommandCase{"ScaleTextAnchor", 6, {}, "ScaleObject", {"-10", "0", "3", "1"}},
        CommandCase{"AddressWithNewNames", 0, {}, "SetAddress", {"NEW STREET", "7", "NEW TOWN", "SIDE STREET", "2"}},
        CommandCase{"Property", 0, {}, "SetProperty", {"pen", "255", "2.5", "1"}},
        CommandCase{"TextWords", 6, {}, "SetProperty", {"text", "Longer", "label"}},
        CommandCase{"NodeMovePolygon", 0, {}, "MovePixel", {"2", "150", "150"}},
        CommandCase{"NodeMoveBezierControl", 2, {}, "MovePixel", {"1", "410", "-40"}},
        CommandCase{"NodeAddPolygon", 0, {}, "InsertPixel", {"2"}},
        CommandCase{"NodeAddLineAt", 1, {}, "InsertPixel", {"1", "250", "50"}},
        CommandCase{"NodeAddBezier", 2, {}, "InsertPixel", {"3"}},
        CommandCase{"NodeDeletePolygon", 0, {}, "DeletePixel", {"1"}},
        CommandCase{"NodeDeleteBezierInner", 2, {}, "DeletePixel", {"3"}},
        CommandCase{"NodeDeleteWholeLine", 4, {}, "DeletePixel", {"0"}},
        CommandCase{"NodeAlign", 4, {}, "AlignPixel", {"1"}},
        CommandCase{"DrawPolygon", -1, {}, "DrawObject", {"polygon", "10", "10", "20", "10", "20", "20"}},
        CommandCase{"DrawBezierFill", -1, {}, "DrawObject", {"bezier-fill", "0", "0", "1", "1", "2", "2", "3", "0"}},
        CommandCase{"DrawText", -1, {}, "DrawText", {"5", "5", "12", "Hello", "there"}}),
    [](const auto& info) { return std::string(info.param.Label); });

// The second change to the same pick through a drag records nothing more;
// a command records its own entry each time.
TEST(UndoHistory, EachCommandIsOneStepAndUndoGoesThroughTheWholeHistory) {
    EditFixture f;
    // states[k] is the map after k commands, with the untouched map at 0.
    std::vector<Bytes> states{f.Stream()};
    ASSERT_TRUE(f.m_editor.Select(0, false));
    const std::pair<std::string, Words> commands[] = {
        {"MoveObject", {"5", "5"}}, {"RotateObject", {"10"}}, {"MoveObject", {"-1", "2"}}};
    for (const auto& [name, args] : commands) {
        // A command may leave the pick in place or drop it. Selecting again only when it is gone
        // lets commands follow one another on the same pick where they can, and each must still
        // make its own entry.
        if (!f.m_map.BufferValid()) {
            ASSERT_TRUE(f.m_editor.Select(0, false));
        }
        ASSERT_EQ(f.m_editor.Run(name, args), TEditResult::Done);
        states.push_back(f.Stream());
    }
    // Ends the run with a deletion, so the way back must also restore an object that is no longer
    // in the list, not just changed values.
    ASSERT_TRUE(f.m_editor.Select(1, false));
    ASSERT_EQ(f.m_editor.Run("DeleteObject"), TEditResult::Done);
    states.push_back(f.Stream());
    // Three commands and the deletion make four entries for five states.
    ASSERT_EQ(f.m_editor.History().UndoCount(), states.size() - 1);
    // The index drops before the body runs: with five states k takes 3, 2, 1 and 0, which are the
    // states reached by the successive undos.
    for (size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
        EXPECT_EQ(f.Stream(), states[k]) << "after going back to state " << k;
    }
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_EQ(f.m_editor.Run("Redo"), TEditResult::Done);
        EXPECT_EQ(f.Stream(), states[k]) << "after going forth to state " << k;
    }
    // A new command after going back drops what could have been gone forth to.
    f.m_editor.Run("Undo");
    ASSERT_TRUE(f.m_editor.Select(0, false));
    // The deletion was just gone back over and waits to be redone. Recording a new entry must drop
    // it, or a redo would apply it to a map it was not made for.
    ASSERT_EQ(f.m_editor.Run("ToFront"), TEditResult::Done);
    EXPECT_EQ(f.m_editor.History().RedoCount(), 0u);
    EXPECT_EQ(f.m_editor.Run("Redo"), TEditResult::Nothing);
}

TEST(UndoHistory, KeepsToItsLevelsAndItsMemoryLimit) {
    struct Case {
        int32_t Levels;
        size_t MemoryLimit;
        int Recordings;
        size_t Kept;
    };
    // The rows cover one recording more than the levels allow, a few more, a single level, no
    // history at all, and a limit of one byte. The last keeps one entry: the newest stays even
    // when it alone is over the limit.
    for (const Case& c : {Case{20, size_t{64} << 20, 21, 20}, Case{3, size_t{64} << 20, 5, 3},
                          Case{1, size_t{64} << 20, 2, 1}, Case{0, size_t{64} << 20, 4, 0},
                          Case{20, 1, 5, 1}}) {
        SCOPED_TRACE(testing::Message() << "levels " << c.Levels << ", limit " << c.MemoryLimit);
        EditFixture f;
        // Set after the fixture has cleared its history, so the bound applies just to the entries
        // recorded below.
        f.m_map.Options.UndoLevels = c.Levels;
        f.m_editor.History().MemoryLimit = c.MemoryLimit;
        std::vector<bool> actions;
        // The flag tells whether there is anything to go back over; keeping each report lets the
        // test check their number as well as the last value.
        f.m_editor.History().OnUndoAction = [&](bool active) { actions.push_back(active); };
        std::vector<Bytes> states{f.Stream()};
        for (int k = 0; k < c.Recordings; ++k) {
            ASSERT_TRUE(f.m_editor.Select(0, false));
            ASSERT_EQ(f.m_editor.Run("MoveObject", Words{"1", "0"}), TEditResult::Done);
            states.push_back(f.Stream());
        }
        EXPECT_EQ(f.m_editor.History().UndoCount(), c.Kept);
        // Holds for zero levels too: nothing is kept there, but a listener still hears of each
        // attempt, with false.
        ASSERT_EQ(actions.size(), static_cast<size_t>(c.Recordings)) << "one report per recording attempt";
        EXPECT_EQ(actions.back(), c.Kept > 0);
        // The one-byte row is left out because its single kept entry is larger than the limit.
        if (c.MemoryLimit > 1000) {
            EXPECT_LE(f.m_editor.History().MemoryUsed(), c.MemoryLimit);
        }
        // Going back over all that is kept reaches the state that many steps back, no further.
        for (size_t k = 0; k < c.Kept; ++k) ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
        EXPECT_EQ(f.m_editor.Run("Undo"), TEditResult::Nothing);
        // Five recordings with three kept give six states, so three steps back end at index 6 - 1
        // - 3 = 2: the two oldest moves can no longer be undone.
        EXPECT_EQ(f.Stream(), states[states.size() - 1 - c.Kept]);
    }
}

// Withdrawing goes back over the newest entry and leaves nothing to go forth to;
// the entries before it stay.
TEST(UndoHistory, WithdrawForgetsTheNewestEntry) {
    EditFixture f;
    ASSERT_TRUE(f.m_editor.Select(0, false));
    ASSERT_EQ(f.m_editor.Run("MoveObject", Words{"5", "5"}), TEditResult::Done);
    const Bytes moved = f.Stream();
    ASSERT_EQ(f.m_editor.Run("DrawObject", Words{"line", "0", "0", "9", "9"}), TEditResult::Done);
    // Takes the drawn line off again. Unlike Undo, it must not leave the line waiting to be
    // redone.
    ASSERT_TRUE(f.m_editor.History().Withdraw());
    EXPECT_EQ(f.Stream(), moved);
    EXPECT_FALSE(f.m_editor.History().CanRedo());
    EXPECT_EQ(f.m_editor.History().UndoCount(), 1u);
    ASSERT_TRUE(f.m_editor.History().Withdraw());
    // With both entries gone there is nothing to withdraw, and the call answers false.
    EXPECT_FALSE(f.m_editor.History().Withdraw());
}

TEST(UndoHistory, LoadingAndClearingEmptyIt) {
    EditFixture f;
    ASSERT_TRUE(f.m_editor.Select(0, false));
    ASSERT_EQ(f.m_editor.Run("DeleteObject"), TEditResult::Done);
    // Starts as true so that the false expected after loading can come only from the callback.
    bool active = true;
    f.m_editor.History().OnUndoAction = [&](bool a) { active = a; };
    const Bytes stream = f.Stream();
    ByteSource source(stream);
    // Entries refer to the map they were recorded on, so even loading the same content again has
    // to empty the history.
    ASSERT_TRUE(f.m_map.LoadMap(source, false).Ok);
    EXPECT_FALSE(active);
    EXPECT_FALSE(f.m_editor.History().CanUndo());
    ASSERT_TRUE(f.m_editor.Select(0, false));
    // A fresh recording after the load must report true again; this also gives ClearMap below
    // something to empty.
    ASSERT_EQ(f.m_editor.Run("DeleteObject"), TEditResult::Done);
    EXPECT_TRUE(active);
    f.m_map.ClearMap();
    EXPECT_FALSE(active);
    EXPECT_EQ(f.m_editor.Run("Undo"), TEditResult::Nothing);
}

TEST(EditCommands, LockedObjectsRefuseEveryEditUntilUnlocked) {
    EditFixture f;
    ASSERT_TRUE(f.m_editor.Select(2, false));
    ASSERT_EQ(f.m_editor.Run("mpxMapMenuLock"), TEditResult::Done);
    ASSERT_TRUE(f.m_map.Object(2).Locked);
    // Taken with the lock already set, since the lock is part of what the stream holds; the edits
    // below must leave exactly this.
    const Bytes locked = f.Stream();
    // The lock command made an entry of its own, so the count to hold is not zero.
    const size_t entries = f.m_editor.History().UndoCount();
    // The node commands name node 0, a real anchor of the curve, so that the lock and not a wrong
    // argument is what turns them down.
    const std::pair<const char*, Words> edits[] = {
        {"MoveObject", {"1", "1"}}, {"RotateObject", {"5"}}, {"CloneObject", {}}, {"DeleteObject", {}},
        {"ToFront", {}},           {"ToBack", {}},          {"MovePixel", {"0", "1", "1"}}, {"InsertPixel", {"0"}},
        {"DeletePixel", {"0"}},    {"ReinitCentre", {}},    {"SetAddress", {"A", "1"}}, {"SetProperty", {"layer", "3"}}};
    for (const auto& [name, args] : edits) {
        SCOPED_TRACE(name);
        // Selected anew for each edit, so that no result depends on what the edit before it did to
        // the pick.
        ASSERT_TRUE(f.m_editor.Select(2, false));
        EXPECT_EQ(f.m_editor.Run(name, args), TEditResult::Refused);
        EXPECT_EQ(f.Stream(), locked);
    }
    ASSERT_TRUE(f.m_editor.Select(2, false));
    ASSERT_TRUE(f.m_editor.Select(0, true));
    // The locked curve does not count, which leaves the square alone, and a group needs at least
    // two.
    EXPECT_EQ(f.m_editor.Run("Group"), TEditResult::Refused) << "one unlocked object makes no group";
    EXPECT_EQ(f.m_editor.History().UndoCount(), entries) << "refused edits record nothing";
    // With the lock rule off the lock holds nothing back.
    f.m_map.Options.mpLocked = false;
    // The object still carries its lock here; the option decides whether the lock is obeyed.
    ASSERT_TRUE(f.m_editor.Select(2, false));
    EXPECT_EQ(f.m_editor.Run("MoveObject", Words{"1", "1"}), TEditResult::Done);
    f.m_map.Options.mpLocked = true;
    ASSERT_TRUE(f.m_editor.Select(2, false));
    // With the word 0 the command sets the lock off instead of toggling it. It has to work on a
    // locked object, or nothing could ever be unlocked.
    ASSERT_EQ(f.m_editor.Run("mpxMapMenuLock", Words{"0"}), TEditResult::Done);
    ASSERT_TRUE(f.m_editor.Select(2, false));
    EXPECT_EQ(f.m_editor.Run("MoveObject", Words{"1", "1"}), TEditResult::Done);
    // Editing off refuses edits but not the lock toggle.
    f.m_map.Options.mpEdit = false;
    ASSERT_TRUE(f.m_editor.Select(0, false));
    EXPECT_EQ(f.m_editor.Run("MoveObject", Words{"1", "1"}), TEditResult::Refused);
    EXPECT_EQ(f.m_editor.Run("mpxMapMenuLock"), TEditResult::Done);
}

// Copies the points out, so that the result stays as it was when the map is edited later and can
// be compared with a plain list.
std::vector<TMapPoint> Points(const TDataMap& map, int32_t i) {
    auto p = map.Object(i).Points();
    return {p.begin(), p.end()};
}

TEST(EditCommands, NodeEditingKeepsEveryKindDrawable) {
    EditFixture f;
    // One pixel is one unit at this scale, so the pixel offset of a new node can be read straight
    // from the coordinates.
    f.m_view.SetScale(100);  // ten pixels are ten map units
    // Node 0 of a polyline: the new vertex 10 pixels right and down, before it.
    ASSERT_TRUE(f.m_editor.Select(1, false));
    // Node 0 is (200, 0), so the new vertex is (210, 10) and goes in front: the line grows at its
    // open start.
    ASSERT_EQ(f.m_editor.Run("InsertPixel", Words{"0"}), TEditResult::Done);
    EXPECT_EQ(Points(f.m_map, 1), (std::vector<TMapPoint>{{210, 10}, {200, 0}, {300, 0}, {300, 100}}));
    // An inner node: the copy stays and the node after it moves.
    ASSERT_TRUE(f.m_editor.Select(1, false));
    // Node 2 is now (300, 0). It stays at index 2, and the moved one, (310, 10), lands at index 3.
    ASSERT_EQ(f.m_editor.Run("InsertPixel", Words{"2"}), TEditResult::Done);
    EXPECT_EQ(Points(f.m_map, 1), (std::vector<TMapPoint>{{210, 10}, {200, 0}, {300, 0}, {310, 10}, {300, 100}}));
    // A three-point polygon keeps two; a two-point line goes whole.
    ASSERT_TRUE(f.m_editor.Select(3, false));
    ASSERT_EQ(f.m_editor.Run("DeletePixel", Words{"1"}), TEditResult::Done);
    EXPECT_EQ(Points(f.m_map, 3), (std::vector<TMapPoint>{{0, 200}, {0, 300}}));
    const int32_t count = f.m_map.ObjectCount();
    // When the line goes, the next object slides into position 4, so the ID and not the position
    // tells that it is gone.
    const int32_t lineId = f.m_map.Object(4).ID;
    ASSERT_TRUE(f.m_editor.Select(4, false));
    ASSERT_EQ(f.m_editor.Run("DeletePixel", Words{"1"}), TEditResult::Done);
    EXPECT_EQ(f.m_map.ObjectCount(), count - 1);
    EXPECT_NE(f.m_map.Object(4).ID, lineId);
    EXPECT_FALSE(f.m_map.BufferValid());

    // A Bézier: nodes are anchors; a segment comes and goes whole.
    ASSERT_TRUE(f.m_editor.Select(2, false));
    // In a Bézier line the anchors stand at 0, 3, 6 and so on; the points between them shape the
    // curve and cannot be removed alone.
    EXPECT_EQ(f.m_editor.Run("DeletePixel", Words{"1"}), TEditResult::BadArguments) << "a control point is no node";
    // Three points go in at index 3, so 7 become 10 and the count stays of the form 3n + 1, which
    // the curve needs to be drawn. All three lie 10 pixels right and down of the anchor (500, 0),
    // at (510, 10).
    ASSERT_EQ(f.m_editor.Run("InsertPixel", Words{"3"}), TEditResult::Done);
    auto curve = Points(f.m_map, 2);
    ASSERT_EQ(curve.size(), 10u);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(curve[static_cast<size_t>(k)], (TMapPoint{510, 10}));
    EXPECT_EQ(curve[6], (TMapPoint{500, 0})) << "the node follows the new segment";
    // The last anchor and then the first, the two ends where no segment lies on one side. Each
    // takes three points along: 10 become 7, then 4.
    for (const char* node : {"9", "0"}) {
        ASSERT_TRUE(f.m_editor.Select(2, false));
        ASSERT_EQ(f.m_editor.Run("DeletePixel", Words{node}), TEditResult::Done);
        EXPECT_EQ(f.m_map.Object(2).Points().size() % 3, 1u);
    }
    EXPECT_EQ(Points(f.m_map, 2), (std::vector<TMapPoint>{{510, 10}, {510, 10}, {510, 10}, {500, 0}}));
    const int32_t before = f.m_map.ObjectCount();
    ASSERT_TRUE(f.m_editor.Select(2, false));
    // Four points are a single segment. Losing an anchor would leave too few for a curve, so the
    // object goes whole.
    ASSERT_EQ(f.m_editor.Run("DeletePixel", Words{"0"}), TEditResult::Done);
    EXPECT_EQ(f.m_map.ObjectCount(), before - 1) << "a Bézier of 4 points cannot lose a node";

    // Nodes of kinds without nodes, and nodes past the end.
    int32_t group = 0;
    while (f.m_map.Object(group).Kind != cGroup) ++group;
    // Looked up by kind because the two objects deleted above stood before it, so it has moved
    // from position 5 to 3.
    ASSERT_TRUE(f.m_editor.Select(group, false));
    EXPECT_EQ(f.m_editor.Run("InsertPixel", Words{"0"}), TEditResult::Nothing);
    ASSERT_TRUE(f.m_editor.Select(0, false));
    // The square's nodes are 0 to 3, so 4 is the first number past the end.
    EXPECT_EQ(f.m_editor.Run("DeletePixel", Words{"4"}), TEditResult::BadArguments);
    EXPECT_EQ(f.m_editor.Run("MovePixel", Words{"1", "x", "2"}), TEditResult::BadArguments);
}

TEST(EditCommands, AlignPixelSnapsOnlyWhilePointsAreShown) {
    EditFixture f;
    // At this scale the snapping reach of 7 pixels is 7 map units.
    f.m_view.SetScale(100);
    // The two-point line's end moved next to the square's corner (100, 100).
    ASSERT_TRUE(f.m_editor.Select(4, false));
    f.m_map.Options.ShowPointsObject = false;
    ASSERT_TRUE(f.m_editor.Select(4, false));
    // The corner is near enough here, so the hidden points are the one reason for doing nothing.
    EXPECT_EQ(f.m_editor.Run("AlignPixel", Words{"1"}), TEditResult::Nothing);
    f.m_map.Options.ShowPointsObject = true;
    ASSERT_TRUE(f.m_editor.Select(4, false));
    // Same node and same place as before, but now it moves from (104, 97) onto the corner.
    ASSERT_EQ(f.m_editor.Run("AlignPixel", Words{"1"}), TEditResult::Done);
    EXPECT_EQ(Points(f.m_map, 4)[1], (TMapPoint{100, 100}));
    ASSERT_TRUE(f.m_editor.Select(4, false));
    ASSERT_EQ(f.m_editor.Run("MovePixel", Words{"1", "120", "98"}), TEditResult::Done);
    ASSERT_TRUE(f.m_editor.Select(4, false));
    EXPECT_EQ(f.m_editor.Run("AlignPixel", Words{"1"}), TEditResult::Nothing) << "20 units is beyond 7 pixels";
}

TEST(EditCommands, GroupsInsideGroupsComeApartOneLevelAtATime) {
    EditFixture f;
    ASSERT_TRUE(f.m_editor.Select(5, false));
    ASSERT_EQ(f.m_map.Buffer().Kind, cGroup);
    const auto* outer = f.m_map.Buffer().Children();
    // The inner group counts as one child, not as its two members.
    ASSERT_EQ(outer->size(), 2u);
    EXPECT_EQ((*outer)[0].Kind, cLine);
    EXPECT_EQ((*outer)[1].Kind, cGroup);
    const int32_t count = f.m_map.ObjectCount();
    ASSERT_EQ(f.m_editor.Run("UnGroup"), TEditResult::Done);
    // One group goes and its two children come, so the list grows by one.
    ASSERT_EQ(f.m_map.ObjectCount(), count + 1);
    // The freed children go to the end of the list in their order, line then group, so the inner
    // group is last.
    const int32_t inner = f.m_map.ObjectCount() - 1;
    ASSERT_EQ(f.m_map.Object(inner).Kind, cGroup);
    ASSERT_TRUE(f.m_editor.Select(inner, false));
    ASSERT_EQ(f.m_editor.Run("UnGroup"), TEditResult::Done);
    // The rectangle was stored as a polygon and was grouped before the ellipse, so the two end the
    // list in that order.
    EXPECT_EQ(f.m_map.Object(f.m_map.ObjectCount() - 1).Kind, cEllipse);
    EXPECT_EQ(f.m_map.Object(f.m_map.ObjectCount() - 2).Kind, cPolygon);
    // Both steps back: the nested group whole again, in its place.
    const Bytes grouped = EditFixture().Stream();
    // The reference is a newly built fixture, which works because the same drawing steps give the
    // same bytes each time.
    ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
    ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
    EXPECT_EQ(f.Stream(), grouped);
}

// Found and blink lists hold positions: they must keep naming the same objects.
TEST(EditCommands, FoundAndBlinkListsFollowDeleteReorderGroupAndUndo) {
    EditFixture f;
    // Turns positions into IDs, which do not change when the list is reordered. A position outside
    // the list becomes -1, which no object has, so a stale one shows up as a mismatch.
    auto ids = [&](const std::vector<int32_t>& list) {
        std::vector<int32_t> out;
        for (int32_t i : list) out.push_back(f.m_map.InList(i) ? f.m_map.Object(i).ID : -1);
        return out;
    };
    f.m_search.FoundList() = {1, 3, 5};
    f.m_search.SetBlink({3, 5});
    const auto foundIds = ids(f.m_search.FoundList()), blinkIds = ids(f.m_search.BlinkList());
    // Asks for a subset, not for equality: grouping may shorten the lists, but nothing may appear
    // in them that was not there at the start.
    auto expectSame = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<int32_t> found = ids(f.m_search.FoundList()), blink = ids(f.m_search.BlinkList());
        for (int32_t id : found) EXPECT_NE(std::find(foundIds.begin(), foundIds.end(), id), foundIds.end());
        EXPECT_LE(found.size(), foundIds.size());
        for (int32_t id : blink) EXPECT_NE(std::find(blinkIds.begin(), blinkIds.end(), id), blinkIds.end());
    };
    ASSERT_TRUE(f.m_editor.Select(0, false));
    ASSERT_EQ(f.m_editor.Run("DeleteObject"), TEditResult::Done);
    // With object 0 gone, the positions 1, 3 and 5 must have become 0, 2 and 4 to name the same
    // objects.
    EXPECT_EQ(ids(f.m_search.FoundList()), foundIds);
    ASSERT_TRUE(f.m_editor.Select(0, false));
    // Position 0 now holds ID 1, which is itself in the found list, so its entry must jump to the
    // end while the others shift down by one.
    ASSERT_EQ(f.m_editor.Run("ToFront"), TEditResult::Done);
    EXPECT_EQ(ids(f.m_search.FoundList()), foundIds);
    EXPECT_EQ(ids(f.m_search.BlinkList()), blinkIds);
    ASSERT_TRUE(f.m_editor.Select(0, false));
    ASSERT_EQ(f.m_editor.Run("ToBack"), TEditResult::Done);
    EXPECT_EQ(ids(f.m_search.FoundList()), foundIds);
    // The order is now the IDs 2, 3 and 4, the nested group, the text and ID 1. Positions 1 and 5
    // are therefore the IDs 3 and 1, both of them found objects, and just the nested group stays
    // in the list.
    ASSERT_EQ(f.m_editor.Run("Group", Words{std::to_string(f.m_map.Object(1).ID), std::to_string(f.m_map.Object(5).ID)}),
              TEditResult::Done);
    expectSame("grouping drops the grouped objects from the lists");
    EXPECT_LT(f.m_search.FoundList().size(), foundIds.size());
    // Four steps were recorded: the deletion, the two reorderings and the grouping.
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(f.m_editor.Run("Undo"), TEditResult::Done);
        expectSame("going back");
    }
}

// ---- the popup menus ----

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_widget.Map().Options.mpLocked = true;
        for (const Words& w : {Words{"polygon", "0", "0", "100", "0", "100", "100"},
                               Words{"polygon", "200", "0", "300", "0", "300", "100"}})
            ASSERT_EQ(m_widget.Editor().Run("DrawObject", w), TEditResult::Done);
        // Keeps the menu that a popup call hands over, so a test can read its entries and trigger
        // them.
        m_widget.Menus().OnPopup = [this](QMenu& menu, const QPoint&) { m_shown = &menu; };
    }
    // Compares object names, which do not depend on the texts shown. No menu gives an empty list.
    std::vector<std::string> Names(QMenu* menu) {
        std::vector<std::string> names;
        if (menu)
            for (QAction* a : menu->actions()) names.push_back(a->objectName().toStdString());
        return names;
    }
    TMapWidget m_widget;
    QMenu* m_shown = nullptr;
};

TEST_F(MenuTest, ObjectMenuShowsWhatTheObjectAllows) {
    TMapEditor& e = m_widget.Editor();
    TMapMenus& menus = m_widget.Menus();
    const std::vector<std::string> single = {"mpxMapMenuLock", "mpxMapMenuLine1", "CloneObject", "DeleteObject",
                                             "mpxMapMenuLine2", "ToFront", "ToBack", "mpxMapMenuLine3", "ReinitCentre1"};
    ASSERT_TRUE(e.Select(0, false));
    // The whole list is compared, so a missing, an extra or a moved entry fails alike.
    EXPECT_EQ(Names(menus.BuildObjectMenu()), single);
    EXPECT_FALSE(menus.BuildObjectMenu()->actions().front()->isChecked());
    // Two selected: grouping, no ungrouping.
    ASSERT_TRUE(e.Select(1, true));
    // Kept in a variable because both ends of the search must come from the same list.
    auto two = Names(menus.BuildObjectMenu());
    EXPECT_NE(std::find(two.begin(), two.end(), "Group"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "UnGroup"), two.end());
    // A group alone: ungrouping.
    menus.Dispatch(QStringLiteral("Group"));
    // A new group is put at the end of the list.
    ASSERT_TRUE(e.Select(m_widget.Map().ObjectCount() - 1, false));
    auto group = Names(menus.BuildObjectMenu());
    EXPECT_NE(std::find(group.begin(), group.end(), "UnGroup"), group.end());
    // Locked: only the lock toggle, checked.
    menus.Dispatch(QStringLiteral("mpxMapMenuLock"));
    // Locking keeps the object picked, so the next menu is built for the same group.
    ASSERT_TRUE(m_widget.Map().Object(m_widget.Map().CurrentIndex()).Locked);
    QMenu* locked = menus.BuildObjectMenu();
    EXPECT_EQ(Names(locked), std::vector<std::string>{"mpxMapMenuLock"});
    EXPECT_TRUE(locked->actions().front()->isChecked());
    // Editing off: the lock toggle and nothing that edits.
    menus.Dispatch(QStringLiteral("mpxMapMenuLock"));
    m_widget.Map().Options.mpEdit = false;
    EXPECT_EQ(Names(menus.BuildObjectMenu()), std::vector<std::string>{"mpxMapMenuLock"});
}

TEST_F(MenuTest, HostItemsAreMergedAndCallTheHost) {
    QMenu host;
    int firstClicks = 0, secondClicks = 0;
    host.addAction(QStringLiteral("Первый"), [&] { ++firstClicks; });
    host.addAction(QStringLiteral("Второй"), [&] { ++secondClicks; });
    TMapMenus& menus = m_widget.Menus();
    menus.SetPopupMenu(&host);
    ASSERT_TRUE(m_widget.Editor().Select(0, false));
    QMenu* menu = menus.BuildObjectMenu();
    auto names = Names(menu);
    // Stops the test before the next lines step three back from the end of a shorter list.
    ASSERT_GE(names.size(), 3u);
    // The host's entries come last: one that leads them, then one for each action, numbered from 0
    // in the host's order.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"_MpxMapPopUp", "_MpxMapPopUp0", "_MpxMapPopUp1"}));
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Второй"));
    // Triggers the merged entry, not the host's own action; the counters show that it reaches the
    // right one.
    menu->actions().back()->trigger();
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(firstClicks, 0);
    // Choosing a host entry ends the selection, which is why the object is selected again below.
    EXPECT_FALSE(m_widget.Map().SelectedObject);
    // Without the map's own entries only the host's show; without both, nothing pops up.
    menus.SystemPopUpMenu = false;
    ASSERT_TRUE(m_widget.Editor().Select(0, false));
    EXPECT_EQ(Names(menus.BuildObjectMenu()),
              (std::vector<std::string>{"_MpxMapPopUp", "_MpxMapPopUp0", "_MpxMapPopUp1"}));
    menus.SetPopupMenu(nullptr);
    m_shown = nullptr;
    // The earlier menu was cleared from m_shown, so a null afterwards means that no popup was
    // asked for.
    menus.PopupObjectMenu(QPoint(0, 0));
    EXPECT_EQ(m_shown, nullptr);
}

TEST_F(MenuTest, RightPressesOpenTheObjectNodeAndCentreMenus) {
    m_widget.resize(400, 300);
    m_widget.show();
    // Mouse events need a window that is really on the screen, so the test stops here if it does
    // not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
    // The two triangles together span 0 to 300 by 0 to 100. This is their middle, so both fit in
    // the window.
    m_widget.CentreOn(150, 50, 100);
    TMapEditor& e = m_widget.Editor();
    // Clears the last menu first, so that m_shown holds just what this press opened.
    auto press = [&](QPoint at, Qt::MouseButton button) {
        m_shown = nullptr;
        QTest::mousePress(&m_widget, button, Qt::NoModifier, at);
        QTest::mouseRelease(&m_widget, button, Qt::NoModifier, at);
    };
    // Works from map coordinates through the current view, so the points below can be checked
    // against the shapes drawn in SetUp.
    auto client = [&](float x, float y) { return m_widget.ToClient({x, y}).toPoint(); };
    // Lies inside the first triangle, as 20 is less than 80 and 80 less than 100. Nothing is
    // selected yet: the right press has to pick the object itself.
    press(client(80, 20), Qt::RightButton);
    EXPECT_EQ(Names(m_shown).front(), "mpxMapMenuLock");
    EXPECT_EQ(m_widget.Map().CurrentIndex(), 0);
    // Pressing the selected object again: node mode, where a node's menu opens.
    press(client(80, 20), Qt::LeftButton);
    ASSERT_EQ(e.TypeOperand, 1);
    // Exactly on the triangle's second corner, node 1.
    press(client(100, 0), Qt::RightButton);
    EXPECT_EQ(Names(m_shown), (std::vector<std::string>{"InsertPixel", "DeletePixel", "AlignPixel"}));
    EXPECT_EQ(e.CurrentNode, 1);
    m_shown->actions()[1]->trigger();  // "Удалить узловую точку"
    // The deletion acts on the node that was pressed, and a three-point polygon may go down to
    // two.
    EXPECT_EQ(m_widget.Map().Object(0).Points().size(), 2u);
    // Rotation mode: the centre's menu.
    ASSERT_TRUE(e.Select(1, false));
    // Sets the mode directly instead of clicking into it; selecting came first, as the centre is
    // read from the picked object.
    e.TypeOperand = 2;
    const TMpxMapObjectMem& rec = m_widget.Map().Buffer();
    press(client(rec.CenterX, rec.CenterY), Qt::RightButton);
    EXPECT_EQ(Names(m_shown), std::vector<std::string>{"ReinitCentre"});
    // Editing off: a right press opens the object menu without its edits.
    m_widget.Map().Options.mpEdit = false;
    // Inside the second triangle, 90 units right of its left corner and 20 down.
    press(client(290, 20), Qt::RightButton);
    EXPECT_EQ(Names(m_shown), std::vector<std::string>{"mpxMapMenuLock"});
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

// The instruments call the typed operations; the named commands parse words
// and call the same ones: both give the same map, one undo step each, and
// both refuse alike.
TEST(EditOperations, TypedAndNamedGiveTheSameMapAndRefuseAlike) {
    struct Case {
        const char* what;
        int32_t select;
        std::function<TEditResult(TMapEditor&)> typed;
        const char* name;
        Words words;
    };
    // Values such as 0.1 and 33.3 have no exact binary form, so a parser that rounded differently
    // from the typed call would show up in the bytes.
    const Case cases[] = {
        {"move", 0, [](TMapEditor& e) { return e.MoveObject(0.1, -2.5); }, "MoveObject", {"0.1", "-2.5"}},
        {"rotate", 3, [](TMapEditor& e) { return e.RotateObject(33.3); }, "RotateObject", {"33.3"}},
        {"move a node", 1, [](TMapEditor& e) { return e.MoveNode(2, 310.25, 90); }, "MovePixel", {"2", "310.25", "90"}},
        {"scale", 0, [](TMapEditor& e) { return e.ScaleObject(0, 0, 1.5, 0.5); }, "ScaleObject", {"0", "0", "1.5", "0.5"}},
        {"centre", 3, [](TMapEditor& e) { return e.SetCentre(7, 8); }, "SetCentre", {"7", "8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two separate maps, each changed by one way, so neither result can lean on the other.
        EditFixture typed, named;
        for (EditFixture* f : {&typed, &named}) {
            f->m_map.Options.mpEdit = true;
            f->m_map.Options.mpLocked = false;
            ASSERT_TRUE(f->m_editor.Select(c.select, false));
        }
        const Bytes before = typed.Stream();
        ASSERT_EQ(c.typed(typed.m_editor), TEditResult::Done);
        ASSERT_EQ(named.m_editor.Run(c.name, c.words), TEditResult::Done);
        // If neither way did anything the two streams would also be equal, so a change is asked
        // for first.
        EXPECT_NE(typed.Stream(), before);
        EXPECT_EQ(typed.Stream(), named.Stream());
        EXPECT_EQ(typed.m_editor.History().UndoCount(), 1u);
        ASSERT_TRUE(typed.m_editor.History().Undo());
        EXPECT_EQ(typed.Stream(), before);

        // Editing off: refused, nothing changes.
        typed.m_map.Options.mpEdit = false;
        // The undo dropped the pick. Without a new selection the answer would be about the missing
        // object and not about editing being off.
        ASSERT_TRUE(typed.m_editor.Select(c.select, false));
        EXPECT_EQ(c.typed(typed.m_editor), TEditResult::Refused);
        EXPECT_EQ(typed.Stream(), before);
    }
    EditFixture f;
    f.m_map.Options.mpEdit = true;
    f.m_map.Options.mpLocked = false;
    ASSERT_TRUE(f.m_editor.Select(1, false));
    // The nodes are numbered 0 to 2, so 3 is one too many.
    EXPECT_EQ(f.m_editor.MoveNode(3, 0, 0), TEditResult::BadArguments) << "the line has three nodes";
    // A factor of 0 would press the shape flat, and no later scaling could open it again.
    EXPECT_EQ(f.m_editor.ScaleObject(0, 0, 0, 1), TEditResult::BadArguments);
    ASSERT_TRUE(f.m_editor.Select(6, false));
    EXPECT_EQ(f.m_editor.MoveNode(0, 0, 0), TEditResult::Nothing) << "a text has no nodes";
    f.m_editor.Unselect();
    // No selection has its own answer, apart from Nothing, which is for an object the operation
    // does not apply to.
    EXPECT_EQ(f.m_editor.MoveObject(1, 1), TEditResult::NoObject);
}

}  // namespace
}  // namespace urbis
