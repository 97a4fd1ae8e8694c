// The graph drawn over a picture: where vertices and edges land, what is
// drawn when, how the current items are marked, and which goes on top.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "map/render/graph_painter.h"

namespace urbis {
namespace {

const QColor kPaper(0, 128, 0);

class GraphPainterTest : public ::testing::Test {
protected:
    GraphPainterTest() {
        graph.AddVertex({-1, 20, 20, {}});
        graph.AddVertex({-1, 180, 20, {}});
        graph.AddEdge({-1, 0, 0, 1, {{20, 20}, {100, 60}, {180, 20}}});
        graph.CurrentVertex = graph.CurrentEdge = -1;
    }
    // At scale 100 from (0, 0): one pixel per map unit.
    QImage Paint(bool verticesFirst, float xWind = 0) {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(kPaper);
        QPainter p(&img);
        PaintGraph(p, graph, {1.0, xWind, 0, false}, img.size(), verticesFirst);
        return img;
    }
    TMpxGraph graph;
};

TEST_F(GraphPainterTest, NothingShowsUntilSwitchedOn) {
    const QImage img = Paint(false);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixelColor(x, y), kPaper);
}

TEST_F(GraphPainterTest, VerticesAndEdgesLandOnTheirMapPoints) {
    graph.SetVisibleVertex(true);
    graph.SetVisibleEdge(true);
    QImage img = Paint(false);
    EXPECT_EQ(img.pixelColor(20, 23), QColor(255, 0, 0)) << "inside the vertex circle: its red brush";
    EXPECT_EQ(img.pixelColor(180, 17), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(60, 40), QColor(0, 0, 255)) << "on the edge's first segment: its blue pen";
    EXPECT_EQ(img.pixelColor(100, 60), QColor(255, 0, 0)) << "the square on the inner point";
    EXPECT_EQ(img.pixelColor(100, 90), kPaper);
    // Shifted by 50 map units the picture shifts by 50 pixels.
    img = Paint(false, 50);
    EXPECT_EQ(img.pixelColor(130, 17), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(10, 40), QColor(0, 0, 255));
}

TEST_F(GraphPainterTest, TheCurrentItemsAreMarked) {
    graph.SetVisibleVertex(true);
    graph.SetVisibleEdge(true);
    graph.CurrentVertex = 1;
    graph.CurrentEdge = 0;
    graph.CurrentPoint = 1;
    const QImage img = Paint(false);
    EXPECT_EQ(img.pixelColor(180, 23), QColor(0, 255, 255)) << "the current vertex in the complemented brush";
    EXPECT_EQ(img.pixelColor(20, 23), QColor(255, 0, 0)) << "the others as they are";
    EXPECT_EQ(img.pixelColor(60, 40), QColor(255, 255, 0)) << "the current edge in the complemented pen";
    EXPECT_EQ(img.pixelColor(100, 60), QColor(0, 0, 255)) << "its current point: a blue square";
}

// Where a vertex and an edge overlap, the later one shows: edges over
// vertices while edges are edited, vertices over edges otherwise.
TEST_F(GraphPainterTest, TheInstrumentDecidesWhatGoesOnTop) {
    graph.SetVisibleVertex(true);
    graph.SetVisibleEdge(true);
    graph.SetVertexSize(12);
    const QPoint onBoth(26, 23);  // on the first segment, inside the first vertex
    EXPECT_EQ(Paint(false).pixelColor(onBoth), QColor(255, 0, 0));
    EXPECT_EQ(Paint(true).pixelColor(onBoth), QColor(0, 0, 255));
}

TEST_F(GraphPainterTest, WithoutEdgesOnlyThePathIsDrawnWider) {
    graph.SetVisiblePath(true);
    EXPECT_EQ(Paint(false).pixelColor(60, 40), kPaper) << "an empty path";
    graph.Path.push_back(&graph.Edge(0));
    const QImage img = Paint(false);
    EXPECT_EQ(img.pixelColor(60, 40), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(60, 43), QColor(0, 0, 255)) << "five pixels wider";
}

}  // namespace
}  // namespace urbis
