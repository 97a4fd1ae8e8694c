// The graph's plain part: which vertices an edge's ends are attached to
// after each kind of change, that vertices and edges always agree about it,
// the hit tests, and the delete commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "map/view/map_graph.h"

namespace urbis {
namespace {

// The radius is fixed in pixels, so in map units it grows as the scale falls: 5 units at 100, 50
// units at 10.
constexpr double kScale = 100;  // one pixel per map unit: the vertex radius is 5 map units

// Vertices A (0, 0), B (100, 0), C (100, 100): IDs 0, 1, 2.
void ThreeVertices(TMpxGraph& g) {
    // An ID of -1 asks the graph to number the item itself, counting from 0 in a new graph. The
    // expected strings below rely on that numbering.
    g.AddVertex({-1, 0, 0, {}});
    g.AddVertex({-1, 100, 0, {}});
    g.AddVertex({-1, 100, 100, {}});
}

int32_t Edge(TMpxGraph& g, std::vector<TMapPoint> points, int32_t start = -1, int32_t end = -1) {
    // Start and end are vertex IDs, with -1 for an unattached end. Naming none leaves the edge
    // loose until AttachEnds looks for vertices near its end points.
    return g.AddEdge({-1, 0, start, end, std::move(points)});
}

// "e0:0>1 (3 points) | v0:[0] v1:[0] v2:[]": each edge's ends, each vertex's edges.
std::string Dump(const TMpxGraph& g) {
    // Edges come first, then the bar, then vertices, each in the graph's own order. With no edges
    // the string begins with the bar.
    std::ostringstream out;
    auto id = [](int32_t v) { return v < 0 ? std::string("-") : std::to_string(v); };
    for (int32_t i = 0; i < g.EdgeCount(); ++i) {
        const TGraphEdge& e = g.Edge(i);
        out << "e" << e.ID << ":" << id(e.StartVertexID) << ">" << id(e.EndVertexID) << " (" << e.Points.size()
            << " points) ";
    }
    out << "|";
    for (int32_t i = 0; i < g.VertexCount(); ++i) {
        const TGraphVertex& v = g.Vertex(i);
        // Sorted in a copy, so the expected strings do not depend on the order in which edges were
        // attached.
        std::vector<int32_t> ids = v.EdgeIDs;
        std::sort(ids.begin(), ids.end());
        out << " v" << v.ID << ":[";
        for (size_t k = 0; k < ids.size(); ++k) out << (k ? "," : "") << ids[k];
        out << "]";
    }
    return out.str();
}

// Whatever happened, IDs and references agree and every end is listed by its vertex.
void ExpectConsistent(const TMpxGraph& g) {
    // Edges and vertices refer to each other both by ID and by pointer, and a change has to keep
    // the two forms in step. The check runs from an end to its vertex's list only, because a
    // vertex may list an edge that does not end there.
    for (int32_t i = 0; i < g.EdgeCount(); ++i) {
        const TGraphEdge& e = g.Edge(i);
        // A null pointer must go with the ID -1.
        EXPECT_EQ(e.StartVertex ? e.StartVertex->ID : -1, e.StartVertexID) << "edge " << e.ID;
        EXPECT_EQ(e.EndVertex ? e.EndVertex->ID : -1, e.EndVertexID) << "edge " << e.ID;
        for (const TGraphVertex* end : {e.StartVertex, e.EndVertex}) {
            if (!end) continue;
            // Looked up by address, so a pointer left behind by moved or deleted edges fails here
            // even if the IDs are right.
            EXPECT_NE(std::find(end->Edges.begin(), end->Edges.end(), &e), end->Edges.end())
                << "edge " << e.ID << " not listed by its vertex " << end->ID;
        }
        // The stored length is compared with a fresh sum over the segments, which catches a point
        // changed without the length being updated.
        double length = 0;
        for (size_t k = 1; k < e.Points.size(); ++k)
            length += std::hypot(e.Points[k].X - e.Points[k - 1].X, e.Points[k].Y - e.Points[k - 1].Y);
        EXPECT_NEAR(e.Length, length, 1e-3) << "edge " << e.ID;
    }
    for (int32_t i = 0; i < g.VertexCount(); ++i) {
        const TGraphVertex& v = g.Vertex(i);
        // The loop below indexes both lists together, so unequal sizes must stop the check here.
        ASSERT_EQ(v.Edges.size(), v.EdgeIDs.size()) << "vertex " << v.ID;
        for (size_t k = 0; k < v.Edges.size(); ++k) {
            EXPECT_EQ(v.Edges[k]->ID, v.EdgeIDs[k]);
            EXPECT_GE(g.EdgeIndexOf(v.EdgeIDs[k]), 0) << "vertex " << v.ID << " lists a deleted edge";
        }
    }
}

// Act changes a fresh graph that already holds the three vertices; Expect is the Dump afterwards.
struct TAttachCase {
    const char* Name;
    std::function<void(TMpxGraph&)> Act;
    std::string Expect;
};

class GraphAttachTest : public ::testing::TestWithParam<TAttachCase> {};

TEST_P(GraphAttachTest, EndsAndVertexListsAgree) {
    TMpxGraph g;
    ThreeVertices(g);
    GetParam().Act(g);
    EXPECT_EQ(Dump(g), GetParam().Expect);
    ExpectConsistent(g);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphAttachTest,
    ::testing::Values(
        TAttachCase{"AnEdgeNamingTwoVerticesIsAttachedToBoth",
                    [](TMpxGraph& g) { Edge(g, {{0, 0}, {100, 0}}, 0, 1); },
                    "e0:0>1 (2 points) | v0:[0] v1:[0] v2:[]"},
        TAttachCase{"AnEdgeNamingAMissingVertexIsNotAttached",
                    [](TMpxGraph& g) { Edge(g, {{0, 0}, {100, 0}}, 99, 1); },
                    "e0:->1 (2 points) | v0:[] v1:[0] v2:[]"},
        TAttachCase{"EndsWithinTheVertexRadiusAttach",
                    [](TMpxGraph& g) { g.AttachEnds(Edge(g, {{3, 3}, {50, 50}, {104, -5}}), kScale); },
                    "e0:0>1 (3 points) | v0:[0] v1:[0] v2:[]"},
        TAttachCase{"EndsOutsideTheRadiusDoNot",
                    [](TMpxGraph& g) { g.AttachEnds(Edge(g, {{6, 0}, {100, 94}}), kScale); },
                    "e0:->- (2 points) | v0:[] v1:[] v2:[]"},
        TAttachCase{"AtAFarSmallerScaleTheRadiusReachesFarther",
                    [](TMpxGraph& g) { g.AttachEnds(Edge(g, {{6, 0}, {100, 94}}), 10); },
                    "e0:0>2 (2 points) | v0:[0] v1:[] v2:[0]"},
        TAttachCase{"ALoopIsListedOnceByItsVertex",
                    [](TMpxGraph& g) { g.AttachEnds(Edge(g, {{0, 0}, {50, 50}, {1, 1}}), kScale); },
                    "e0:0>0 (3 points) | v0:[0] v1:[] v2:[]"},
        TAttachCase{"MovingOneEndOfALoopAwayKeepsTheOther",
                    [](TMpxGraph& g) {
                        // (1, 1) is about 1.4 units from A, so both ends attach there. Moving the
                        // last point to (100, 100) gives that end to C, while A must go on listing
                        // the edge for its start.
                        const int32_t e = Edge(g, {{0, 0}, {50, 50}, {1, 1}});
                        g.AttachEnds(e, kScale);
                        g.SetEdgePoint(e, 2, {100, 100});
                        g.AttachEnds(e, kScale);
                    },
                    "e0:0>2 (3 points) | v0:[0] v1:[] v2:[0]"},
        TAttachCase{"MovingAnEndOffItsVertexDetachesIt",
                    [](TMpxGraph& g) {
                        // (60, 0) is 40 units from B, far outside the radius of 5, so the end
                        // becomes -1 and B drops the edge.
                        const int32_t e = Edge(g, {{0, 0}, {100, 0}}, 0, 1);
                        g.SetEdgePoint(e, 1, {60, 0});
                        g.AttachEnds(e, kScale);
                    },
                    "e0:0>- (2 points) | v0:[0] v1:[] v2:[]"},
        TAttachCase{"AVertexMadeWithEdgeIDsListsThoseThatExist",
                    [](TMpxGraph& g) {
                        // ID 7 names no edge and is dropped. Listing edge 0 does not attach it:
                        // both its ends stay -1.
                        Edge(g, {{0, 0}, {100, 0}});
                        g.AddVertex({-1, 50, 50, {0, 7}});
                    },
                    "e0:->- (2 points) | v0:[] v1:[] v2:[] v3:[0]"},
        TAttachCase{"DeletingAVertexLeavesItsEdgesUnattached",
                    [](TMpxGraph& g) {
                        // The loop loses both ends and the other edge only its start. Neither edge
                        // is deleted, and their points stay as they were.
                        Edge(g, {{0, 0}, {100, 0}}, 0, 1);
                        Edge(g, {{0, 0}, {50, 50}, {1, 1}}, 0, 0);
                        g.CurrentVertex = 0;
                        g.DeleteVertex();
                    },
                    "e0:->1 (2 points) e1:->- (3 points) | v1:[0] v2:[]"},
        TAttachCase{"DeletingAnEdgeDetachesItFromEveryVertex",
                    [](TMpxGraph& g) {
                        // The fourth vertex lists the edge without being one of its ends, so
                        // clearing only the two end vertices would leave a deleted edge in its
                        // list.
                        Edge(g, {{0, 0}, {100, 0}}, 0, 1);
                        g.AddVertex({-1, 50, 50, {0}});
                        g.CurrentEdge = 0;
                        g.DeleteEdge();
                    },
                    "| v0:[] v1:[] v2:[] v3:[]"},
        TAttachCase{"DeletingAPointOfATwoPointEdgeDeletesTheEdge",
                    [](TMpxGraph& g) {
                        // An edge needs two points, so taking one of the last two removes it whole
                        // and clears it from the lists of A and B.
                        Edge(g, {{0, 0}, {100, 0}}, 0, 1);
                        g.CurrentEdge = 0, g.CurrentPoint = 1;
                        g.DeleteEdgePoint(kScale);
                    },
                    "| v0:[] v1:[] v2:[]"},
        TAttachCase{"DeletingAnEndPointReattachesAtOnce",
                    [](TMpxGraph& g) {
                        // Without its last point the edge ends at (100, 0), which is B. The end
                        // passes from C to B within the delete itself, with no call to AttachEnds.
                        Edge(g, {{0, 0}, {50, 0}, {100, 0}, {100, 100}}, 0, 2);
                        g.CurrentEdge = 0, g.CurrentPoint = 3;
                        g.DeleteEdgePoint(kScale);
                    },
                    "e0:0>1 (3 points) | v0:[0] v1:[0] v2:[]"},
        TAttachCase{"GivenIDsMoveTheCounterPastThem",
                    [](TMpxGraph& g) {
                        // Vertices and edges are numbered apart: after a given 7 the next vertex
                        // is 8, and after a given 4 the next edge is 5.
                        g.AddVertex({7, 1, 1, {}});
                        g.AddVertex({-1, 2, 2, {}});
                        g.AddEdge({4, 0, -1, -1, {{0, 0}, {1, 1}}});
                        g.AddEdge({-1, 0, -1, -1, {{0, 0}, {1, 1}}});
                        g.AddEdge({-1, 0, -1, -1, {{0, 0}}});  // refused
                    },
                    "e4:->- (2 points) e5:->- (2 points) | v0:[] v1:[] v2:[] v7:[] v8:[]"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Graph, DraggingAVertexDragsTheEndsAttachedToIt) {
    TMpxGraph g;
    ThreeVertices(g);
    Edge(g, {{0, 0}, {100, 0}}, 0, 1);
    Edge(g, {{0, 0}, {50, -50}, {0, 0}}, 0, 0);  // both ends on A
    Edge(g, {{100, 0}, {100, 100}}, 1, 2);
    // A goes from (0, 0) to (10, 20), and every end attached to it must take exactly that
    // position.
    g.MoveVertex(0, 10, 20);
    EXPECT_EQ(g.Edge(0).Points.front().X, 10);
    EXPECT_EQ(g.Edge(0).Points.front().Y, 20);
    EXPECT_EQ(g.Edge(0).Points.back().X, 100) << "the other end stays";
    EXPECT_EQ(g.Edge(1).Points.front().X, 10);
    EXPECT_EQ(g.Edge(1).Points.back().Y, 20);
    EXPECT_EQ(g.Edge(1).Points[1].X, 50) << "inner points stay";
    EXPECT_EQ(g.Edge(2).Points.front().X, 100) << "an edge not attached to A does not move";
    // Edge 0 now runs from (10, 20) to (100, 0), so its bounds have to be worked out again: MaxY
    // rises from 0 to 20.
    EXPECT_EQ(g.Edge(0).MinY, 0);
    EXPECT_EQ(g.Edge(0).MaxY, 20);
    ExpectConsistent(g);
}

TEST(Graph, HitTestsPreferTheLastDrawnAndFindTheEdgePoint) {
    TMpxGraph g;
    g.AddVertex({-1, 0, 0, {}});
    g.AddVertex({-1, 3, 0, {}});
    // The point is 1 unit from the first vertex and 2 from the second; the later one wins although
    // it is farther away.
    EXPECT_EQ(g.FindVertex(1, 0, kScale), 1) << "the last of two overlapping vertices";
    EXPECT_EQ(g.CurrentVertex, 1);
    EXPECT_EQ(g.FindVertex(20, 0, kScale), -1);
    EXPECT_EQ(g.CurrentVertex, -1);
    Edge(g, {{0, 100}, {100, 100}, {100, 200}});
    Edge(g, {{0, 200}, {200, 200}});
    // On a segment: the edge, no point; near a point: the point.
    EXPECT_EQ(g.FindEdge(50, 102, kScale), 0);
    EXPECT_EQ(g.CurrentPoint, -1);
    // (98, 103) is about 3.6 units from the corner at (100, 100), so the hit names that point as
    // well as the edge.
    EXPECT_EQ(g.FindEdge(98, 103, kScale), 0);
    EXPECT_EQ(g.CurrentPoint, 1);
    // The spot is 1 unit from the end of edge 0 and 1 unit from the line of edge 1.
    EXPECT_EQ(g.FindEdge(100, 199, kScale), 1) << "where two edges meet the last wins";
    // All segments are 50 units away. A miss also clears the current edge, so a later delete
    // cannot act on an earlier hit.
    EXPECT_EQ(g.FindEdge(50, 150, kScale), -1);
    EXPECT_EQ(g.CurrentEdge, -1);
    EXPECT_EQ(g.FindEdge(50, 150, 0), -1) << "no scale, no hit";
}

TEST(Graph, CommandsWithoutACurrentItemDoNothingAndDeletingClearsIt) {
    TMpxGraph g;
    int changes = 0;
    // The handler is set before the graph is filled, so the zero expected below also shows that
    // adding vertices and edges does not call it.
    g.OnChanged = [&] { ++changes; };
    ThreeVertices(g);
    Edge(g, {{0, 0}, {50, 0}, {100, 0}}, 0, 1);
    g.CurrentVertex = g.CurrentEdge = g.CurrentPoint = -1;
    g.DeleteVertex();
    g.DeleteEdge();
    g.DeleteEdgePoint(kScale);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(g.VertexCount(), 3);
    EXPECT_EQ(g.EdgeCount(), 1);
    // Taking the inner point leaves the two ends, enough for the edge to live on.
    g.CurrentEdge = 0, g.CurrentPoint = 1;
    g.DeleteEdgePoint(kScale);
    EXPECT_EQ(g.Edge(0).Points.size(), 2u);
    EXPECT_EQ(g.CurrentPoint, -1);
    // Had the current point not been cleared, this call would take one of the two remaining points
    // and the whole edge with it.
    g.DeleteEdgePoint(kScale);  // the point is gone: nothing more
    EXPECT_EQ(g.EdgeCount(), 1);
    g.CurrentVertex = 2;
    // C has no edges, so only the vertex goes. The second call finds no current vertex and must
    // not delete another.
    g.DeleteVertex();
    g.DeleteVertex();
    EXPECT_EQ(g.VertexCount(), 2);
    // One call for the deleted point and one for the deleted vertex; the commands that found
    // nothing to delete add none.
    EXPECT_EQ(changes, 2);
    ExpectConsistent(g);
}

}  // namespace
}  // namespace urbis
