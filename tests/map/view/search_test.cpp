// Tests of finding objects: the plane geometry behind hit testing, the hit
// test of every kind (flat and 3-D), FindAt with its ordering and filtering,
// the grid index (on its own and against the plain scan over randomly edited
// maps), lookups by words, the address search, zooming onto found objects,
// blinking and locating.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "map/model/byte_reader.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/model/map_hooks.h"
#include "map/model/map_stream.h"
#include "map/model/map_types.h"
#include "map/printers.h"
#include "map/view/geometry.h"
#include "map/view/map_index.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "sample_city.h"

namespace {

using urbis::TMapPoint;
using urbis::TMpxMapIndex;

// Turns a UTF-8 literal of this source into the single-byte cp1251 text the map works with.
// Cyrillic names must go through it before they are stored or looked up; plain ASCII such as "10"
// may be passed directly, because its bytes are the same in both encodings.
std::string U(std::string_view utf8) { return urbis::cp1251::FromUtf8(utf8); }

// Writes a list of indexes as [0,1,1,2] for failure messages. The comma goes before every element
// but the first, so an empty list comes out as [].
std::string Describe(const std::vector<int32_t>& v) {
    std::ostringstream os;
    os << '[';
    for (size_t k = 0; k < v.size(); ++k) os << (k ? "," : "") << v[k];
    os << ']';
    return os.str();
}

// Text boxes that can be reckoned by hand: each character is half the pixel
// height wide.
struct HalfHeightMeasurer : urbis::TTextMeasurer {
    // The font name is ignored, so a text's size follows from its length and height alone. The
    // length is counted in bytes, which equals characters in a single-byte encoding. Dividing by
    // 2.0 keeps odd heights exact: one character at height 5 is 2.5 wide, not 2.
    urbis::TTextExtent Measure(std::string_view, int32_t height, std::string_view text) override {
        return {static_cast<double>(text.size()) * height / 2.0, static_cast<double>(height)};
    }
};

// Stands in for the paint pipeline: counts what the map asks of it.
struct ScreenLog : urbis::TMapRedrawHooks {
    // repaints grows on Repaint and on RedrawObjects alike, so it gives the number of times
    // anything was drawn. A test that wants to know which objects were asked for must look at
    // objectRedraws.
    int dirty = 0, repaints = 0, fullRedraws = 0;
    void ViewDirty() override { ++dirty; }
    void Repaint() override { ++repaints; }
    void ScrollPicture(int32_t, int32_t) override {}
    void SetPaintLocked(bool) override {}
    void FullRedraw() override { ++fullRedraws; }
    std::vector<std::vector<int32_t>> objectRedraws;
    // Keeps the index list of each call as an entry of its own, so a test can check both what was
    // redrawn and in which order. The call also counts as a repaint.
    void RedrawObjects(const std::vector<int32_t>& indexes) override {
        objectRedraws.push_back(indexes);
        ++repaints;
    }
};

// What a test may set on an object besides its geometry; fields left out stay zero. The order of
// the fields matters: designated initializers such as Style{.category = 1, .layer = 1} must follow
// it, and Style{category} in AddAddressed relies on the category coming first.
struct Style {
    int32_t category = 0;
    int32_t layer = 0;
    float height = 0;
    float pen = 0;
};

// A map with its view window and search, and helpers that build objects the
// way the editor does: through the edit buffer.
struct World {
    // At scale 100 one pixel covers one map unit, and in general 100 / scale units. Most expected
    // numbers in the tests rest on this: a 32-pixel icon reaches 16 units from its anchor here, 8
    // at scale 200 and 32 at scale 50.
    World() {
        map.SetTextMeasurer(&measurer);
        view.SetClientSize(800, 600);
        view.SetScale(100);
    }

    // First half of adding an object: opens a new one in the edit buffer and sets the fields
    // common to all kinds. The caller then fills in the points, text, note or picture and must end
    // with Post, which puts the buffer into the list.
    void Begin(uint8_t kind, const Style& st) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = kind;
        b.Category = st.category;
        b.Layer = st.layer;
        b.SetHeight(st.height);
        b.Pen.Width = st.pen;
    }
    // Commits the buffer and returns the place of the posted object in the list. That place is an
    // index, not an ID: deleting, grouping or reordering objects later can make it point at
    // something else.
    int32_t Post() {
        map.PostObject();
        return map.CurrentIndex();
    }

    // Sets the points one after another from index 0, so the buffer's point count grows with them.
    // Outlines are given without repeating the first point at the end; a rectangle is four points.
    int32_t AddShape(uint8_t kind, const std::vector<TMapPoint>& pts, const Style& st = {}) {
        Begin(kind, st);
        for (size_t k = 0; k < pts.size(); ++k) map.SetPoint(static_cast<int32_t>(k), pts[k].X, pts[k].Y);
        return Post();
    }
    // The corners run round the rectangle. Swapping two of them would make the sides cross and
    // change which points count as inside.
    int32_t AddRect(float x1, float y1, float x2, float y2, const Style& st = {}) {
        return AddShape(urbis::cPolygon, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, st);
    }
    // The angle is in tenths of a degree, so 450 turns the text by 45 degrees. The anchor (x, y)
    // is the corner the text starts from and turns about.
    int32_t AddText(float x, float y, int32_t angleTenths, float size, const std::string& text, const Style& st = {}) {
        Begin(urbis::cText, st);
        urbis::TMpxMapText t;
        t.X = x;
        t.Y = y;
        t.Angle = angleTenths;
        t.Size = size;
        t.Text = text;
        map.SetText(t);
        return Post();
    }
    int32_t AddNote(float x, float y, const std::string& lib = "Lib", const std::string& pic = "Pic",
                    const Style& st = {}) {
        Begin(urbis::cZametka, st);
        urbis::TMpxMapZametka z;
        z.X = x;
        z.Y = y;
        z.NameLib = lib;
        z.NamePic = pic;
        z.Text = "note";
        map.SetZametka(z);
        return Post();
    }
    // Writes the corners straight into the picture data of the buffer. They need not be parallel
    // to the axes, and the hit test follows the quadrilateral they form. The image bytes are mere
    // filler.
    int32_t AddBitmap(const std::array<TMapPoint, 4>& corners, const Style& st = {}) {
        Begin(urbis::cBitmap, st);
        auto* bmp = map.GetBitmapData();
        bmp->Corners = corners;
        bmp->Image.assign(16, 0x42);
        return Post();
    }
    // Groups the objects; the group is appended after them and they leave
    // the list, so it ends up last.
    int32_t GroupOf(const std::vector<int32_t>& indexes) {
        map.Group(indexes);
        // The list shrinks by the members and grows by the group: three objects grouped on their
        // own leave one, at index 0. Indexes taken before the call no longer fit the list.
        return map.ObjectCount() - 1;
    }
    // Adds a triangle 10 units wide whose only purpose is to carry an address. Different x values
    // keep the objects apart on the map; the address search does not depend on them.
    int32_t AddAddressed(float x, const urbis::TAdres& address, int32_t category = 0) {
        Begin(urbis::cPolygon, Style{category});
        map.SetPoint(0, x, 0);
        map.SetPoint(1, x + 10, 0);
        map.SetPoint(2, x + 10, 10);
        map.BufferAddress() = address;
        return Post();
    }

    // Asks about a single object of the map's own list. The answer is i itself on a hit and -1 on
    // a miss, so the expected value in the tests is written as hit ? index : -1.
    int32_t Hit(float x, float y, int32_t i) { return search.HitTest(x, y, i, map.Objects()); }
    // Runs a whole search at the point and returns a copy of its result, which stays as it is when
    // the next search refills the found list.
    std::vector<int32_t> FoundAt(float x, float y) {
        search.FindAt(x, y);
        return search.FoundList();
    }

    // The order of these members matters. The view and the search are built on the map and so come
    // after it, and the measurer, whose address the map is given, comes first so that it is
    // destroyed last.
    HalfHeightMeasurer measurer;
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
};

// Googletest makes a new fixture for each test, so a test starts with an empty map, the index off
// and scale 100, and its first object gets index 0.
struct SearchTest : ::testing::Test, World {};

// ============================================================== InPolygon

TEST(InPolygonTest, EvenOddCountWithVertexLevelRules) {
    const std::vector<TMapPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<TMapPoint> diamond = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
    // Its first vertex lies at level 0 and is the lower end of the first
    // edge only; the last edge has level 0 as its upper end.
    const std::vector<TMapPoint> triangle = {{0, 0}, {10, -10}, {20, 5}};
    struct Case {
        const char* what;
        const std::vector<TMapPoint>* poly;
        float x, y;
        bool inside;
    };
    // Crossings of the row that lie right of the point are counted, and an odd count means inside.
    // In the row y = 1 the triangle's sides cross at x = 4 and x = 17.33: from x = 10 one crossing
    // lies to the right, so inside; from x = 2 there are two, so outside. At y = 0 the edge ending
    // at (0, 0) adds one for any x, which is why x = 18 and even x = 25 count as inside while x =
    // 5 does not.
    const Case cases[] = {
        {"square centre", &square, 5, 5, true},
        {"square, right of it", &square, 15, 5, false},
        {"square, left of it", &square, -5, 5, false},
        {"square, just above its bottom side", &square, 5, 9.99f, true},
        // Level with the bottom side: both vertical sides end there and count,
        // the horizontal side is skipped, so the count is even.
        {"square, on its bottom side", &square, 5, 10, false},
        // Level with the top side: the sides start there and do not count.
        {"square, on its top side", &square, 5, 0, false},
        {"square, above it", &square, 5, -1, false},
        {"square, below it", &square, 5, 11, false},
        {"diamond just below centre", &diamond, 0, 0.5f, true},
        // Level with the side vertices: the two edges ending there count.
        {"diamond centre, level with two vertices", &diamond, 0, 0, false},
        {"diamond top vertex", &diamond, 0, -10, false},
        {"diamond bottom vertex", &diamond, 0, 10, false},
        {"triangle, normal row inside", &triangle, 10, 1, true},
        {"triangle, normal row left of it", &triangle, 2, 1, false},
        // Level with vertex (0, 0): the edge ending there counts whatever the
        // side, the crossing at x = 16.67 counts only left of it.
        {"triangle vertex level, inside the shape", &triangle, 5, 0, false},
        {"triangle vertex level, right of the shape", &triangle, 18, 0, true},
        {"triangle vertex level, far right", &triangle, 25, 0, true},
        {"triangle vertex level, far left", &triangle, -50, 0, false},
    };
    for (const Case& c : cases) {
        // Adds the name and the point of the row to any failure below. Without it a failed
        // expectation in the loop would not say which row it belongs to.
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(urbis::InPolygon(*c.poly, c.x, c.y), c.inside);
    }
}

TEST(InPolygonTest, DegenerateOutlinesContainNothing) {
    const std::vector<TMapPoint> none;
    const std::vector<TMapPoint> one = {{5, 5}};
    // All three points lie at the very level that is tested, so the outline consists of horizontal
    // edges, and those are skipped. The x values fall left of the points, on a vertex and between
    // two vertices.
    const std::vector<TMapPoint> flat = {{0, 5}, {10, 5}, {20, 5}};
    for (float x : {-1.0f, 5.0f, 11.0f}) {
        EXPECT_FALSE(urbis::InPolygon(none, x, 5));
        EXPECT_FALSE(urbis::InPolygon(one, x, 5));
        EXPECT_FALSE(urbis::InPolygon(flat, x, 5));
    }
}

// ============================================================== NearSegment

