// Pooled kind data: a loaded map keeps its points and text blocks in shared
// chunks. Every edit the model offers must behave on such objects as on any
// other, drawing must see buffer edits at once, and records that callers keep
// must stay valid however the map changes after.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "map/model/byte_reader.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/printers.h"
#include "sample_city.h"

namespace urbis {
namespace {

// What the test knows of an object, kept apart from the model.
struct RefObject {
    // Positions in a vector of these match positions in the map. The nested children make a group
    // a small tree, compared level by level. Everything is held by value, so no later change to
    // the map can reach it.
    int32_t id = 0;
    uint8_t kind = 0;
    std::vector<TMapPoint> points;
    std::vector<uint8_t> block;
    std::vector<RefObject> children;
};

// Copies the points and block bytes out one by one and recurses into the children, so the result
// shares no storage with the pool. A record without a block gives an empty vector, the same as a
// block of no bytes.
RefObject Snapshot(const TMpxMapObjectMem& rec) {
    RefObject ref{rec.ID, rec.Kind, {}, {}, {}};
    auto pts = rec.Points();
    ref.points.assign(pts.begin(), pts.end());
    if (auto block = rec.BlockData()) ref.block.assign(block->Bytes.begin(), block->Bytes.end());
    if (auto children = rec.Children())
        for (const auto& child : *children) ref.children.push_back(Snapshot(child));
    return ref;
}

std::vector<RefObject> Snapshot(const TDataMap& map) {
    std::vector<RefObject> all;
    for (const auto& rec : map.Objects()) all.push_back(Snapshot(rec));
    return all;
}

// ASSERT_* leaves just the current call, so a mismatch deep in a group does not stop the outer
// loops or the test; callers that must stop check HasFatalFailure. The size check also guards the
// loop: with no children pointer the wanted size has to be zero, so the pointer is not
// dereferenced.
void ExpectSame(const RefObject& want, const TMpxMapObjectMem& got, const std::string& where) {
    ASSERT_EQ(got.ID, want.id) << where;
    ASSERT_EQ(got.Kind, want.kind) << where;
    auto pts = got.Points();
    ASSERT_EQ(std::vector<TMapPoint>(pts.begin(), pts.end()), want.points) << where << " id " << want.id;
    auto block = got.BlockData();
    ASSERT_EQ(block ? std::vector<uint8_t>(block->Bytes.begin(), block->Bytes.end()) : std::vector<uint8_t>{}, want.block)
        << where << " id " << want.id;
    auto children = got.Children();
    ASSERT_EQ(children ? children->size() : 0u, want.children.size()) << where << " id " << want.id;
    for (size_t k = 0; k < want.children.size(); ++k)
        ExpectSame(want.children[k], (*children)[k], where + " child " + std::to_string(k));
}

void ExpectSame(const std::vector<RefObject>& want, const TDataMap& map, const std::string& where) {
    ASSERT_EQ(static_cast<size_t>(map.ObjectCount()), want.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) ExpectSame(want[i], map.Object(static_cast<int32_t>(i)), where + " #" + std::to_string(i));
}

// The city is built in a map that dies here, and just its bytes come back. Tests therefore start
// from data that went through the loader, which is what puts points and blocks into the pool.
std::vector<uint8_t> SampleStream(int32_t objects, uint32_t seed) {
    TDataMap map;
    BuildSampleCity(map, {.ObjectCount = objects, .Seed = seed, .WithPictures = true});
    return WriteMapStream(map);
}

void Load(TDataMap& map, const std::vector<uint8_t>& stream) {
    ByteSource source(stream);
    ASSERT_TRUE(map.LoadMap(source, false).Ok);
}

bool HasPointData(const TMpxMapObjectMem& rec) { return IsPointKind(rec.Kind) && rec.PointData() && !rec.Points().empty(); }

TEST(PooledData, LoadedPointsAndBlocksSitInThePool) {
    TDataMap map;
    Load(map, SampleStream(500, 3));
    int32_t points = 0, blocks = 0, parts = 0;
    for (const auto& rec : map.Objects()) {
        if (rec.Parts) {
            EXPECT_TRUE(rec.Parts->Pooled()) << rec.ID;
            ++parts;
        }
        if (auto data = rec.PointData()) {
            EXPECT_TRUE(data->Pooled()) << rec.ID;
            EXPECT_TRUE(data->Points.Borrowed()) << rec.ID;
            ++points;
        }
        if (auto block = rec.BlockData()) {
            EXPECT_TRUE(block->Pooled()) << rec.ID;
            ++blocks;
        }
    }
    // The checks in the loop sit behind ifs, so a map without parts, points or blocks would pass
    // them without testing anything. These lower bounds prove the loop met enough of each.
    EXPECT_GT(points, 100);
    EXPECT_GT(blocks, 10);
    EXPECT_GT(parts, 100);
    // A copy owns its data: nothing of it is in the pool.
    auto addressed = std::find_if(map.Objects().begin(), map.Objects().end(), [](const auto& rec) { return rec.HasAddress; });
    ASSERT_NE(addressed, map.Objects().end());
    const TMpxMapObjectMem copy = DeepCopy(*addressed);
    ASSERT_TRUE(copy.Data && copy.Parts);
    EXPECT_FALSE(copy.Data->Pooled());
    EXPECT_FALSE(copy.Parts->Pooled());
    // The address is stored as codes that the map's dictionaries turn into names. Equal decoded
    // text shows that the deep copy carried the address over along with the rest of the record.
    EXPECT_EQ(map.DecodeAddress(copy), map.DecodeAddress(*addressed));
}

TEST(PooledData, ValuesInPlaceAreCopiedWhenTheirArrayMoves) {
    TDataMap map;
    Load(map, SampleStream(50, 4));
    auto it = std::find_if(map.Objects().begin(), map.Objects().end(), HasPointData);
    ASSERT_NE(it, map.Objects().end());
    TPooledArray<TMapPoint>& inPlace = it->PointData()->Points;
    ASSERT_TRUE(inPlace.Borrowed());
    const std::vector<TMapPoint> want(inPlace.begin(), inPlace.end());

    // Moving from a borrowed array copies the values out and leaves the source as it was. That is
    // why the same source can be moved from a second time below, which an ordinary vector would
    // not allow.
    TPooledArray<TMapPoint> moved = std::move(inPlace);
    TPooledArray<TMapPoint> assigned{{1, 2}};
    assigned = std::move(inPlace);
    for (TPooledArray<TMapPoint>* copy : {&moved, &assigned}) {
        EXPECT_FALSE(copy->Borrowed());
        EXPECT_EQ(std::vector<TMapPoint>(copy->begin(), copy->end()), want);
        // Overwriting the first point of both results and then finding the record's values
        // unchanged proves that neither result still refers to the pool.
        copy->front() = {-1, -1};
    }
    // The record's own values stay where and what they were.
    EXPECT_TRUE(inPlace.Borrowed());
    EXPECT_EQ(std::vector<TMapPoint>(inPlace.begin(), inPlace.end()), want);
    EXPECT_EQ(it->Points().data(), inPlace.data());
}

TEST(PooledData, PointsStayPutWhileTheListGrowsAndBeyondTheChunkSize) {
    // One line too long for a chunk keeps storage of its own, next to pooled ones.
    TDataMap source;
    BuildSampleCity(source, {.ObjectCount = 50, .Seed = 5, .WithPictures = false});
    source.AppendObject();
    source.Buffer().Kind = cLine;
    // The division gives the number of points that fit the largest pooled size, and ten more puts
    // the line over it whatever the size of a point is.
    const size_t longLine = TDataPool::kLargest / sizeof(TMapPoint) + 10;
    for (size_t k = 0; k < longLine; ++k) source.SetPoint(static_cast<int32_t>(k), static_cast<float>(k), -1.0f * k);
    source.PostObject();

    TDataMap map;
    Load(map, WriteMapStream(source));
    // This reference points into the object list, so it is used up before the loop below makes the
    // list reallocate.
    const TMpxMapObjectMem& last = map.Object(map.ObjectCount() - 1);
    ASSERT_EQ(last.Points().size(), longLine);
    EXPECT_FALSE(last.PointData()->Pooled());
    EXPECT_EQ(last.Points()[longLine - 1], (TMapPoint{static_cast<float>(longLine - 1), -1.0f * (longLine - 1)}));

    // The address and the values are kept together: the address shows that the points did not
    // move, the snapshot that nobody wrote over them.
    std::vector<std::pair<const TMapPoint*, RefObject>> before;
    for (const auto& rec : map.Objects())
        if (HasPointData(rec)) before.emplace_back(rec.Points().data(), Snapshot(rec));
    const size_t capacity = map.Objects().capacity();
    // Appending until the capacity changes forces one reallocation of the list without relying on
    // how fast it grows.
    while (map.Objects().capacity() == capacity) {
        map.AppendObject();
        map.SetPoint(0, 1, 2);
        map.PostObject();
    }
    size_t k = 0;
    for (const auto& rec : map.Objects()) {
        // Appended objects lie behind the loaded ones. Stopping once the remembered objects are
        // used up keeps the new ones out of the comparison, and the count after the loop shows
        // that none was missed.
        if (k == before.size()) break;
        if (!HasPointData(rec)) continue;
        EXPECT_EQ(rec.Points().data(), before[k].first) << rec.ID;
        ExpectSame(before[k].second, rec, "after growing");
        ++k;
    }
    EXPECT_EQ(k, before.size());
}

// A long random run of edits on a loaded map, checked after every step
// against a plain copy of what the map should hold.
class PooledEdits : public ::testing::TestWithParam<uint32_t> {};

// Each branch makes the same edit on the map and on ref, then the whole map is compared. A branch
// that finds nothing to work on continues to the next step. The seed fixes the run, so a failing
// step can be repeated.
TEST_P(PooledEdits, RandomEditsMatchAPlainModel) {
    std::mt19937 rng(GetParam());
    auto below = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // Whole numbers in a small range keep the shifts of a clone exact in float, so the points can
    // be compared for equality.
    auto coord = [&rng]() { return static_cast<float>(std::uniform_int_distribution<int>(-500, 500)(rng)); };

    TDataMap map;
    map.OnError = [](const std::string&) {};
    Load(map, SampleStream(300, GetParam()));
    std::vector<RefObject> ref = Snapshot(map);

    // Records a caller copied out, with what they held: they must stay
    // readable and unchanged through clears, loads and adoption.
    std::vector<std::pair<TMpxMapObjectMem, RefObject>> kept;

    // Picks at random and gives up after 50 misses, so -1 means that no usable object was found,
    // not that there is none. Callers skip the step then.
    auto pointObject = [&]() -> int32_t {
        for (int tries = 0; tries < 50 && !ref.empty(); ++tries) {
            size_t i = below(ref.size());
            if (IsPointKind(ref[i].kind) && !ref[i].points.empty()) return static_cast<int32_t>(i);
        }
        return -1;
    };

    for (int step = 0; step < 600; ++step) {
        const int op = static_cast<int>(below(12));
        std::string what;
        if (op == 0 || op == 1) {  // move a point: drawing sees it before posting
            int32_t i = pointObject();
            if (i < 0) continue;
            auto& pts = ref[static_cast<size_t>(i)].points;
            size_t k = below(pts.size());
            map.EditObject(i);
            pts[k] = {coord(), coord()};
            map.SetPoint(static_cast<int32_t>(k), pts[k].X, pts[k].Y);
            ExpectSame(ref[static_cast<size_t>(i)], map.Object(i), "set point, not posted");
            // About half of these edits stay in the buffer, while ref already counts them as made.
            // The operations that follow then have to cope with a map that holds an edit not yet
            // posted.
            if (below(2)) map.PostObject();
            what = "set point";
        } else if (op == 2) {  // insert a point: the points move to storage of their own
            int32_t i = pointObject();
            if (i < 0) continue;
            auto& pts = ref[static_cast<size_t>(i)].points;
            // The index runs up to one beyond the end: with 3 points k is 0 to 4. Both 3 and 4
            // must append, which the min in the reference insert below copies.
            size_t k = below(pts.size() + 2);
            TMapPoint p{coord(), coord()};
            map.EditObject(i);
            map.InsertPoint(static_cast<int32_t>(k), p.X, p.Y);
            pts.insert(pts.begin() + static_cast<ptrdiff_t>(std::min(k, pts.size())), p);
            ExpectSame(ref[static_cast<size_t>(i)], map.Object(i), "insert point, not posted");
            map.PostObject();
            what = "insert point";
        } else if (op == 3) {  // delete a point
            int32_t i = pointObject();
            if (i < 0) continue;
            auto& pts = ref[static_cast<size_t>(i)].points;
            size_t k = below(pts.size());
            map.EditObject(i);
            map.DeletePoint(static_cast<int32_t>(k));
            pts.erase(pts.begin() + static_cast<ptrdiff_t>(k));
            map.PostObject();
            what = "delete point";
        } else if (op == 4) {  // draw a new line
            map.AppendObject();
            map.Buffer().Kind = cLine;
            RefObject line{map.Buffer().ID, cLine, {}, {}, {}};
            for (size_t k = 0, n = 2 + below(5); k < n; ++k) {
                line.points.push_back({coord(), coord()});
                map.SetPoint(static_cast<int32_t>(k), line.points.back().X, line.points.back().Y);
            }
            map.PostObject();
            ref.push_back(line);
            what = "append";
        } else if (op == 5 && !ref.empty()) {  // delete an object
            size_t i = below(ref.size());
            map.DeleteObject(static_cast<int32_t>(i), true);
            ref.erase(ref.begin() + static_cast<ptrdiff_t>(i));
            what = "delete object";
        } else if (op == 6) {  // clone: a copy of its own, shifted
            int32_t i = pointObject();
            if (i < 0) continue;
            map.EditObject(i);
            map.CloneObject(10, -20);
            RefObject copy = ref[static_cast<size_t>(i)];
            // The ID of the clone is the map's choice, so it is read back from the last position,
            // where the new object lands.
            copy.id = map.Object(map.ObjectCount() - 1).ID;
            for (auto& p : copy.points) {
                p.X += 10;
                p.Y += -20;
            }
            ref.push_back(copy);
            // Editing the clone leaves the original alone.
            map.EditObject(map.ObjectCount() - 1);
            map.SetPoint(0, 7777, 7777);
            ref.back().points[0] = {7777, 7777};
            map.PostObject();
            what = "clone";
        } else if (op == 7 && ref.size() >= 2) {  // group two objects
            size_t a = below(ref.size()), b = below(ref.size());
            if (a == b) continue;
            // With a below b, erasing b first leaves a where it was. For 2 and 5, erasing 2 first
            // would move the second object to 4 and the wrong one would go. The order also fixes
            // the order of the children.
            if (a > b) std::swap(a, b);
            map.Group({static_cast<int32_t>(a), static_cast<int32_t>(b)});
            RefObject group{map.Object(map.ObjectCount() - 1).ID, cGroup, {}, {}, {ref[a], ref[b]}};
            ref.erase(ref.begin() + static_cast<ptrdiff_t>(b));
            ref.erase(ref.begin() + static_cast<ptrdiff_t>(a));
            ref.push_back(group);
            what = "group";
        } else if (op == 8) {  // ungroup the first group
            auto it = std::find_if(ref.begin(), ref.end(), [](const RefObject& r) { return r.kind == cGroup; });
            if (it == ref.end()) continue;
            map.EditObject(static_cast<int32_t>(it - ref.begin()));
            map.UnGroup();
            // The children are copied out before the erase, because it destroys the group that
            // holds them. They then go to the end of the list in their old order.
            std::vector<RefObject> children = it->children;
            ref.erase(it);
            ref.insert(ref.end(), children.begin(), children.end());
            what = "ungroup";
        } else if (op == 9 && !ref.empty()) {  // a caller keeps a record the map then deletes
            size_t i = below(ref.size());
            TMpxMapObjectMem rec;
            ASSERT_TRUE(map.GetObjectRecord(static_cast<int32_t>(i), rec));
            kept.emplace_back(rec, ref[i]);
            // The copy shares the object's data; once the object is gone the
            // copy alone holds it, and nothing the map does may change it.
            map.DeleteObject(static_cast<int32_t>(i), true);
            ref.erase(ref.begin() + static_cast<ptrdiff_t>(i));
            what = "keep a record, delete the object";
        } else if (op == 10) {  // save and load again, into this map or through another one
            const std::vector<uint8_t> stream = WriteMapStream(map);
            if (below(2)) {
                Load(map, stream);
                what = "reload";
            } else {
                ByteSource source(stream);
                TLoadedMap loaded = ReadMap(source, {});
                ASSERT_TRUE(map.Adopt(std::move(loaded)).Ok);
                EXPECT_TRUE(loaded.Objects.empty());
                what = "adopt";
            }
        } else if (op == 11 && below(8) == 0) {  // clear, then start from a stored map again
            const std::vector<uint8_t> stream = WriteMapStream(map);
            map.ClearMap();
            ExpectSame(std::vector<RefObject>{}, map, "cleared");
            Load(map, stream);
            what = "clear and load";
        } else {
            continue;
        }
        ExpectSame(ref, map, "step " + std::to_string(step) + " " + what);
        // ExpectSame fails inside a helper and so returns just from there. Without this check the
        // run would go on with the map and ref out of step and bury the first mismatch under later
        // ones.
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (const auto& [rec, want] : kept) ExpectSame(want, rec, "kept record");
}

INSTANTIATE_TEST_SUITE_P(Seeds, PooledEdits, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace urbis
