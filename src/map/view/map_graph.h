// The graph a user draws over the map: vertices (points) and edges
// (polylines whose ends may be attached to vertices). It lives in memory
// only; this is its plain part — records, attaching, hit tests and the
// delete commands. Its drawing lives with the renderer, its instruments and
// menus with the map control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "map/model/map_types.h"

namespace urbis {

struct TGraphEdge;

struct TGraphVertex {
    int32_t ID = 0;
    float X = 0, Y = 0;
    // The attached edges, each once, by ID and by reference.
    std::vector<int32_t> EdgeIDs;
    std::vector<TGraphEdge*> Edges;
    double Distance = 0;  // shown by ShowLength; nothing computes it
};

struct TGraphEdge {
    int32_t ID = 0;
    double Length = 0;  // map units, sum of the segments
    int32_t StartVertexID = -1, EndVertexID = -1;
    std::vector<TMapPoint> Points;  // at least two
    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    TGraphVertex* StartVertex = nullptr;
    TGraphVertex* EndVertex = nullptr;
};

// The value forms that create vertices and edges; an ID below 0 takes the
// graph's next one.
struct TMpxVertex {
    int32_t ID = -1;
    float X = 0, Y = 0;
    std::vector<int32_t> EdgeIDs;
};

struct TMpxEdge {
    int32_t ID = -1;
    double Length = 0;  // recomputed from the points
    int32_t StartVertexID = -1, EndVertexID = -1;
    std::vector<TMapPoint> Points;
};

class TMpxGraph {
public:
    TMpxGraph() = default;
    TMpxGraph(const TMpxGraph&) = delete;
    TMpxGraph& operator=(const TMpxGraph&) = delete;

    // ---- how it looks (colours 0x00BBGGRR; widths and sizes in pixels) ----
    // Each setter tells OnChanged, which repaints the map.
    const TMpxMapBrush& VertexBrush() const { return m_vertexBrush; }
    const TMpxMapPen& VertexPen() const { return m_vertexPen; }
    const TMpxMapPen& EdgePen() const { return m_edgePen; }
    int VertexSize() const { return m_vertexSize; }
    int SizePoint() const { return m_sizePoint; }
    bool VisibleVertex() const { return m_visibleVertex; }
    bool VisibleEdge() const { return m_visibleEdge; }
    bool VisiblePath() const { return m_visiblePath; }
    bool ShowLength() const { return m_showLength; }
    void SetVertexBrush(const TMpxMapBrush& b) { m_vertexBrush = b, Changed(); }
    void SetVertexPen(const TMpxMapPen& p) { m_vertexPen = p, Changed(); }
    void SetEdgePen(const TMpxMapPen& p) { m_edgePen = p, Changed(); }
    void SetVertexSize(int size) { m_vertexSize = size, Changed(); }
    void SetSizePoint(int size) { m_sizePoint = size, Changed(); }
    void SetVisibleVertex(bool on) { m_visibleVertex = on, Changed(); }
    void SetVisibleEdge(bool on) { m_visibleEdge = on, Changed(); }
    void SetVisiblePath(bool on) { m_visiblePath = on, Changed(); }
    void SetShowLength(bool on) { m_showLength = on, Changed(); }
    std::function<void()> OnChanged;

    // ---- contents ----
    int32_t VertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    int32_t EdgeCount() const { return static_cast<int32_t>(m_edges.size()); }
    const TGraphVertex& Vertex(int32_t index) const { return *m_vertices[static_cast<size_t>(index)]; }
    const TGraphEdge& Edge(int32_t index) const { return *m_edges[static_cast<size_t>(index)]; }
    int32_t VertexIndexOf(int32_t id) const;
    int32_t EdgeIndexOf(int32_t id) const;
    // The edges drawn as the path (nothing fills it but the host).
    std::vector<const TGraphEdge*> Path;

    // Appends a vertex and attaches the listed edges that exist; it becomes current.
    int32_t AddVertex(const TMpxVertex& v);
    // Appends an edge (fewer than two points: refused, -1) and attaches it
    // to its start and end vertices when they exist; it becomes current.
    int32_t AddEdge(const TMpxEdge& e);
    void Clear();

    // Re-attaches the edge's ends to the vertices under its first and last
    // points at this scale (pixels per 100 map units).
    void AttachEnds(int32_t edgeIndex, double scale);
    // Moves a vertex by (dx, dy); the ends of its edges follow.
    void MoveVertex(int32_t index, float dx, float dy);
    // Sets one point of an edge and recomputes its length and box.
    void SetEdgePoint(int32_t edgeIndex, int32_t pointIndex, TMapPoint p);
    // Appends a point to an edge.
    void AppendEdgePoint(int32_t edgeIndex, TMapPoint p);

    // Hit tests at a scale: the vertex or edge under a map point (the last
    // drawn first), which becomes current; -1 when none.
    int32_t FindVertex(float x, float y, double scale);
    int32_t FindEdge(float x, float y, double scale);

    // The popup commands on the current items; each does nothing without one.
    void DeleteVertex();
    void DeleteEdge();
    void DeleteEdgePoint(double scale);

    // ---- the current items and the gesture state ----
    int32_t CurrentVertex = -1;
    int32_t CurrentEdge = -1;
    int32_t CurrentPoint = -1;  // of the current edge
    bool Creating = false;      // an edge is being drawn
    bool PointDrag = false;

private:
    void Changed() {
        if (OnChanged) OnChanged();
    }
    void Attach(TGraphEdge& e, TGraphVertex& v);
    void Detach(TGraphEdge& e, TGraphVertex& v);
    static void Measure(TGraphEdge& e);

    std::vector<std::unique_ptr<TGraphVertex>> m_vertices;
    std::vector<std::unique_ptr<TGraphEdge>> m_edges;
    int32_t m_nextVertexID = 0, m_nextEdgeID = 0;
    TMpxMapBrush m_vertexBrush{0x0000FF, 0};  // solid red
    TMpxMapPen m_vertexPen{0xFFFFFF, 1, 0, 0};  // solid white
    TMpxMapPen m_edgePen{0xFF0000, 1, 0, 0};    // solid blue
    int m_vertexSize = 5, m_sizePoint = 3;
    bool m_visibleVertex = false, m_visibleEdge = false, m_visiblePath = false, m_showLength = false;
};

}  // namespace urbis