TEST(NearSegmentTest, ToleranceBoundingBoxAndRoundedDistance) {
    struct Case {
        const char* what;
        // tol is the width of the whole catch band, so half of it counts to either side: with tol
        // 10 a point may be up to 5 units away. The segment runs from (x1, y1) to (x2, y2), and
        // (x, y) is the point asked about.
        double tol, x1, y1, x2, y2, x, y;
        bool near;
    };
    // Two conditions must hold: the point lies in the segment's box widened by tol / 2, and its
    // rounded distance is at most tol / 2. For tol 4 the limit is 2: (51, 49) is 1.41 off the
    // diagonal, which rounds to 1 and passes, while (52.2, 47.8) is 3.11 off, rounds to 3 and
    // fails. With tol 0.4 the box reaches only 0.2, so 0.3 is already out although it would round
    // to 0.
    const Case cases[] = {
        // Tol 0 still accepts half a unit around the segment.
        {"tol 0, 0.4 off", 0, 0, 0, 10, 0, 5, 0.4, true},
        {"tol 0, 0.6 off", 0, 0, 0, 10, 0, 5, 0.6, false},
        {"tol 0, 0.4 past the end", 0, 0, 0, 10, 0, 10.4, 0, true},
        {"tol 0, 0.6 past the end", 0, 0, 0, 10, 0, 10.6, 0, false},
        // A small but non-zero Tol gets no such minimum.
        {"tol 0.4, 0.3 off", 0.4, 0, 0, 10, 0, 5, 0.3, false},
        {"tol 0.4, 0.1 off", 0.4, 0, 0, 10, 0, 5, 0.1, true},
        // The distance is rounded to whole units before the comparison.
        {"tol 4, diagonal 1.41 off", 4, 0, 0, 100, 100, 51, 49, true},
        {"tol 4, diagonal 3.11 off", 4, 0, 0, 100, 100, 52.2, 47.8, false},
        {"tol 10, 4.9 off rounds to 5", 10, 0, 0, 100, 0, 50, 4.9, true},
        {"tol 10, 5.4 off is outside the widened box", 10, 0, 0, 100, 0, 50, 5.4, false},
        // The widened box limits how far past an end a point may be; within it
        // the distance is to the line, not to the end point.
        {"tol 10, in line 4 past the end", 10, 0, 0, 100, 0, 104, 0, true},
        {"tol 10, in line 6 past the end", 10, 0, 0, 100, 0, 106, 0, false},
        {"tol 10, beside the line past the end", 10, 0, 0, 100, 0, 103, 3, true},
        {"tol 10, box corner", 10, 0, 0, 100, 100, -5, -5, true},
        {"tol 10, beyond the box corner", 10, 0, 0, 100, 100, -5.5, -5, false},
        // In line with the segment, where Heron's product comes out slightly
        // below zero: the point is on the line and must not be lost.
        {"in line on the segment", 0, -5, -5, 0, 0, -2, -2, true},
        {"in line on a longer segment", 0, -5, -5, 5, 5, 1, 1, true},
        {"in line past the end", 4, -5, -5, 0, 5, 0.5, 6, true},
        {"on a zero-length segment", 0, 5, 5, 5, 5, 5, 5, true},
        {"near a zero-length segment", 2, 5, 5, 5, 5, 5.9, 5, true},
        {"off a zero-length segment", 2, 5, 5, 5, 5, 6.1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(urbis::NearSegment(c.tol, c.x1, c.y1, c.x2, c.y2, c.x, c.y), c.near);
    }
}

// ============================================================== HitTest by kind

TEST_F(SearchTest, HitTestShapesByTheirOutline) {
    const int32_t square = AddRect(0, 0, 100, 100);
    // The box of this shape spans 200 to 300 by 0 to 100, but its lower right part is cut away.
    // The point (270, 70) lies in that notch and shows that passing the box test alone is not a
    // hit.
    const int32_t lShape = AddShape(urbis::cPolygon, {{200, 0}, {300, 0}, {300, 40}, {240, 40}, {240, 100}, {200, 100}});
    // Four control points of one cubic curve. Halfway along, the two middle points weigh 3/8 each,
    // so y = 3/8 * 100 + 3/8 * 100 = 75, and x is 450 by symmetry. The curve touches its control
    // points at the two ends only, so a point on the control polygon's side is a miss.
    const std::vector<TMapPoint> arch = {{400, 0}, {400, 100}, {500, 100}, {500, 0}};
    const int32_t curve = AddShape(urbis::cBezier, arch);
    std::vector<TMapPoint> wideArch = arch;
    for (auto& p : wideArch) p.Y += 200;
    // The pen width is added to the tolerance: 3 + 4 = 7, half of which is 3.5. The peak now lies
    // at y = 275, so 278 is 3 off and hits, while 279.5 is 4.5 off and misses. The same curve
    // without a pen has a limit of 1.5 and already misses at 3.
    const int32_t wideCurve = AddShape(urbis::cBezier, wideArch, Style{.pen = 4});
    std::vector<TMapPoint> fillArch = arch;
    for (auto& p : fillArch) p.X += 600;
    const int32_t fill = AddShape(urbis::cBezierFill, fillArch);
    // An ellipse is given by the four corners of its box. This one has its centre at (1250, 30)
    // and half-axes of 50 and 30. For (1215, 10) the sum (35/50)^2 + (20/30)^2 is 0.93, below 1
    // and so inside; for (1210, 8) it is 1.18, so that point lies in the box but outside the rim.
    const int32_t ellipse = AddShape(urbis::cEllipse, {{1200, 0}, {1300, 0}, {1300, 60}, {1200, 60}});
    // The picture is turned by an eighth of a turn, so a point is inside while |x - 3050| + |y -
    // 50| stays below 50. (3095, 52) gives 47 and hits; (3010, 12) gives 78 and misses although it
    // is in the box.
    const int32_t diamondPicture = AddBitmap({TMapPoint{3050, 0}, TMapPoint{3100, 50}, TMapPoint{3050, 100}, TMapPoint{3000, 50}});
    const int32_t pixels = AddShape(urbis::cPixel, {{4000, 0}, {4100, 50}});
    const int32_t dot = AddShape(urbis::cPixel, {{4200, 0}});
    // The box of a single point gains one unit and then the height of 20, so it ends at 4321, and
    // that edge still counts.
    const int32_t tallDot = AddShape(urbis::cPixel, {{4300, 0}}, Style{.height = 20});
    // The table below uses the returned indexes, so the test stops here if any object failed to
    // enter the list.
    ASSERT_EQ(map.ObjectCount(), 10);

    struct Case {
        const char* what;
        int32_t index;
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {"square inside", square, 50, 50, true},
        {"square, right of the box", square, 100.5f, 50, false},
        {"square, above the box", square, 50, -0.5f, false},
        {"L shape, lower arm", lShape, 220, 70, true},
        {"L shape, upper arm", lShape, 270, 20, true},
        {"L shape, the notch inside its box", lShape, 270, 70, false},
        // The curve peaks at (450, 75); Tol = 3 * 100 / 100 + 0.
        {"curve at its peak", curve, 450, 75, true},
        {"curve, 1.2 below the peak", curve, 450, 76.2f, true},
        {"curve, 3 below the peak", curve, 450, 78, false},
        {"curve, under the arch", curve, 450, 50, false},
        {"curve, on the control polygon", curve, 400, 50, false},
        {"curve with a 4-unit pen, 3 below the peak", wideCurve, 450, 278, true},
        {"curve with a 4-unit pen, 4.5 below the peak", wideCurve, 450, 279.5f, false},
        {"closed curve inside", fill, 1050, 50, true},
        {"closed curve just inside the peak", fill, 1050, 74, true},
        {"closed curve, outside the arch in its box", fill, 1050, 80, false},
        {"ellipse centre", ellipse, 1250, 31, true},
        // Level with the anchors at the ends of the horizontal axis: the two
        // edges ending there both count.
        {"ellipse, level with its side anchors", ellipse, 1250, 30, false},
        {"ellipse, inside its rim", ellipse, 1215, 10, true},
        {"ellipse, box corner outside the rim", ellipse, 1210, 8, false},
        {"ellipse, near the box corner", ellipse, 1205, 5, false},
        {"ellipse, near the top of the rim", ellipse, 1250, 1, true},
        {"picture inside its diamond", diamondPicture, 3050, 45, true},
        {"picture near its right corner", diamondPicture, 3095, 52, true},
        {"picture, box corner outside the diamond", diamondPicture, 3010, 12, false},
        {"point marks, inside their box", pixels, 4050, 25, true},
        {"point marks, right of the box", pixels, 4101, 25, false},
        // A single point has a box of zero size, widened by one unit.
        {"single mark, one unit right", dot, 4201, 0, true},
        {"single mark, one unit up", dot, 4200, -1, true},
        {"single mark, 1.5 units right", dot, 4201.5f, 0, false},
        // Height widens the box of every kind, 3-D view or not.
        {"tall mark, 21 units right", tallDot, 4321, 0, true},
        {"tall mark, 22 units right", tallDot, 4322, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Hit(c.x, c.y, c.index), c.hit ? c.index : -1);
    }
}

// The tolerance is ZoneFindLine * 100 / scale + pen width: a catch zone in pixels turned into map
// units, widened by the drawn line. The rounded distance is compared with half of it. At scale 50
// it is 6, so the limit is 3: 2.83 rounds to 3 and hits, 3.54 rounds to 4 and misses. At scale 400
// it is 0.75, and 0.71 rounds to 1, well over 0.375.
TEST_F(SearchTest, HitTestLineToleranceFollowsScaleZoneAndPen) {
    const int32_t diagonal = AddShape(urbis::cLine, {{0, 0}, {200, 200}});
    const int32_t thick = AddShape(urbis::cLine, {{0, 0}, {200, 200}}, Style{.pen = 4});
    const int32_t shortLine = AddShape(urbis::cLine, {{-5, -5}, {5, 5}});
    const int32_t polyline = AddShape(urbis::cLine, {{1000, 0}, {1100, 100}, {1200, 0}});
    // One point makes no segment, so there is nothing to be near to. Even a query exactly on the
    // point must miss.
    const int32_t single = AddShape(urbis::cLine, {{2000, 0}});
    struct Case {
        const char* what;
        int32_t index;
        double scale;
        int32_t zone;
        float x, y;
        bool hit;
    };
    // (100 + k, 100 - k) lies k * 1.414 off the diagonal.
    const Case cases[] = {
        {"Tol 3, 1.41 off", diagonal, 100, 3, 101, 99, true},
        {"Tol 3, 2.12 off", diagonal, 100, 3, 101.5f, 98.5f, false},
        {"Tol 6 at half scale, 2.83 off", diagonal, 50, 3, 102, 98, true},
        {"Tol 6 at half scale, 3.54 off", diagonal, 50, 3, 102.5f, 97.5f, false},
        {"Tol 7 with the pen, 3.25 off", thick, 100, 3, 102.3f, 97.7f, true},
        {"Tol 7 with the pen, 3.68 off", thick, 100, 3, 102.6f, 97.4f, false},
        {"Tol 0, 0.42 off", diagonal, 100, 0, 100.3f, 99.7f, true},
        {"Tol 0, 0.71 off", diagonal, 100, 0, 100.5f, 99.5f, false},
        {"Tol 0.75 at scale 400, 0.71 off", diagonal, 400, 3, 100.5f, 99.5f, false},
        {"Tol 0, in line with the segment", shortLine, 100, 0, 1, 1, true},
        {"just short of the end", diagonal, 100, 3, 199.9f, 199.9f, true},
        {"past the end, outside the object's box", diagonal, 100, 3, 200.4f, 200.4f, false},
        {"second segment of a polyline", polyline, 100, 3, 1150, 50, true},
        {"between the segments of a polyline", polyline, 100, 3, 1100, 50, false},
        {"a line of one point", single, 100, 3, 2000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at scale " << c.scale);
        // Scale and catch zone both enter the tolerance, so both are set afresh for every row and
        // no row depends on the one before.
        view.SetScale(c.scale);
        map.Options.ZoneFindLine = c.zone;
        EXPECT_EQ(Hit(c.x, c.y, c.index), c.hit ? c.index : -1);
    }
}

TEST_F(SearchTest, HairlineWithoutCatchZoneFoundWithinHalfAUnit) {
    const int32_t horizontal = AddShape(urbis::cLine, {{0, 500}, {200, 500}});
    const int32_t vertical = AddShape(urbis::cLine, {{300, 0}, {300, 200}});
    // With neither catch zone nor pen the tolerance is 0, and the line test falls back to half a
    // unit on either side. A thin line can then still be found with coordinates that are not
    // exactly on it.
    map.Options.ZoneFindLine = 0;
    struct Case {
        int32_t index;
        float x, y;
        bool hit;
    };
    // The one extra unit goes only to the side on which the box has no size. The horizontal line's
    // box therefore still ends at x = 200, and (200.4, 500) misses although the segment test alone
    // would allow half a unit past the end. Across the line it is the other way round: 500.6 is
    // inside the widened box, but the line test turns it away.
    const Case cases[] = {
        {horizontal, 100, 500.4f, true}, {horizontal, 100, 499.6f, true},  {horizontal, 0, 500.4f, true},
        {horizontal, 100, 500.6f, false}, {horizontal, 100, 499.4f, false}, {horizontal, 200.4f, 500, false},
        {vertical, 300.4f, 100, true},    {vertical, 299.6f, 100, true},    {vertical, 300.6f, 100, false},
        {vertical, 299.4f, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Hit(c.x, c.y, c.index), c.hit ? c.index : -1);
        // The whole search must agree with the single hit test, and only one of the two lines may
        // answer.
        EXPECT_EQ(FoundAt(c.x, c.y), c.hit ? std::vector<int32_t>{c.index} : std::vector<int32_t>{});
    }
    // With a catch zone the zero-height box still bounds the catch area to
    // one unit either side.
    map.Options.ZoneFindLine = 3;
    // By distance both points would pass: 0.9 and 1.1 round to 1, and the limit is 1.5. Only the
    // box, which ends at 501, separates them.
    EXPECT_EQ(Hit(100, 500.9f, horizontal), horizontal);
    EXPECT_EQ(Hit(100, 501.1f, horizontal), -1);
}

TEST_F(SearchTest, HitTestTextByItsRotatedBox) {
    // "ABCD" at size 20 measures 40 x 20.
    const int32_t turned = AddText(2000, 0, 450, 20, "ABCD");
    // The upright text is the control case: it covers 20 x 20 units right of and below its anchor,
    // so x = 2210 is inside and x = 2225 is not.
    const int32_t upright = AddText(2200, 0, 0, 20, "AB");
    const int32_t upward = AddText(2400, 0, 900, 20, "ABCD");
    struct Case {
        const char* what;
        int32_t index;
        float x, y;
        bool hit;
    };
    // The point is measured along and across the turned text. At 45 degrees the middle of the box,
    // 20 along and 10 across, lands at (21.2, -7.1) from the anchor, which is the first row. The
    // second point lies 21.2 along but 28.3 across, more than the height of 20. The third is 10.6
    // units off on the other side. At 90 degrees the text runs up the screen, so (10, -30) is 30
    // along and 10 across.
    const Case cases[] = {
        {"45 degrees, middle of the box", turned, 2021, -7, true},
        {"45 degrees, inside the upright box only", turned, 2035, 5, false},
        {"45 degrees, other corner of the upright box", turned, 2005, -20, false},
        {"upright, inside", upright, 2210, 10, true},
        {"upright, right of the text", upright, 2225, 10, false},
        {"90 degrees, along the turned box", upward, 2410, -30, true},
        {"90 degrees, where the upright box would be", upward, 2430, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hit(c.x, c.y, c.index), c.hit ? c.index : -1);
    }
}

TEST_F(SearchTest, HitTestNoteByItsIconAroundTheAnchor) {
    // The icon is centred on the anchor and keeps its size in pixels, so its reach in map units
    // shrinks as the scale grows. The placeholder reaches 16 units at scale 100 and 8 at 200; the
    // 64 x 20 icon reaches 32 to the sides but only 10 up and down.
    const int32_t note = AddNote(1000, 1000, "Znaki", "Flag");
    struct Case {
        const char* what;
        bool custom;  // 64 x 20 icon instead of the 32 x 32 placeholder
        double scale;
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {"placeholder, anchor", false, 100, 1000, 1000, true},
        {"placeholder, right edge", false, 100, 1016, 1000, true},
        {"placeholder, top edge", false, 100, 1000, 984, true},
        {"placeholder, past the right edge", false, 100, 1016.5f, 1000, false},
        {"placeholder, corner", false, 100, 1016, 1016, true},
        {"placeholder at scale 200, past the edge", false, 200, 1010, 1000, false},
        {"placeholder at scale 200, corner", false, 200, 1008, 1008, true},
        {"placeholder at scale 50, far corner", false, 50, 1032, 968, true},
        {"64 x 20 icon, wide", true, 100, 1030, 1000, true},
        {"64 x 20 icon, too high", true, 100, 1000, 1012, false},
        {"64 x 20 icon, just high enough", true, 100, 1000, 1010, true},
    };
    std::vector<std::pair<std::string, std::string>> asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every row, because the handler of an earlier row would otherwise stay in
        // force and a placeholder row would be measured with the wrong icon.
        search.IconSize = nullptr;
        if (c.custom)
            search.IconSize = [&asked](std::string_view lib, std::string_view pic) {
                // Records which names the search hands over. The check after the loop relies on it
                // to show that the library comes first and the picture second.
                asked.emplace_back(lib, pic);
                return urbis::TIconSize{64, 20};
            };
        view.SetScale(c.scale);
        EXPECT_EQ(Hit(c.x, c.y, note), c.hit ? note : -1);
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().first, "Znaki");
    EXPECT_EQ(asked.front().second, "Flag");
}

TEST_F(SearchTest, NotesBelowMinScaleIconAreNeverFound) {
    const int32_t note = AddNote(0, 0);
    // The query goes straight to the anchor, which lies inside the icon at any scale. Whether the
    // note is found then depends on the scale limit alone.
    search.IconSize = [](std::string_view, std::string_view) { return urbis::TIconSize{32, 32}; };
    struct Case {
        double minScaleIcon, scale;
        bool found;
    };
    // The limit itself still counts as large enough: a note shows from scale 150 on when
    // MinScaleIcon is 150, and not at 100.
    const Case cases[] = {{1.0, 0.5, false}, {1.0, 1.0, true}, {150, 100, false}, {150, 150, true}, {150, 400, true}};
    for (bool indexed : {false, true}) {
        search.SetUseIndex(indexed);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "MinScaleIcon " << c.minScaleIcon << " scale " << c.scale
                                            << (indexed ? " indexed" : ""));
            map.Options.MinScaleIcon = c.minScaleIcon;
            view.SetScale(c.scale);
            EXPECT_EQ(search.FindAt(0, 0), c.found);
            // The hit test itself does not look at the scale limit.
            EXPECT_EQ(Hit(0, 0, note), note);
        }
    }
}

TEST_F(SearchTest, HitTestGroupThroughItsChildren) {
    const int32_t a = AddRect(5000, 0, 5100, 100, Style{.category = 5});
    const int32_t b = AddRect(5200, 0, 5300, 100, Style{.category = 6});
    const int32_t c = AddShape(urbis::cLine, {{5000, 300}, {5300, 300}}, Style{.category = 5});
    // Children keep their own category inside the group. b stays unclickable there, so a point
    // inside it does not find the group, although the same point is well within the group's box.
    map.SetCategoryClickable(6, false);
    const int32_t group = GroupOf({a, b, c});
    ASSERT_EQ(map.ObjectCount(), 1);
    ASSERT_EQ(map.Object(group).Kind, urbis::cGroup);
    struct Case {
        const char* what;
        float x, y;
        bool hit;
    };
    // The group's box runs from (5000, 0) to (5300, 300) and is tested first. The points at y =
    // 299 and y = 301 are both one unit from the line child, within its catch zone, but the second
    // lies outside the group's box and never gets as far as the child.
    const Case cases[] = {
        {"inside the first child", 5050, 50, true},
        {"on the line child", 5150, 299, true},
        // The group's box is not widened for its flat child.
        {"beside the line child, outside the group's box", 5150, 301, false},
        {"inside a child of a non-clickable category", 5250, 50, false},
        {"between the children, inside the group's box", 5150, 50, false},
        {"outside the group", 5400, 50, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Hit(k.x, k.y, group), k.hit ? group : -1);
    }
    // The group's own category decides before any child is looked at.
    map.EditObject(group);
    map.Buffer().Category = 7;
    map.PostObject();
    map.SetCategoryClickable(7, false);
    EXPECT_EQ(Hit(5050, 50, group), -1);
    EXPECT_FALSE(search.FindAt(5050, 50));
}

TEST_F(SearchTest, EmptyGroupIsNeverHit) {
    Begin(urbis::cGroup, {});
    // The group data has no children in it while the count claims one. The hit test has to go by
    // the children that are there. The points tried are the origin and its surroundings, which a
    // zero-size box widened by one unit would cover.
    map.Buffer().Data = urbis::TRef<urbis::TObjectData>(new urbis::TGroupData);
    map.Buffer().Count = 1;  // a stored group with its children gone
    const int32_t group = Post();
    ASSERT_TRUE(map.InList(group));
    for (TMapPoint p : {TMapPoint{0, 0}, TMapPoint{0.5f, -0.5f}, TMapPoint{1, 1}}) {
        EXPECT_EQ(Hit(p.X, p.Y, group), -1);
        EXPECT_FALSE(search.FindAt(p.X, p.Y));
    }
}

TEST_F(SearchTest, NonClickableCategoryNeverFound) {
    const int32_t shapes[] = {
        AddRect(0, 0, 100, 100, Style{.category = 77}),
        AddShape(urbis::cLine, {{0, 50}, {100, 50}}, Style{.category = 77}),
        AddNote(50, 50, "Lib", "Pic", Style{.category = 77}),
        AddText(40, 40, 0, 20, "AB", Style{.category = 77}),
        AddShape(urbis::cPixel, {{50, 50}}, Style{.category = 77}),
    };
    // All five kinds lie under (50, 50) and are found at first. This makes sure that the misses
    // below come from the category and not from a badly placed object.
    EXPECT_EQ(FoundAt(50, 50).size(), std::size(shapes));
    map.SetCategoryClickable(77, false);
    // The clickable flag works apart from the filter and from the index, so the result has to be
    // the same in all four combinations.
    for (bool filter : {false, true}) {
        map.SetFilter(filter);
        for (bool indexed : {false, true}) {
            search.SetUseIndex(indexed);
            SCOPED_TRACE(testing::Message() << "filter " << filter << " indexed " << indexed);
            EXPECT_FALSE(search.FindAt(50, 50));
            for (int32_t i : shapes) EXPECT_EQ(Hit(50, 50, i), -1);
        }
    }
}

// An index one past the end and a negative one are refused, and so is a valid-looking index into a
// list that has no such place. The list is an argument of its own, so index 0 of the map says
// nothing about the empty list passed last.
TEST_F(SearchTest, HitTestOutsideTheListIsMinusOne) {
    AddRect(0, 0, 100, 100);
    EXPECT_EQ(Hit(50, 50, 0), 0);
    EXPECT_EQ(Hit(50, 50, 1), -1);
    EXPECT_EQ(Hit(50, 50, -1), -1);
    EXPECT_EQ(search.HitTest(50, 50, 0, urbis::TMpxMapList{}), -1);
}

// ============================================================== the 3-D view

// A square of 100 x 100 at the origin, 50 high.
struct View3DTest : SearchTest {
    // Scale 300 lies just above MinScale3D, so heights are drawn as soon as a test starts. The
    // angle is not set here; the tests choose it themselves, since it decides in which direction
    // the roofs are shifted.
    View3DTest() {
        map.Options.View3D = true;
        map.Options.MinScale3D = 299;
        view.SetScale(300);
    }
    std::vector<TMapPoint> SquarePath(int n, float x0) {
        // n points evenly round the square's perimeter.
        std::vector<TMapPoint> pts;
        // s is the distance walked along the perimeter of 400 units, and each quarter of it
        // belongs to one side. With n = 4 the walk stops at 0, 100, 200 and 300, which are the
        // corners (0, 0), (100, 0), (100, 100) and (0, 100). With n = 500 the points are 0.8 units
        // apart.
        for (int k = 0; k < n; ++k) {
            double s = 400.0 * k / n;
            double x = s < 100 ? s : s < 200 ? 100 : s < 300 ? 300 - s : 0;
            double y = s < 100 ? 0 : s < 200 ? s - 100 : s < 300 ? 100 : 400 - s;
            pts.push_back({static_cast<float>(x0 + x), static_cast<float>(y)});
        }
        return pts;
    }
};

TEST_F(View3DTest, PolygonFoundByItsRoofAndWalls) {
    const int32_t house = AddRect(0, 0, 100, 100, Style{.height = 50});
    const int32_t flat = AddRect(1000, 0, 1100, 100);
    struct Case {
        const char* what;
        int32_t index;
        bool view3D;
        double scale;
        int32_t angle;
        float x, y;
        bool hit;
    };
    // The roof is the base shifted by the height in the direction of the angle. At 90 it covers y
    // from -50 to 50, so -20 hits and -60 misses; at 0 it covers x from 50 to 150. For the wall at
    // 45, moving (105, 90) back along the shift meets the side x = 100 at y = 95, which is on the
    // side; from (112, 90) it meets x = 100 at y = 102, past its end.
    const Case cases[] = {
        // At 90 degrees the roof stands 50 units up the screen.
        {"roof straight up", house, true, 300, 90, 50, -20, true},
        {"base straight up", house, true, 300, 90, 50, 50, true},
        {"above the roof", house, true, 300, 90, 50, -60, false},
        {"roof at exactly MinScale3D", house, true, 299, 90, 50, -20, true},
        {"roof below MinScale3D", house, true, 298, 90, 50, -20, false},
        {"roof with the 3-D view off", house, false, 300, 90, 50, -20, false},
        {"roof to the right", house, true, 300, 0, 120, 50, true},
        {"past the roof to the right", house, true, 300, 0, 160, 50, false},
        // At 45 degrees the roof is shifted by (35.4, -35.4); this point is
        // on neither base nor roof, only on the right-hand wall.
        {"right-hand wall", house, true, 300, 45, 105, 90, true},
        {"outside the walls", house, true, 300, 45, 112, 90, false},
        {"left of the base", house, true, 300, 45, -10, 50, false},
        {"no height, no roof", flat, true, 300, 90, 1050, -20, false},
        {"no height, base", flat, true, 300, 90, 1050, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The roof counts only if the switch is on and the scale has reached MinScale3D, so both
        // are set for every row together with the angle.
        map.Options.View3D = c.view3D;
        map.Options.View3DAngle = c.angle;
        view.SetScale(c.scale);
        EXPECT_EQ(Hit(c.x, c.y, c.index), c.hit ? c.index : -1);
    }
}

TEST_F(View3DTest, PolygonOfMoreThan500PointsFoundOnlyByItsBase) {
    map.Options.View3DAngle = 90;
    struct Case {
        int points;
        bool roofHit;
    };
    // 500 points is the last count for which roof and walls are tested. One point more and the
    // object answers by its base alone, although its height is still stored.
    const Case cases[] = {{4, true}, {500, true}, {501, false}, {800, false}};
    float x0 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points");
        const int32_t i = AddShape(urbis::cPolygon, SquarePath(c.points, x0), Style{.height = 50});
        ASSERT_EQ(map.Object(i).Count, c.points);
        EXPECT_EQ(Hit(x0 + 50, -20, i), c.roofHit ? i : -1);
        // The level 50.3 keeps clear of the vertices. With 800 points they lie half a unit apart,
        // so y = 50 would be level with two of them and fall under the vertex rules of InPolygon.
        EXPECT_EQ(Hit(x0 + 50, 50.3f, i), i);
        // The next polygon is placed 1000 units further on, clear of the one before it.
        x0 += 1000;
    }
}

TEST_F(View3DTest, OnHeightObjectOverridesHeightOnlyIn3D) {
    map.Options.View3DAngle = 90;
    const int32_t low = AddRect(0, 0, 100, 100);
    const int32_t tall = AddRect(1000, 0, 1100, 100, Style{.height = 50});
    const int32_t mark = AddShape(urbis::cPixel, {{3000, 0}});
    const int32_t lowId = map.Object(low).ID, tallId = map.Object(tall).ID, markId = map.Object(mark).ID;
    int calls = 0;
    // The handler receives the stored height in h and may replace it. It recognises objects by ID,
    // as it is given a record and not a place in the list.
    map.OnHeightObject = [&](const urbis::TMpxMapObjectMem& rec, float& h) {
        ++calls;
        if (rec.ID == lowId) h = 80;
        if (rec.ID == tallId) h = 0;
        if (rec.ID == markId) h = 30;
    };
    // The height of 80 from the handler puts the roof over y from -80 to 20, so -60 hits an object
    // that has no height of its own. For the other rectangle the handler takes the height away:
    // its roof is gone while its base still answers.
    EXPECT_EQ(Hit(50, -60, low), low);
    EXPECT_EQ(Hit(1050, -20, tall), -1);
    EXPECT_EQ(Hit(1050, 50, tall), tall);
    EXPECT_EQ(Hit(3025, 0, mark), mark);  // the box widened by the new height
    EXPECT_GT(calls, 0);

    // Out of the 3-D view the stored height counts and the handler is not asked.
    calls = 0;
    view.SetScale(100);
    EXPECT_EQ(Hit(3025, 0, mark), -1);
    EXPECT_EQ(Hit(50, -60, low), -1);
    EXPECT_EQ(calls, 0);
}

// ============================================================== FindAt

TEST_F(SearchTest, FindAtOrdersByPlaneThenListPosition) {
    struct Case {
        std::vector<int32_t> layers;  // in list order
        std::vector<int32_t> found;
    };
    // The result runs from the lowest plane to the highest, and within a plane in list order, so
    // what is drawn on top comes last. Layers {2, -1, 2, 0} give {1, 3, 0, 2}: object 1 on plane
    // -1, object 3 on plane 0, then 0 and 2, which share plane 2.
    const Case cases[] = {
        {{3, -2}, {1, 0}},
        {{-2, 3}, {0, 1}},
        {{1, 1}, {0, 1}},
        {{2, -1, 2, 0}, {1, 3, 0, 2}},
        {{64, -64, 0}, {1, 2, 0}},
    };
    for (bool indexed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "layers " << Describe(c.layers) << (indexed ? " indexed" : ""));
            // A map of its own for each row, so that the indexes start at 0 and match the literals
            // in the table.
            World w;
            w.search.SetUseIndex(indexed);
            // The rectangles are shifted by 5 units from one to the next, which still leaves all
            // of them covering (50, 50).
            for (size_t k = 0; k < c.layers.size(); ++k)
                w.AddRect(static_cast<float>(k) * 5, 0, 100 + static_cast<float>(k) * 5, 100,
                          Style{.layer = c.layers[k]});
            EXPECT_EQ(w.FoundAt(50, 50), c.found);
        }
    }
}

TEST_F(SearchTest, FindAtFilterHidesInvisibleAndHandlerRejectedObjects) {
    const int32_t a = AddRect(0, 0, 100, 100, Style{.category = 10});
    const int32_t b = AddRect(10, 10, 110, 110, Style{.category = 11});
    const int32_t c = AddRect(20, 20, 120, 120, Style{.category = 12});
    const int32_t hiddenId = map.Object(b).ID;
    map.SetCategoryVisible(12, false);
    std::map<int32_t, bool> preset;
    map.OnFilteredObject = [&](const urbis::TMpxMapObjectMem& rec, bool& visible) {
        // Stores the value the handler was called with, so this has to come before the object is
        // hidden below.
        preset[rec.ID] = visible;
        if (rec.ID == hiddenId) visible = false;
    };

    EXPECT_EQ(FoundAt(50, 50), (std::vector<int32_t>{a, b, c}));
    EXPECT_TRUE(preset.empty()) << "the handler is for the filter only";

    map.SetFilter(true);
    EXPECT_EQ(FoundAt(50, 50), (std::vector<int32_t>{a}));
    // The object of the hidden category is in the expected calls with false: the category decides
    // first and the handler is asked about every object anyway. The hidden ID arrives as true,
    // because it is the handler itself that rejects it.
    const std::map<int32_t, bool> expected = {
        {map.Object(a).ID, true}, {hiddenId, true}, {map.Object(c).ID, false}};
    EXPECT_EQ(preset, expected);

    // A handler may also let an object of a hidden category through.
    map.OnFilteredObject = [&](const urbis::TMpxMapObjectMem&, bool& visible) { visible = true; };
    EXPECT_EQ(FoundAt(50, 50), (std::vector<int32_t>{a, b, c}));
}

TEST_F(SearchTest, FindAtReportsThroughOnAfterFind) {
    std::vector<bool> reports;
    // One report is made per search, with true or false, so a search over an empty map reports as
    // well. The last search finds nothing and must also clear the list that the one before had
    // filled.
    map.OnAfterFind = [&](bool found) { reports.push_back(found); };
    EXPECT_FALSE(search.FindAt(10, 10));  // empty map
    AddRect(0, 0, 100, 100);
    EXPECT_TRUE(search.FindAt(10, 10));
    EXPECT_FALSE(search.FindAt(500, 500));
    EXPECT_TRUE(search.FoundList().empty());
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}

// ============================================================== the grid index

TEST_F(SearchTest, IndexSizeTruncatedToHundredsAndClamped) {
    EXPECT_FALSE(search.UseIndex());
    EXPECT_EQ(search.IndexSize(), 1000);
    EXPECT_EQ(search.Index().Columns(), 128);
    EXPECT_EQ(search.Index().Rows(), 128);
    struct Case {
        int32_t set, stored, columns;
    };
    // The grid covers 128000 units each way and has as many rows as columns. A size is cut down to
    // whole hundreds and then kept between 100 and 128000: 250 becomes 200 and gives 128000 / 200
    // = 640 columns, 1999 becomes 1900 and gives 67, and 99 becomes 0 and is raised to 100.
    const Case cases[] = {
        {250, 200, 640},  {1000, 1000, 128}, {1999, 1900, 67},       {100, 100, 1280},      {99, 100, 1280},
        {0, 100, 1280},   {-300, 100, 1280}, {128000, 128000, 1},    {128099, 128000, 1},   {200000, 128000, 1},
        {64000, 64000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        search.SetIndexSize(c.set);
        EXPECT_EQ(search.IndexSize(), c.stored);
        EXPECT_EQ(search.Index().Columns(), c.columns);
        EXPECT_EQ(search.Index().Rows(), c.columns);
    }
}

TEST_F(SearchTest, IndexQueryWidenedByOneCellRoundedToEvenAndSorted) {
    // Cells of 1000 units; column 64 is centred on x = 0.
    const int32_t a = AddRect(1900, -100, 2100, 100);  // column 66
    const int32_t b = AddRect(-100, -100, 1100, 100);  // columns 64 and 65
    const int32_t c = AddRect(-100, -100, 100, 100);   // column 64
    // The table below writes the results as literal indexes, which holds only if the three objects
    // got 0, 1 and 2.
    ASSERT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 1, 2}));
    // The reference stays in use through switching off, switching on and changing the cell size,
    // all of which act on this same index object.
    TMpxMapIndex& index = search.Index();
    EXPECT_TRUE(index.Query(1000, 0, 1000, 0).empty()) << "inactive";

    search.SetUseIndex(true);
    struct Case {
        float x1, y1, x2, y2;
        std::vector<int32_t> result;
    };
    // A coordinate is divided by the cell size and rounded, and one cell is added on either side.
    // For x = 2500 that gives 2, column 66, widened to 65 to 67: a lies in 66 and b in 65, so the
    // answer is {0, 1}. For x = 1000 the columns are 64 to 66, where b is met twice and so appears
    // twice. Callers have to expect such repeats.
    const Case cases[] = {
        // Once per cell, sorted.
        {1000, 0, 1000, 0, {0, 1, 1, 2}},
        {3000, 0, 3000, 0, {0}},
        {3499, 0, 3499, 0, {0}},
        {-1000, 0, -1000, 0, {1, 2}},
        // Halves round to even: 2.5 -> 2, 3.5 -> 4, -0.5 -> 0, -1.5 -> -2.
        {2500, 0, 2500, 0, {0, 1}},
        {3500, 0, 3500, 0, {}},
        {-500, 0, -500, 0, {1, 1, 2}},
        {-1500, 0, -1500, 0, {}},
        {0, 500, 0, 500, {1, 1, 2}},
        {0, 1500, 0, 1500, {}},
        {0, -1499, 0, -1499, {1, 1, 2}},
        {0, -1500, 0, -1500, {}},
        // Corners in any order.
        {4000, 0, -4000, 0, {0, 1, 1, 2}},
        {6000, 0, 4000, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.x1 << ", " << k.y1 << ")-(" << k.x2 << ", " << k.y2 << ")");
        EXPECT_EQ(index.Query(k.x1, k.y1, k.x2, k.y2), k.result);
    }

    search.SetUseIndex(false);
    EXPECT_TRUE(index.Query(1000, 0, 1000, 0).empty()) << "switching off empties";
    search.SetUseIndex(true);
    EXPECT_EQ(index.Query(1000, 0, 1000, 0), (std::vector<int32_t>{0, 1, 1, 2})) << "switching on rebuilds";

    // A new cell size rebuilds an active index: at 500 units (256 columns)
    // a lies in column 132, b in 128..130, c in 128.
    search.SetIndexSize(500);
    EXPECT_EQ(index.Query(2500, 0, 2500, 0), (std::vector<int32_t>{0}));
    // At 500 units x = 1000 falls into column 130, widened to 129 to 131. Only b reaches there,
    // with two of its three columns, hence the index 1 twice.
    EXPECT_EQ(index.Query(1000, 0, 1000, 0), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(index.Query(0, 0, 0, 0), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_TRUE(index.Query(-1000, 0, -1000, 0).empty());
}

TEST_F(SearchTest, IndexPutsFarObjectsInBorderCells) {
    search.SetUseIndex(true);
    const int32_t far = AddShape(urbis::cPixel, {{100000, -100000}});
    // Places beyond the grid are moved to the nearest border cell, so no object is left out of the
    // index. Column 64 stands for x = 0, so 100000 would be column 164 and becomes 127, and y =
    // -100000 would be row -36 and becomes 0.
    const urbis::TIndexCellRect cells = search.Index().CellRect(far);
    EXPECT_EQ(cells.Left, 127);
    EXPECT_EQ(cells.Right, 127);
    EXPECT_EQ(cells.Top, 0);
    EXPECT_EQ(cells.Bottom, 0);
    EXPECT_EQ(search.Index().Query(500000, -500000, 500000, -500000), (std::vector<int32_t>{far}));
    // Queries are moved to the border in the same way and meet the far object from anywhere near
    // that corner. The point (63000, -63000) is in row 1, which widens to include row 0. The next
    // one, at -62000, is in row 2 and reaches only rows 1 to 3; its column would have fitted.
    EXPECT_EQ(search.Index().Query(63000, -63000, 63000, -63000), (std::vector<int32_t>{far}));
    EXPECT_TRUE(search.Index().Query(62000, -62000, 62000, -62000).empty());
    EXPECT_EQ(FoundAt(100000, -100000), (std::vector<int32_t>{far}));

    // An object wider than the grid lies in every column of its rows.
    const int32_t road = AddShape(urbis::cLine, {{-100000, 2000}, {100000, 2000}});
    const urbis::TIndexCellRect roadCells = search.Index().CellRect(road);
    EXPECT_EQ(roadCells.Left, 0);
    EXPECT_EQ(roadCells.Right, 127);
    EXPECT_EQ(roadCells.Top, 66);
    // The three points lie left of the grid, in its middle and right of it. The road is on file in
    // each of these columns, so an object longer than the grid is found along its whole length.
    EXPECT_EQ(FoundAt(-99000, 2000), (std::vector<int32_t>{road}));
    EXPECT_EQ(FoundAt(0, 2000), (std::vector<int32_t>{road}));
    EXPECT_EQ(FoundAt(70000, 2000), (std::vector<int32_t>{road}));
}

TEST_F(SearchTest, IndexedFindAtReachesNoteIconsAtSmallScales) {
    // At scale 0.5 a 32-pixel icon spans 6400 units, far more than a cell.
    map.Options.MinScaleIcon = 0.1;
    const int32_t note = AddNote(0, 0);
    view.SetScale(0.5);
    for (bool indexed : {false, true}) {
        search.SetUseIndex(indexed);
        SCOPED_TRACE(indexed ? "indexed" : "plain");
        // The icon reaches 3200 units from its anchor. A query widened by just one cell would look
        // at columns 66 to 68 around x = 3100, while the note is filed in column 64, so the search
        // has to widen it by half an icon as well. At 3300 the point is past the icon and the
        // plain scan misses too.
        EXPECT_EQ(FoundAt(3100, 0), (std::vector<int32_t>{note}));
        EXPECT_EQ(FoundAt(-3100, 3100), (std::vector<int32_t>{note}));
        EXPECT_TRUE(FoundAt(3300, 0).empty());
    }
}

TEST_F(SearchTest, IndexedFindAtReachesTheLargestIconItIsTold) {
    map.Options.MinScaleIcon = 0.1;
    search.IconSize = [](std::string_view, std::string_view) { return urbis::TIconSize{100, 60}; };
    // The index is asked for candidates before any particular note is known, so the size of a
    // single icon is no help at that stage. The search needs an upper bound for all of them and is
    // given it here, matching what IconSize answers.
    search.SetLargestIconSize({100, 60});
    const int32_t note = AddNote(0, 0);
    view.SetScale(1);  // the icon spans 10000 x 6000 units
    for (bool indexed : {false, true}) {
        search.SetUseIndex(indexed);
        SCOPED_TRACE(indexed ? "indexed" : "plain");
        // Half the icon is 5000 units wide and 3000 high here. 4900 and 2900 lie just inside on
        // both axes, and 5100 and 3100 just outside on one.
        EXPECT_EQ(FoundAt(4900, 2900), (std::vector<int32_t>{note}));
        EXPECT_EQ(FoundAt(-4900, -2900), (std::vector<int32_t>{note}));
        EXPECT_TRUE(FoundAt(5100, 0).empty());
        EXPECT_TRUE(FoundAt(0, 3100).empty());
    }
}

// The index may only narrow the candidates: at the edges of every catch area
// the indexed answer is the plain one.
TEST_F(SearchTest, IndexedFindAtAgreesAtTheEdgesOfCatchAreas) {
    // Boxes of zero width or height gain one unit on each side before the
    // height is added.
    const int32_t tallDot = AddShape(urbis::cPixel, {{0, 0}}, Style{.height = 20});
    const int32_t flatMarks = AddShape(urbis::cPixel, {{2000, 0}, {2100, 0}}, Style{.height = 3});
    const int32_t lowDot = AddShape(urbis::cPixel, {{4000, 0}}, Style{.height = 0.5f});
    const int32_t mast = AddShape(urbis::cPixel, {{6000, 0}, {6000, 100}}, Style{.height = 2});
    const int32_t wide = AddShape(urbis::cPixel, {{8000, 0}, {8100, 100}}, Style{.height = 0.5f});
    const int32_t road = AddShape(urbis::cLine, {{10000, 0}, {10200, 0}}, Style{.height = 5});
    struct Case {
        const char* what;
        float x, y;
        std::vector<int32_t> found;
    };
    // The reach is the height, plus one unit on a side where the box has no size. The flat marks
    // reach 1 + 3 = 4 up and down but only 3 past their ends; the mast, which is flat the other
    // way, reaches 3 sideways and 2 lengthwise. For the road it is the line's catch zone that
    // decides, 1.5 units on either side, although its box is larger.
    const Case cases[] = {
        {"tall dot, 21 right", 21, 0, {tallDot}},
        {"tall dot, 20.5 right", 20.5f, 0, {tallDot}},
        {"tall dot, 21 up", 0, -21, {tallDot}},
        {"tall dot, 21.5 right", 21.5f, 0, {}},
        {"flat marks, 3.5 below", 2050, 3.5f, {flatMarks}},
        {"flat marks, 4 above", 2050, -4, {flatMarks}},
        {"flat marks, 4.5 below", 2050, 4.5f, {}},
        {"flat marks, 3 past the end", 2103, 0, {flatMarks}},
        {"low dot, 1.5 right", 4001.5f, 0, {lowDot}},
        {"low dot, 1.6 right", 4001.6f, 0, {}},
        {"mast, 3 left", 5997, 50, {mast}},
        {"mast, 2 below", 6000, 102, {mast}},
        {"wide marks, 0.5 past the corner", 8100.5f, 100.5f, {wide}},
        {"wide marks, 0.8 past the corner", 8100.8f, 50, {}},
        {"road, 1.4 below", 10100, 1.4f, {road}},
        {"road, 1.4 past the end", 10201.4f, 0, {road}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain answer is checked first, so a wrong expectation shows up as "plain" and a
        // candidate lost by the index as "indexed" alone.
        search.SetUseIndex(false);
        EXPECT_EQ(FoundAt(c.x, c.y), c.found) << "plain";
        search.SetUseIndex(true);
        EXPECT_EQ(FoundAt(c.x, c.y), c.found) << "indexed";
    }
}

// ---------------------------------------------------- index against the plain scan

struct Rng {
    // A fixed seed gives the same sequence of maps and edits on every run with the same standard
    // library, so a failure can be repeated from the seed in the test's name. Real leaves out its
    // upper bound, Int includes both.
    explicit Rng(uint32_t seed) : gen(seed) {}
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(gen); }
    std::mt19937 gen;
};

enum class Base { Random, SampleCity };

struct ConsistencyCase {
    Base base;
    uint32_t seed;
};

// Googletest finds this function by its name and argument type and uses it to print the test
// parameter, which would otherwise appear as raw bytes.
void PrintTo(const ConsistencyCase& c, std::ostream* os) {
    *os << (c.base == Base::Random ? "random" : "sample city") << " seed " << c.seed;
}

// Categories of the random maps: 3 is hidden by the filter, 4 cannot be clicked.
constexpr int32_t kHiddenCategory = 3;
constexpr int32_t kDeadCategory = 4;

class IndexConsistencyTest : public ::testing::TestWithParam<ConsistencyCase>, protected World {
protected:
    // The unclickable category is set before any object exists, so it applies to the whole run.
    // The parameter can already be read in the constructor.
    IndexConsistencyTest() : rng(GetParam().seed) { map.SetCategoryClickable(kDeadCategory, false); }

    // Objects are not put on the cell boundaries: a point level with a corner
    // of a turned text counts as inside it however far to the side (texts
    // have no box test), and the index rightly never offers such a text.
    TMapPoint Somewhere(bool onBoundaries = false) {
        // 85 of 100 points fall within 6000 units of the origin, where objects are crowded enough
        // to overlap. Ten more lie far out, between 60000 and 130000 units and so on both sides of
        // the grid's border at 64000. The last five go to the cell boundaries if the caller allows
        // it, and far out otherwise.
        const int roll = rng.Int(0, 99);
        if (roll < 85) return {rng.Real(-6000, 6000), rng.Real(-6000, 6000)};
        if (roll < 95 || !onBoundaries) {
            auto far = [&] { return (rng.Chance(0.5) ? 1 : -1) * rng.Real(60000, 130000); };
            return {far(), rng.Chance(0.5) ? far() : rng.Real(-6000, 6000)};
        }
        // On the boundaries between cells, where rounding decides.
        const float step = static_cast<float>(search.IndexSize()) / 2;
        return {step * static_cast<float>(rng.Int(-12, 12)), step * static_cast<float>(rng.Int(-12, 12))};
    }

    void AddRandomObject() {
        static const uint8_t kinds[] = {urbis::cPolygon, urbis::cPolygon, urbis::cPolygon, urbis::cLine,
                                        urbis::cLine,    urbis::cPixel,   urbis::cText,    urbis::cBitmap,
                                        urbis::cBezier,  urbis::cEllipse, urbis::cZametka, urbis::cBezierFill};
        // Kinds listed more than once are drawn more often: a quarter of the objects are polygons
        // and a sixth are lines.
        const uint8_t kind = kinds[rng.Int(0, static_cast<int>(std::size(kinds)) - 1)];
        Style st;
        st.category = rng.Int(0, 4);
        st.layer = rng.Int(-3, 3);
        st.pen = rng.Chance(0.5) ? 0 : rng.Real(0, 12);
        // Heights stay within half a cell: the query around a point is not
        // widened by building heights. Every kind's box is widened by its
        // height, so heights are not for polygons only.
        const double tall = kind == urbis::cPolygon ? 0.6 : 0.2;
        // 240 stays below 250, half of the smallest cell used in these runs. About a third of the
        // heights are at most 1.5, close to the one unit by which flat boxes are widened, where a
        // small slip in either reckoning would show.
        st.height = rng.Chance(tall) ? (rng.Chance(0.3) ? rng.Real(0, 1.5f) : rng.Real(0, 240)) : 0;
        const TMapPoint c = Somewhere();
        const float r = rng.Real(3, 700);
        auto near = [&] { return TMapPoint{c.X + rng.Real(-r, r), c.Y + rng.Real(-r, r)}; };
        // The buffer has to be open before the kind's own data goes in. Each branch below leaves
        // the switch by break, so all of them end in the one Post at the bottom.
        Begin(kind, st);
        switch (kind) {
            case urbis::cText: {
                urbis::TMpxMapText t;
                t.X = c.X;
                t.Y = c.Y;
                t.Angle = rng.Int(0, 3599);
                t.Size = rng.Real(4, 60);
                t.Text = std::string(static_cast<size_t>(rng.Int(1, 12)), 'W');
                map.SetText(t);
                break;
            }
            case urbis::cZametka: {
                urbis::TMpxMapZametka z;
                z.X = c.X;
                z.Y = c.Y;
                z.NameLib = "Lib";
                z.NamePic = "Pic";
                map.SetZametka(z);
                break;
            }
            case urbis::cBitmap: {
                const float w = rng.Real(5, 400), h = rng.Real(5, 400);
                std::array<TMapPoint, 4> corners = {c, TMapPoint{c.X + w, c.Y}, TMapPoint{c.X + w, c.Y + h},
                                                    TMapPoint{c.X, c.Y + h}};
                const double angle = rng.Int(0, 3) * 30.0;
                // The picture turns about its first corner, which therefore stays at c while the
                // other three move.
                for (auto& p : corners) urbis::RotatePoint(p.X, p.Y, angle, c.X, c.Y);
                map.GetBitmapData()->Corners = corners;
                break;
            }
            default: {
                int n = 1;
                switch (kind) {
                    case urbis::cPolygon: n = rng.Int(3, 9); break;
                    case urbis::cLine: n = rng.Int(2, 6); break;
                    case urbis::cPixel: n = rng.Int(1, 3); break;
                    case urbis::cEllipse: n = 4; break;
                    // Curves are made of cubic pieces that share their end points, so one piece
                    // takes 4 points and two take 7.
                    default: n = rng.Chance(0.5) ? 4 : 7; break;
                }
                if (kind == urbis::cLine && rng.Chance(0.05)) {
                    // A road right across the grid.
                    map.SetPoint(0, -120000, c.Y);
                    map.SetPoint(1, 120000, c.Y + rng.Real(-50, 50));
                    // Leaves the outer switch, since the inner one that chose n is already closed.
                    // The road keeps its two points and goes on to Post.
                    break;
                }
                if ((kind == urbis::cLine || kind == urbis::cPixel) && rng.Chance(0.3)) {
                    // Flat: a box of zero height or width.
                    const bool across = rng.Chance(0.5);
                    // Either x or y is held fixed for all points. Such boxes are the ones that get
                    // the extra unit, and fully random points would hardly ever produce them.
                    for (int k = 0; k < n; ++k) {
                        const float t = rng.Real(-r, r);
                        map.SetPoint(k, across ? c.X + t : c.X, across ? c.Y : c.Y + t);
                    }
                    break;
                }
                for (int k = 0; k < n; ++k) {
                    const TMapPoint p = near();
                    map.SetPoint(k, p.X, p.Y);
                }
            }
        }
        Post();
    }

    // Needs at least one object, as the range would otherwise be empty. RandomEdit sees to that by
    // adding objects while there are fewer than 150.
    int32_t AnyIndex() { return rng.Int(0, map.ObjectCount() - 1); }

    // One random change of the list; returns what it did, or empty when it
    // found nothing to do.
    std::string RandomEdit() {
        const int32_t n = map.ObjectCount();
        int op = rng.Int(0, 99);
        // Keeps the map between useful sizes. Below 150 objects the edit is always an append;
        // above 450 an append is turned into operation 40, a delete. With 500 objects a roll of 7
        // thus removes one instead of adding one.
        if (n < 150) op = 0;
        if (n > 450 && op < 15) op = 40;
        std::ostringstream what;
        if (op < 15) {
            AddRandomObject();
            what << "append " << map.ObjectCount() - 1;
        } else if (op < 30) {
            const int32_t i = AnyIndex();
            map.EditObject(i);
            const bool far = rng.Chance(0.15);
            // Most moves cross a cell or two. About one in seven carries the object up to 90000
            // units away, often over the border of the grid, where it has to be filed in a border
            // cell.
            const float dx = far ? rng.Real(-90000, 90000) : rng.Real(-1500, 1500);
            const float dy = far ? rng.Real(-90000, 90000) : rng.Real(-1500, 1500);
            // The move changes the buffer only. The list, and with it the index, follows when the
            // buffer is posted.
            map.MoveObject(map.Buffer(), dx, dy);
            map.PostObject();
            what << "move " << i << " by " << dx << "," << dy;
        } else if (op < 38) {
            const int32_t i = AnyIndex();
            map.EditObject(i);
            const uint8_t kind = map.Buffer().Kind;
            // Changes the object in a way that fits its kind: one vertex is moved, a text gets a
            // new angle and size, and anything else a new layer and category. The first two change
            // the area covered, the last does not and must leave the object's cells as they were.
            if (urbis::IsPointKind(kind)) {
                const TMapPoint p = Somewhere();
                map.SetPoint(rng.Int(0, map.Buffer().Count - 1), p.X, p.Y);
            } else if (kind == urbis::cText) {
                urbis::TMpxMapText t;
                map.GetText(t);
                t.Angle = rng.Int(0, 3599);
                t.Size = rng.Real(4, 60);
                map.SetText(t);
            } else {
                map.Buffer().Layer = rng.Int(-3, 3);
                map.Buffer().Category = rng.Int(0, 4);
            }
            // The height widens the box of every kind, so this too can change the cells an object
            // belongs to. The limit of 240 is the one kept in AddRandomObject.
            if (rng.Chance(0.3)) map.Buffer().SetHeight(rng.Chance(0.5) ? 0 : rng.Real(0, 240));
            map.PostObject();
            what << "reshape " << i;
        } else if (op < 50) {
            const int32_t i = AnyIndex();
            map.DeleteObject(i, rng.Chance(0.5));
            what << "delete " << i;
        } else if (op < 58) {
            const int32_t i = AnyIndex();
            // The object is put into the buffer first, so the list is reordered while one of its
            // objects is being edited. Reordering moves no object on the map but renumbers those
            // it passes, and the index has to keep up with the new numbers.
            map.EditObject(i);
            map.ToFront(i);
            what << "to front " << i;
        } else if (op < 66) {
            const int32_t i = AnyIndex();
            map.EditObject(i);
            map.ToBack(i);
            what << "to back " << i;
        } else if (op < 74) {
            std::vector<int32_t> members;
            // Members are drawn independently, so a list may name the same object twice, and
            // groups may end up inside groups. Now and then more than a hundred are taken, which
            // takes many places out of the list in one edit.
            const int count = rng.Chance(0.04) ? rng.Int(102, 110) : rng.Int(2, 4);
            for (int k = 0; k < count; ++k) members.push_back(AnyIndex());
            map.Group(members);
            what << "group " << Describe(members);
        } else if (op < 84) {
            int32_t group = -1;
            const int32_t start = AnyIndex();
            // Looks for a group from a random place onwards and wraps round at the end: from 148
            // in a list of 150 it goes on with 149, 0 and 1. Without any group the edit is
            // reported as an empty string, which the caller neither records nor counts.
            for (int32_t k = 0; k < n && group < 0; ++k)
                if (map.Object((start + k) % n).Kind == urbis::cGroup) group = (start + k) % n;
            if (group < 0) return {};
            map.EditObject(group);
            map.UnGroup();
            what << "ungroup " << group;
        } else if (op < 94) {
            const int32_t i = AnyIndex();
            map.EditObject(i);
            map.CloneObject(rng.Int(-3000, 3000), rng.Int(-3000, 3000));
            what << "clone " << i;
        } else if (op < 97) {
            // Writes the map out and loads it back into itself, replacing the whole list while the
            // index is on. The bytes must live until loading is over, as the source is made from
            // them.
            const std::vector<uint8_t> bytes = urbis::WriteMapStream(map);
            urbis::ByteSource source(bytes);
            EXPECT_TRUE(map.LoadMap(source, false).Ok);
            what << "reload";
        } else {
            const int32_t sizes[] = {500, 1000, 2000};
            // A new cell size builds the active index afresh, so edits made after it are tested on
            // another grid.
            search.SetIndexSize(sizes[rng.Int(0, 2)]);
            what << "index size " << search.IndexSize();
        }
        return what.str();
    }

    // Every cell of the maintained index holds what a fresh build would.
    int CompareWithFreshBuild() {
        // The fresh index is built in one go from the map as it stands, while the live one has
        // followed the edits one at a time. Both get the same cell size, so the same coordinates
        // address the same cell in each.
        TMpxMapIndex fresh(map);
        fresh.SetCellSize(search.IndexSize());
        fresh.SetActive(true);
        TMpxMapIndex& live = search.Index();
        const float cell = static_cast<float>(search.IndexSize());
        int differences = 0;
        for (int32_t c = 0; c < live.Columns(); ++c) {
            for (int32_t r = 0; r < live.Rows(); ++r) {
                const float x = static_cast<float>(c - live.Columns() / 2) * cell;
                const float y = static_cast<float>(r - live.Rows() / 2) * cell;
                const std::vector<int32_t> kept = live.Query(x, y, x, y);
                const std::vector<int32_t>& built = fresh.Query(x, y, x, y);
                // The counter goes up only where the answers differ, since && stops before it
                // otherwise. Three failures are written out at most, but all differences are
                // counted and returned.
                if (kept != built && ++differences <= 3)
                    ADD_FAILURE() << "cells around column " << c << " row " << r << ": maintained "
                                  << Describe(kept) << ", fresh " << Describe(built);
            }
        }
        return differences;
    }

    Rng rng;
    std::vector<std::string> edits;
};

TEST_P(IndexConsistencyTest, IndexedFindAtMatchesPlainScanAfterRandomEdits) {
    // The two starts exercise different paths: the sample city is complete before the index is
    // switched on and enters it as a whole.
    if (GetParam().base == Base::SampleCity) {
        urbis::TSampleCityOptions options;
        options.ObjectCount = 300;
        options.Seed = GetParam().seed;
        urbis::BuildSampleCity(map, options);
        search.SetUseIndex(true);
    } else {
        // On from the start, so that every object enters the index one by one.
        search.SetUseIndex(true);
        for (int k = 0; k < 250; ++k) AddRandomObject();
    }
    ASSERT_TRUE(search.UseIndex());

    const double scales[] = {0.6, 2, 25, 100, 299, 800};
    // Edits are counted by the first word of their description, so "to front 5" and "to back 5"
    // both count as "to". The words checked at the end of the test must match the ones RandomEdit
    // writes.
    std::map<std::string, int> applied;
    int queries = 0, hits = 0, mismatches = 0;
    for (int round = 0; round < 30; ++round) {
        for (int e = 0; e < 12; ++e) {
            const std::string what = RandomEdit();
            if (what.empty()) continue;
            edits.push_back(what);
            applied[what.substr(0, what.find(' '))]++;
        }
        ASSERT_TRUE(search.UseIndex());
        // These settings affect what is found, so they are drawn once per round before the first
        // query and stay unchanged until the plain pass is done. The scale is the only one that
        // varies within a round, and it is stored with each query.
        map.Options.View3D = rng.Chance(0.5);
        map.Options.View3DAngle = rng.Int(0, 359);
        map.Options.ZoneFindLine = rng.Int(0, 5);
        map.SetFilter(rng.Chance(0.3));
        map.SetCategoryVisible(kHiddenCategory, false);
        map.OnFilteredObject = [](const urbis::TMpxMapObjectMem& rec, bool& visible) {
            if (rec.ID % 7 == 0) visible = false;
        };

        struct Query {
            double scale;
            TMapPoint at;
            std::vector<int32_t> found;
        };
        std::vector<Query> asked;
        for (int s = 0; s < 2; ++s) {
            const double scale = scales[rng.Int(0, static_cast<int>(std::size(scales)) - 1)];
            view.SetScale(scale);
            for (int q = 0; q < 120; ++q) {
                TMapPoint p = Somewhere(true);
                // Three in ten queries go to an object's centre, four in ten to its surroundings
                // and the rest anywhere. Purely random points would mostly find nothing and
                // compare one empty list with another.
                const int near = rng.Int(0, 9);
                if (near < 3 && map.ObjectCount() > 0) {
                    // At an object's centre, so that many queries find something.
                    const auto& rec = map.Object(AnyIndex());
                    p = {rec.CenterX + rng.Real(-2, 2), rec.CenterY + rng.Real(-2, 2)};
                } else if (near < 7 && map.ObjectCount() > 0) {
                    // Close to an object.
                    const auto& b = BoundsCorners(map.Object(AnyIndex()));
                    // Takes the extremes of the four corners and so does not depend on their
                    // order. The margin of 30 units puts some points just outside the object,
                    // where tolerances and widened boxes decide.
                    const float x1 = std::min({b[0].X, b[1].X, b[2].X, b[3].X}) - 30;
                    const float x2 = std::max({b[0].X, b[1].X, b[2].X, b[3].X}) + 30;
                    const float y1 = std::min({b[0].Y, b[1].Y, b[2].Y, b[3].Y}) - 30;
                    const float y2 = std::max({b[0].Y, b[1].Y, b[2].Y, b[3].Y}) + 30;
                    p = {rng.Real(x1, x2), rng.Real(y1, y2)};
                }
                search.FindAt(p.X, p.Y);
                // The found list is copied here, because the next FindAt overwrites it.
                asked.push_back({scale, p, search.FoundList()});
            }
        }
        // Must come before the index is switched off. Switching off empties it and switching on
        // rebuilds it, after which nothing would be left of the state that the edits produced.
        mismatches += CompareWithFreshBuild();

        // The plain scan, then back on (which rebuilds) for the next round.
        search.SetUseIndex(false);
        for (const Query& q : asked) {
            // Brings back the scale of the recorded query; tolerances, icon sizes and the 3-D view
            // depend on it, so the two passes would otherwise ask different questions.
            view.SetScale(q.scale);
            search.FindAt(q.at.X, q.at.Y);
            ++queries;
            if (!q.found.empty()) ++hits;
            // Every mismatch counts, but the details are printed only while the counter is at most
            // five. The differences found by CompareWithFreshBuild are in the same counter and use
            // up the five as well.
            if (search.FoundList() != q.found && ++mismatches <= 5) {
                std::ostringstream recent;
                // Shows the last eight edits, or all of them if there were fewer: with 20 recorded
                // the list starts at number 12.
                for (size_t k = edits.size() > 8 ? edits.size() - 8 : 0; k < edits.size(); ++k) recent << "\n  " << edits[k];
                std::ostringstream objects;
                for (int32_t i : search.FoundList()) {
                    // Skips what both passes found. What is left are objects that the plain scan
                    // finds and the index failed to offer.
                    if (std::find(q.found.begin(), q.found.end(), i) != q.found.end()) continue;
                    const auto& rec = map.Object(i);
                    objects << "\n  " << i << ": kind " << int(rec.Kind) << " height " << rec.Height() << " bounds";
                    for (const auto& p : BoundsCorners(rec)) objects << " (" << p.X << ", " << p.Y << ")";
                }
                ADD_FAILURE() << "round " << round << " at (" << q.at.X << ", " << q.at.Y << ") scale " << q.scale
                              << " cell " << search.IndexSize() << " 3-D " << map.Options.View3D << ": indexed "
                              << Describe(q.found) << ", plain " << Describe(search.FoundList())
                              << "\nmissed by the index:" << objects.str() << "\nlast edits:" << recent.str();
            }
        }
        // Rebuilds the grid, so a round starts from a correct index and the comparison covers the
        // up to twelve edits made since.
        search.SetUseIndex(true);
    }
    EXPECT_EQ(mismatches, 0);
    // The comparison means something only if many queries hit objects and
    // every kind of edit was made.
    EXPECT_GT(hits, queries / 4);
    for (const char* op : {"append", "move", "reshape", "delete", "to", "group", "ungroup", "clone", "reload"})
        EXPECT_GT(applied[op], 0) << op;
}

INSTANTIATE_TEST_SUITE_P(Maps, IndexConsistencyTest,
                         ::testing::Values(ConsistencyCase{Base::Random, 1}, ConsistencyCase{Base::Random, 2},
                                           ConsistencyCase{Base::Random, 3}, ConsistencyCase{Base::SampleCity, 4},
                                           ConsistencyCase{Base::Random, 5}, ConsistencyCase{Base::SampleCity, 10}),
                         [](const auto& info) {
                             // The suffixes become part of the test names, must be unique and may
                             // hold only letters, digits and underscores. The seeds all differ,
                             // which gives names such as Random1 and SampleCity4. The std::string
                             // is needed because two plain literals cannot be joined with +.
                             return std::string(info.param.base == Base::Random ? "Random" : "SampleCity") +
                                    std::to_string(info.param.seed);
                         });

// ============================================================== lookups by words

class WordLookupTest : public SearchTest {
protected:
    // One name has two blanks between its words on purpose. In sorted order the streets begin with
    // Амирова, Карла Маркса, Кирова and Лен, and several expected results below rest on this
    // order.
    WordLookupTest() {
        // Added out of alphabetical order, so that codes and sorted order differ.
        kirova = map.AddStreet(U("Кирова"));
        marksa = map.AddStreet(U("Карла Маркса"));
        leninsky = map.AddStreet(U("Ленинский проспект"));
        trakt = map.AddStreet(U("Старый  тракт"));
        len = map.AddStreet(U("Лен"));
        amirova = map.AddStreet(U("Амирова"));
        mir = map.AddStreet(U("Мир"));
    }
    int32_t kirova, marksa, leninsky, trakt, len, amirova, mir;
};

TEST_F(WordLookupTest, StreetsByWords) {
    struct Case {
        const char* query;
        int32_t code;
    };
    // A query that equals a whole name is settled first. Otherwise the names are tried in sorted
    // order, and each word must occur, anywhere in the name, after the end of the previous one.
    // "ми" therefore finds Амирова before Мир, and "а а" matches its first and last letters. "лени
    // лен" fails because nothing after "Лени" in Ленинский contains "лен".
    const Case cases[] = {
        // An exact name wins over earlier entries that contain it.
        {"мир", mir},
        {"  Мир  ", mir},
        {"ми", amirova},
        {"карла маркса", marksa},
        // First letters of the words, in order.
        {"лен пр", leninsky},
        {"пр лен", -1},
        {"к м", marksa},
        // The first match in sorted order, not in order of addition.
        {"к", marksa},
        {"кир", kirova},
        {"а а", amirova},
        {"ов", amirova},
        // Each word is looked for after the previous one.
        {"лен лен", -1},
        {"лени лен", -1},
        // Two adjacent blanks make an empty word, found nowhere...
        {"стар  тр", -1},
        {"лен  пр", -1},
        // ...unless the whole query is a name.
        {"старый  тракт", trakt},
        {"стар тр", trakt},
        {"лен", len},
        {"карла маркса ул", -1},
        {"xyz", -1},
        {"", -1},
        {"   ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(search.FindStreetCode(U(c.query)), c.code);
        // The street lookup must give the same answer as the general word search applied to the
        // street list.
        EXPECT_EQ(urbis::FindByWords(map.Streets(), U(c.query)), c.code);
    }
}

TEST_F(WordLookupTest, TownsByWords) {
    const int32_t novosibirsk = map.AddTown(U("Новосибирск"));
    const int32_t nizhny = map.AddTown(U("Нижний Новгород"));
    const int32_t nov = map.AddTown(U("Нов"));
    // Sorted, the towns are Нижний Новгород, Нов and Новосибирск. "но" is met first inside the
    // second word of Нижний Новгород, while "нов" is itself the name of a town and is settled
    // before any fragment is tried.
    EXPECT_EQ(search.FindTownCode(U("н н")), nizhny);
    EXPECT_EQ(search.FindTownCode(U("но")), nizhny);
    EXPECT_EQ(search.FindTownCode(U("нов")), nov);
    EXPECT_EQ(search.FindTownCode(U("сиб")), novosibirsk);
    EXPECT_EQ(search.FindTownCode(U("нов сиб")), novosibirsk);
    EXPECT_EQ(search.FindTownCode(U("кир")), -1) << "streets are not towns";
}

// ============================================================== address search

class AddressTest : public SearchTest {
protected:
    AddressTest() {
        const std::string town = U("Город"), village = U("Посёлок"), lenina = U("Ленина"), mira = U("Мира"),
                          kirova = U("Кирова");
        // The order of the additions fixes the indexes 0 to 7 used in the tables. An address holds
        // the town, a street with its house and a second street with its house, which only the
        // corner building has. Two objects have house numbers that look alike, one ending in a
        // Latin A and one in a Cyrillic А, and must stay distinct. The object called plain has no
        // address and must not turn up in any result.
        lenin10 = AddAddressed(0, {town, lenina, "10", "", ""}, 1);
        lenin12 = AddAddressed(100, {town, lenina, U("12а"), "", ""}, 2);
        corner = AddAddressed(200, {town, mira, "5", lenina, "14"}, 1);
        village10 = AddAddressed(300, {village, lenina, "10", "", ""}, 1);
        plain = AddRect(400, 0, 410, 10);
        latin7 = AddAddressed(500, {town, kirova, "7A", "", ""}, 1);
        cyrillic7 = AddAddressed(600, {town, kirova, U("7А"), "", ""}, 3);
        noHouse = AddAddressed(700, {town, mira, "", "", ""}, 1);
    }
    int32_t lenin10, lenin12, corner, village10, plain, latin7, cyrillic7, noHouse;
};

TEST_F(AddressTest, FindAddressByExactNames) {
    // The expected lists below are literal indexes and mean something only if all eight objects
    // were added.
    ASSERT_EQ(map.ObjectCount(), 8);
    struct Case {
        const char* what;
        int32_t category;
        const char *town, *street, *house;
        std::vector<int32_t> found;
    };
    // A category of -1 means any. The house is compared only when a street is given: the town
    // alone returns all six of its addressed objects, whatever their house, while a street with an
    // empty house returns only the object that has none. A corner building answers to either
    // street, but with the house number that belongs to it: 5 on the first and 14 on the second.
    const Case cases[] = {
        {"town only: every addressed object of the town", -1, "Город", "", "", {0, 1, 2, 5, 6, 7}},
        {"town only, one category", 2, "Город", "", "", {1}},
        {"neither town nor street", -1, "", "", "", {}},
        {"street and house in every town", -1, "", "Ленина", "10", {0, 3}},
        {"street and house in one town", -1, "Посёлок", "Ленина", "10", {3}},
        {"names compared upper-cased", -1, "город", "ЛЕНИНА", "10", {0}},
        {"house trimmed", -1, "", "Ленина", " 10 ", {0, 3}},
        {"corner building by its second street", -1, "", "Ленина", "14", {2}},
        {"corner building by its first street", -1, "", "Мира", "5", {2}},
        {"house upper-cased on both sides", -1, "", "Ленина", "12а", {1}},
        {"upper-case suffix finds the lower-case one", -1, "", "Ленина", "12А", {1}},
        {"Cyrillic suffix, lower case", -1, "", "Кирова", "7а", {6}},
        {"Cyrillic suffix, upper case", -1, "", "Кирова", "7А", {6}},
        {"Latin suffix, lower case", -1, "", "Кирова", "7a", {5}},
        {"Latin suffix, upper case", -1, "", "Кирова", "7A", {5}},
        {"category filter", 3, "", "Кирова", "7А", {6}},
        {"category filter excludes", 1, "", "Кирова", "7А", {}},
        {"empty house finds only empty houses", -1, "", "Мира", "", {7}},
        {"unknown house", -1, "", "Ленина", "99", {}},
        {"unknown town", -1, "Нигде", "Ленина", "10", {}},
        {"unknown town alone", -1, "Нигде", "", "", {}},
        {"unknown street", -1, "Город", "Нет такой", "", {}},
        {"street known only in another town", -1, "Посёлок", "Мира", "5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A leftover entry is planted, so the test also shows that a search without a result
        // empties the list instead of leaving the old one.
        search.FoundList() = {42};
        const int32_t first = search.FindAddress(c.category, U(c.town), U(c.street), U(c.house));
        // The return value is the first object found, or -1, and so has to agree with the front of
        // the list.
        EXPECT_EQ(first, c.found.empty() ? -1 : c.found.front());
        EXPECT_EQ(search.FoundList(), c.found);
    }
}

TEST_F(AddressTest, FindAddressWordsUsesWordLookups) {
    struct Case {
        const char* what;
        int32_t category;
        const char *town, *street, *house;
        std::vector<int32_t> found;
    };
    // Town and street are first turned into known names by the word lookup, and the house is then
    // compared as a whole. "к" leads to Кирова, the first street in sorted order that contains the
    // letter, and "7а" to the house with the Cyrillic suffix. A word that leads to no name ends
    // the search with nothing found; it is not treated like an empty one.
    const Case cases[] = {
        {"town by a fragment", -1, "гор", "", "", {0, 1, 2, 5, 6, 7}},
        {"street by a fragment", -1, "", "лен", "10", {0, 3}},
        {"both by fragments", -1, "пос", "лен", "10", {3}},
        {"corner building", -1, "", "лен", "14", {2}},
        {"street by first letters", -1, "", "к", "7а", {6}},
        {"category filter", 2, "гор", "", "", {1}},
        {"unknown town", -1, "xxx", "лен", "10", {}},
        {"unknown street", -1, "гор", "xxx", "10", {}},
        {"two blanks in the street", -1, "", "ле  на", "10", {}},
        {"neither", -1, "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        search.FoundList() = {42};
        const int32_t first = search.FindAddressWords(c.category, U(c.town), U(c.street), U(c.house));
        EXPECT_EQ(first, c.found.empty() ? -1 : c.found.front());
        EXPECT_EQ(search.FoundList(), c.found);
    }
}

TEST_F(AddressTest, AddressSearchFiresNoFindEvent) {
    int events = 0;
    // FindAt reports through this handler, whereas the address searches must not, even when they
    // succeed. Both calls below do find an object, so a report would have had its occasion.
    map.OnAfterFind = [&](bool) { ++events; };
    EXPECT_EQ(search.FindAddress(-1, U("Город"), "", ""), lenin10);
    EXPECT_EQ(search.FindAddressWords(-1, "", U("лен"), "10"), lenin10);
    EXPECT_EQ(events, 0);
}

// ============================================================== ShowFound

TEST(ShowFoundTest, CentresOnTheObjectsAndPicksTheScale) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 4>> boxes;  // a single point when the box is empty
        double newScale;
        int32_t scaleFind;
        double scale;
        TMapPoint centre;
    };
    // A negative scale asks for the largest one at which the common box fits the 800 x 600 window,
    // limited by ScaleFind. Boxes 1600 wide and 300 high give 800 / 1600 * 100 = 50 by width and
    // 200 by height, and the smaller wins; the centre is the middle of the common box, (800, 150).
    // A box of 10 x 10 would fit at 6000 and is held to 800. A scale of 0 leaves the old 100 in
    // place.
    const Case cases[] = {
        {"single point object, fit capped by ScaleFind", {{1000, 2000, 1000, 2000}}, -1, 800, 800, {1000, 2000}},
        {"single point object, scale given", {{1000, 2000, 1000, 2000}}, 150, 800, 150, {1000, 2000}},
        {"small box, fit capped", {{0, 0, 10, 10}}, -1, 800, 800, {5, 5}},
        {"two boxes, fit by width", {{0, 0, 100, 100}, {1500, 200, 1600, 300}}, -1, 800, 50, {800, 150}},
        {"two boxes, fit by height", {{0, 0, 100, 100}, {50, 1100, 150, 1200}}, -1, 800, 50, {75, 600}},
        {"two boxes, scale given", {{0, 0, 100, 100}, {1500, 200, 1600, 300}}, 150, 800, 150, {800, 150}},
        {"two boxes, low ScaleFind", {{0, 0, 100, 100}, {1500, 200, 1600, 300}}, -1, 30, 30, {800, 150}},
        {"scale 0 is refused, centre still set", {{1000, 2000, 1000, 2000}}, 0, 800, 100, {1000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // The window is moved well away first, so the right centre afterwards can only come from
        // ShowFound.
        w.view.SetXWind(-5000);
        w.view.SetYWind(7000);
        std::vector<int32_t> indexes;
        for (const auto& b : c.boxes) {
            // A box without size stands for an object of a single point, which has no width or
            // height to fit the scale to.
            if (b[0] == b[2] && b[1] == b[3])
                indexes.push_back(w.AddShape(urbis::cPixel, {{b[0], b[1]}}));
            else
                indexes.push_back(w.AddRect(b[0], b[1], b[2], b[3]));
        }
        w.search.ScaleFind = c.scaleFind;
        w.search.ShowFound(indexes, c.newScale);
        EXPECT_DOUBLE_EQ(w.view.Scale(), c.scale);
        const TMapPoint centre = w.view.ViewCentre();
        // Compared with a margin because the coordinates are floats and the centre is worked out
        // from the window's position and scale.
        EXPECT_NEAR(centre.X, c.centre.X, 0.01);
        EXPECT_NEAR(centre.Y, c.centre.Y, 0.01);
    }
}

TEST(ShowFoundTest, NothingToShowLeavesTheView) {
    World w;
    w.AddRect(0, 0, 100, 100);
    w.view.SetScale(250);
    w.view.SetXWind(-300);
    w.view.SetYWind(400);
    // Scale and window position were set to values other than the defaults, so a reset would be
    // noticed as well as a shift. An empty list must change none of the three, even though a
    // fitting scale is asked for.
    w.search.ShowFound({}, -1);
    EXPECT_DOUBLE_EQ(w.view.Scale(), 250);
    EXPECT_FLOAT_EQ(w.view.XWind(), -300);
    EXPECT_FLOAT_EQ(w.view.YWind(), 400);
}

// ============================================================== blinking

TEST_F(SearchTest, BlinkListAndTimerTicks) {
    AddRect(0, 0, 10, 10);
    AddRect(20, 0, 30, 10);
    ScreenLog screen;
    // The map is part of the fixture and outlives this local object, so the listener has to be
    // taken off again before the test ends.
    map.AddRedrawListener(&screen);

    // A tick with nothing to blink changes nothing.
    search.BlinkTick();
    EXPECT_FALSE(search.BlinkPhase());
    EXPECT_EQ(screen.fullRedraws, 0);
    EXPECT_EQ(screen.repaints, 0);

    search.SetBlink({1, 0});
    EXPECT_EQ(search.BlinkList(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(screen.repaints, 0) << "setting the list does not redraw";
    search.SetBlink({1});
    EXPECT_EQ(search.BlinkList(), (std::vector<int32_t>{1})) << "the list is replaced";

    // A tick redraws the blinking objects alone, never the whole map.
    const int dirty = screen.dirty;
    search.BlinkTick();
    EXPECT_TRUE(search.BlinkPhase());
    EXPECT_EQ(screen.objectRedraws, (std::vector<std::vector<int32_t>>{{1}}));
    EXPECT_EQ(screen.repaints, 1);
    EXPECT_EQ(screen.dirty, dirty);
    search.BlinkTick();
    EXPECT_FALSE(search.BlinkPhase());
    EXPECT_EQ(screen.repaints, 2);
    EXPECT_EQ(search.BlinkList(), (std::vector<int32_t>{1}));

    // Clearing redraws what blinked, in its steady colours.
    search.ClearBlink();
    EXPECT_TRUE(search.BlinkList().empty());
    // Two ticks and the clearing make three requests, each for the blinking object alone. Clearing
    // has to redraw as well, or an object caught in its lit phase would stay that way on the
    // screen.
    EXPECT_EQ(screen.objectRedraws.size(), 3u);
    EXPECT_EQ(screen.objectRedraws.back(), (std::vector<int32_t>{1}));
    EXPECT_EQ(screen.fullRedraws, 0);
    EXPECT_EQ(screen.repaints, 3);
    search.ClearBlink();
    EXPECT_EQ(screen.repaints, 3) << "nothing to clear, nothing to redraw";
    search.BlinkTick();
    EXPECT_FALSE(search.BlinkPhase());
    EXPECT_EQ(screen.repaints, 3);
    map.RemoveRedrawListener(&screen);
}

TEST_F(SearchTest, BlinkTickOnAnEmptyMapEmptiesTheList) {
    ScreenLog screen;
    map.AddRedrawListener(&screen);
    // The indexes point at nothing, as they would after the map was emptied while objects were
    // blinking. The tick drops the list, keeps the phase off and asks for no redraw.
    search.SetBlink({0, 3});
    search.BlinkTick();
    EXPECT_TRUE(search.BlinkList().empty());
    EXPECT_FALSE(search.BlinkPhase());
    EXPECT_EQ(screen.repaints, 0);
    map.RemoveRedrawListener(&screen);
}

// ============================================================== Locate

TEST_F(SearchTest, LocateEditsTheTopmostObjectUnderThePoint) {
    struct Case {
        const char* what;
        std::vector<int32_t> layers;
        int32_t located;
    };
    // Topmost means the highest plane and, within a plane, the latest in the list. This is the
    // last entry FindAt returns: layers {5, 7, 6} give the order 0, 2, 1, so object 1 is located.
    const Case cases[] = {
        {"higher plane first in the list", {3, -2}, 0},
        {"higher plane last in the list", {-2, 3}, 1},
        {"same plane: the later one", {1, 1}, 1},
        {"three planes", {5, 7, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        std::vector<bool> afterFind, afterLocate;
        w.map.OnAfterFind = [&](bool v) { afterFind.push_back(v); };
        w.search.OnAfterLocate = [&](bool v) { afterLocate.push_back(v); };
        for (size_t k = 0; k < c.layers.size(); ++k)
            w.AddRect(static_cast<float>(k), 0, 100 + static_cast<float>(k), 100, Style{.layer = c.layers[k]});
        // Adding the rectangles has used the edit buffer. It is invalidated here so that a valid
        // buffer after Locate can only be the work of Locate.
        w.map.InvalidateBuffer();
        EXPECT_EQ(w.search.Locate(50, 50), c.located);
        EXPECT_TRUE(w.map.BufferValid());
        EXPECT_EQ(w.map.CurrentIndex(), c.located);
        // Besides the index, the content of the buffer is compared by ID, as the index alone would
        // not show that the located object was really loaded.
        EXPECT_EQ(w.map.Buffer().ID, w.map.Object(c.located).ID);
        EXPECT_EQ(afterFind, (std::vector<bool>{true}));
        EXPECT_EQ(afterLocate, (std::vector<bool>{true}));

        // Nothing there: the buffer is let go.
        EXPECT_EQ(w.search.Locate(5000, 5000), -1);
        EXPECT_FALSE(w.map.BufferValid());
        EXPECT_EQ(afterFind, (std::vector<bool>{true, false}));
        EXPECT_EQ(afterLocate, (std::vector<bool>{true, false}));
    }
}

TEST_F(SearchTest, LocateWithFilterTakesTheTopmostVisibleObject) {
    const int32_t bottom = AddRect(0, 0, 100, 100, Style{.category = 1});
    const int32_t middle = AddRect(5, 5, 105, 105, Style{.category = 2});
    const int32_t top = AddRect(10, 10, 110, 110, Style{.category = 1, .layer = 1});
    std::vector<bool> afterLocate;
    search.OnAfterLocate = [&](bool v) { afterLocate.push_back(v); };
    const int32_t topId = map.Object(top).ID;
    // The handler hides one object by its ID and leaves the others as their category decided. The
    // steps below can therefore peel the stack from the top: first the handler takes away the
    // upper one, then category 2 the middle one and category 1 the last.
    map.OnFilteredObject = [&](const urbis::TMpxMapObjectMem& rec, bool& visible) {
        if (rec.ID == topId) visible = false;
    };

    EXPECT_EQ(search.Locate(50, 50), top) << "without the filter the handler is not asked";

    map.SetFilter(true);
    EXPECT_EQ(search.Locate(50, 50), middle);
    EXPECT_EQ(map.CurrentIndex(), middle);

    map.SetCategoryVisible(2, false);
    EXPECT_EQ(search.Locate(50, 50), bottom);
    EXPECT_EQ(map.CurrentIndex(), bottom);

    map.SetCategoryVisible(1, false);
    // With all three hidden there is nothing left to edit. The buffer still held the bottom object
    // from the call before and must be let go.
    EXPECT_EQ(search.Locate(50, 50), -1);
    EXPECT_FALSE(map.BufferValid());
    EXPECT_EQ(afterLocate, (std::vector<bool>{true, true, true, false}));
}

}  // namespace

// ------------------------------------------------- handing a built grid over

// Cells where two indexes of the same cell size answer differently.
int DifferingCells(TMpxMapIndex& a, TMpxMapIndex& b) {
    // Both indexes need the same cell size, since the coordinates are worked out from the first
    // alone. Queries go to the centre of each cell; column 0 of 128 lies at -64000 with cells of
    // 1000 units. A query also takes in the neighbouring cells, so one wrong entry can show up in
    // up to nine places: the result is a measure of disagreement, not a number of objects.
    const float cell = static_cast<float>(a.CellSize());
    int differences = 0;
    for (int32_t c = 0; c < a.Columns(); ++c)
        for (int32_t r = 0; r < a.Rows(); ++r) {
            const float x = static_cast<float>(c - a.Columns() / 2) * cell;
            const float y = static_cast<float>(r - a.Rows() / 2) * cell;
            const std::vector<int32_t> first = a.Query(x, y, x, y);
            if (first != b.Query(x, y, x, y)) ++differences;
        }
    return differences;
}

// ------------------------------------------------- renumbering as the list changes

// Moving, taking out and putting in objects renumbers only the places the
// change passes over; the index kept through it answers as one built afresh.
TEST(GridRenumbering, KeptIndexAnswersAsOneBuiltAfterListChanges) {
    enum class Op { Move, Take, Insert };
    struct Case {
        const char* name;
        Op op;
        // For Take only from counts, and for Insert from is the place to insert at. Insert reads
        // -1 as the place after the last object, whereas the other two read it as the last object
        // itself.
        int32_t from, to;  // negative: counted back from the end (-1 the last)
    } cases[] = {
        {"move forward", Op::Move, 40, 260},
        {"move backward", Op::Move, 260, 40},
        {"move to the end", Op::Move, 40, -1},
        {"move to the front", Op::Move, 260, 0},
        {"move the last to the front", Op::Move, -1, 0},
        {"move the first to the end", Op::Move, 0, -1},
        {"move onto the next place", Op::Move, 100, 101},
        {"take from the middle", Op::Take, 150, 0},
        {"take the last", Op::Take, -1, 0},
        {"insert in the middle", Op::Insert, 150, 150},
        {"insert at the end", Op::Insert, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        urbis::TDataMap map;
        urbis::BuildSampleCity(map, {400, 11, false});
        TMpxMapIndex index(map);
        // The index is built once from the full map and only then hooked to it. From here on it
        // changes through what the map reports, which is the part under test.
        index.SetActive(true);
        map.SetIndexHooks(&index);
        const auto place = [&map](int32_t i) { return i < 0 ? map.ObjectCount() + i : i; };
        const int32_t from = place(c.from), to = place(c.to);
        // A plain list of IDs serves as the model: the same change is made to it by simple erasing
        // and inserting, and the map must end up in the same order.
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < map.ObjectCount(); ++i) ids.push_back(map.Object(i).ID);
        switch (c.op) {
            case Op::Move: {
                map.MoveObjectTo(from, to);
                const int32_t id = ids[static_cast<size_t>(from)];
                // The destination is the place the object has after the move. Going from 40 to
                // 260, it is taken out first, the objects at 41 to 260 move down by one, and it
                // then goes in at 260.
                ids.erase(ids.begin() + from);
                ids.insert(ids.begin() + to, id);
                break;
            }
            case Op::Take:
                EXPECT_EQ(map.TakeObject(from).ID, ids[static_cast<size_t>(from)]);
                ids.erase(ids.begin() + from);
                break;
            case Op::Insert: {
                // A deep copy, so that the inserted object shares no data with the one it was made
                // from. The new ID makes it recognisable in the list.
                urbis::TMpxMapObjectMem copy = urbis::DeepCopy(map.Object(7));
                copy.ID = 99999;
                const int32_t at = c.from < 0 ? map.ObjectCount() : from;
                // The model is updated first, because the copy is moved into the map in the next
                // step and should not be read after that.
                ids.insert(ids.begin() + at, copy.ID);
                map.InsertObject(at, std::move(copy));
                break;
            }
        }
        std::vector<int32_t> after;
        for (int32_t i = 0; i < map.ObjectCount(); ++i) after.push_back(map.Object(i).ID);
        // The order of the list is checked before the index. If this fails, a difference in the
        // grid below merely follows from it.
        EXPECT_EQ(after, ids);
        TMpxMapIndex fresh(map);
        fresh.SetActive(true);
        EXPECT_EQ(DifferingCells(index, fresh), 0);
        // The index is destroyed before the map, being declared after it. It is unhooked here so
        // that the map does not keep a pointer to it.
        map.SetIndexHooks(nullptr);
    }
}

TEST(GridHandOver, TakenGridAnswersAsOneBuiltOverTheMap) {
    // Two maps with the same objects: the grid is built over one and taken
    // by the index of the other, as a map adopted from another thread is.
    urbis::TDataMap built, adopted;
    // The same options and seed give the same objects in the same places of the list. The indexes
    // in a grid are places in the list, so a grid built over one map fits the other only because
    // of this.
    urbis::BuildSampleCity(built, {800, 5, false});
    urbis::BuildSampleCity(adopted, {800, 5, false});
    TMpxMapIndex fresh(adopted);
    fresh.SetActive(true);

    struct Case {
        const char* name;
        int32_t builtCellSize;
        bool builtActive;
    } cases[] = {{"same cells", TMpxMapIndex::kDefaultCellSize, true},
                 {"other cells: built afresh", 5000, true},
                 {"nothing built: built afresh", TMpxMapIndex::kDefaultCellSize, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source and taker for each row, since the taker is altered at the end of the loop.
        // The fresh index is only read and can serve all rows.
        TMpxMapIndex source(built);
        source.SetCellSize(c.builtCellSize);
        source.SetActive(c.builtActive);
        TMpxMapIndex taker(adopted);
        taker.TakeGrid(source);
        // The taker ends up active with its own cell size whichever way it went. A grid with other
        // cells, or none at all, cannot be used as it is, and the taker then builds one from its
        // own map.
        EXPECT_TRUE(taker.IsActive());
        EXPECT_EQ(taker.CellSize(), TMpxMapIndex::kDefaultCellSize);
        EXPECT_EQ(DifferingCells(taker, fresh), 0);
        // Editing goes on from the taken grid.
        const int32_t last = adopted.ObjectCount() - 1;
        const urbis::TMapBox box = urbis::BoundsBox(adopted.Object(last));
        // An object is listed once for every cell it shares with the query, so the count may be
        // more than one. It is checked before the removal, as a count of zero afterwards would
        // otherwise prove nothing.
        ASSERT_TRUE(std::ranges::count(taker.Query(box.MinX, box.MinY, box.MaxX, box.MaxY), last) > 0);
        // Takes the object out of the cells it lies in, in this index only. The map keeps its
        // list, so the next row finds the same objects and the same last index.
        taker.Remove(taker.CellRect(last), last);
        EXPECT_EQ(std::ranges::count(taker.Query(box.MinX, box.MinY, box.MaxX, box.MaxY), last), 0);
    }
}
