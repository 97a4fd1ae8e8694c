/*
 * Keeps an editable graph of vertices and polyline edges. Links run both ways: an edge points to
 * its end vertices, and a vertex lists its edges, so both sides must change together. Vertices and
 * edges are allocated singly, so these raw pointers survive growth of the owning lists, but must
 * be dropped before an item is erased. FindVertex and FindEdge set the current selection, which
 * the deletions act on. Every change to an edge's points is followed by Measure, because FindEdge
 * relies on the stored box. Clear and the deletions call Changed; adding, moving and attaching do
 * not.
 */
#include "map/view/map_graph.h"

#include <algorithm>
#include <cmath>

#include "map/view/geometry.h"

namespace urbis {

namespace {

// Keeps the link lists free of duplicates, as when both ends of an edge attach to the same vertex.
template <class T> void AddOnce(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

template <class T> void RemoveAll(std::vector<T>& list, T value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// A linear search by ID. The index holds only until a vertex is erased, since later ones then move
// down.
int32_t TMpxGraph::VertexIndexOf(int32_t id) const {
    for (size_t i = 0; i < m_vertices.size(); ++i)
        if (m_vertices[i]->ID == id) return static_cast<int32_t>(i);
    return -1;
}

int32_t TMpxGraph::EdgeIndexOf(int32_t id) const {
    for (size_t i = 0; i < m_edges.size(); ++i)
        if (m_edges[i]->ID == id) return static_cast<int32_t>(i);
    return -1;
}

// Fills in the vertex's side only; the edge's end pointer and ID are the caller's to set.
void TMpxGraph::Attach(TGraphEdge& e, TGraphVertex& v) {
    AddOnce(v.EdgeIDs, e.ID);
    AddOnce(v.Edges, &e);
}

// An edge whose both ends sit on one vertex stays in that vertex's lists
// while either end is still attached there.
void TMpxGraph::Detach(TGraphEdge& e, TGraphVertex& v) {
    // The caller must clear the edge's end pointer first, or this returns with the lists
    // unchanged.
    if (e.StartVertex == &v || e.EndVertex == &v) return;
    RemoveAll(v.EdgeIDs, e.ID);
    RemoveAll(v.Edges, &e);
}

// Refreshes the length and the box together. Points (0, 0), (3, 4), (3, 10) give a length of 5 + 6
// = 11 and a box of 3 by 10.
void TMpxGraph::Measure(TGraphEdge& e) {
    e.Length = 0;
    if (e.Points.empty()) {
        e.MinX = e.MinY = e.MaxX = e.MaxY = 0;
        return;
    }
    e.MinX = e.MaxX = e.Points[0].X;
    e.MinY = e.MaxY = e.Points[0].Y;
    for (size_t i = 0; i < e.Points.size(); ++i) {
        const TMapPoint& p = e.Points[i];
        e.MinX = std::min(e.MinX, p.X), e.MaxX = std::max(e.MaxX, p.X);
        e.MinY = std::min(e.MinY, p.Y), e.MaxY = std::max(e.MaxY, p.Y);
        if (i > 0) e.Length += std::hypot(double(p.X) - e.Points[i - 1].X, double(p.Y) - e.Points[i - 1].Y);
    }
}

int32_t TMpxGraph::AddVertex(const TMpxVertex& v) {
    auto vertex = std::make_unique<TGraphVertex>();
    // A given ID moves the counter past it, so that two vertices never share one.
    vertex->ID = v.ID >= 0 ? v.ID : m_nextVertexID;
    // A given ID of 7 moves a lower counter to 8; a negative ID takes the counter's own value.
    m_nextVertexID = std::max(m_nextVertexID, vertex->ID + 1);
    vertex->X = v.X, vertex->Y = v.Y;
    // Unknown edge IDs are skipped. The edges found are listed here, but their own ends do not
    // change.
    for (int32_t id : v.EdgeIDs)
        if (const int32_t e = EdgeIndexOf(id); e >= 0) Attach(*m_edges[static_cast<size_t>(e)], *vertex);
    m_vertices.push_back(std::move(vertex));
    CurrentVertex = VertexCount() - 1;
    return CurrentVertex;
}

int32_t TMpxGraph::AddEdge(const TMpxEdge& e) {
    // An edge needs at least two points; a shorter one is refused and the selection stays as it
    // was.
    if (e.Points.size() < 2) return -1;
    auto edge = std::make_unique<TGraphEdge>();
    edge->ID = e.ID >= 0 ? e.ID : m_nextEdgeID;
    m_nextEdgeID = std::max(m_nextEdgeID, edge->ID + 1);
    edge->Points = e.Points;
    Measure(*edge);
    // An end names a vertex only when that vertex is there.
    if (const int32_t s = e.StartVertexID >= 0 ? VertexIndexOf(e.StartVertexID) : -1; s >= 0) {
        edge->StartVertex = m_vertices[static_cast<size_t>(s)].get();
        edge->StartVertexID = edge->StartVertex->ID;
        Attach(*edge, *edge->StartVertex);
    }
    if (const int32_t t = e.EndVertexID >= 0 ? VertexIndexOf(e.EndVertexID) : -1; t >= 0) {
        edge->EndVertex = m_vertices[static_cast<size_t>(t)].get();
        edge->EndVertexID = edge->EndVertex->ID;
        Attach(*edge, *edge->EndVertex);
    }
    m_edges.push_back(std::move(edge));
    CurrentEdge = EdgeCount() - 1;
    CurrentPoint = -1;
    return CurrentEdge;
}

void TMpxGraph::Clear() {
    // Path holds bare pointers to edges, so it is emptied before they are freed.
    Path.clear();
    m_edges.clear();
    m_vertices.clear();
    m_nextVertexID = m_nextEdgeID = 0;
    CurrentVertex = CurrentEdge = CurrentPoint = -1;
    Creating = PointDrag = false;
    Changed();
}

// Looks for a vertex under each end point and links the end to it, or leaves it free if there is
// none. The points themselves don't move. The edge must have points, and CurrentVertex is
// overwritten by the searches.
void TMpxGraph::AttachEnds(int32_t edgeIndex, double scale) {
    if (edgeIndex < 0 || edgeIndex >= EdgeCount()) return;
    TGraphEdge& e = *m_edges[static_cast<size_t>(edgeIndex)];
    auto reattach = [&](TGraphVertex*& end, int32_t& endID, const TMapPoint& p) {
        if (TGraphVertex* old = end) {
            // Cleared before Detach, which would otherwise still see the edge as attached. If the
            // other end sits on the same vertex, the listing stays until that end is released too.
            end = nullptr;
            endID = -1;
            Detach(e, *old);
        }
        if (const int32_t v = FindVertex(p.X, p.Y, scale); v >= 0) {
            end = m_vertices[static_cast<size_t>(v)].get();
            endID = end->ID;
            Attach(e, *end);
        }
    };
    reattach(e.StartVertex, e.StartVertexID, e.Points.front());
    reattach(e.EndVertex, e.EndVertexID, e.Points.back());
}

// Attached ends are set to the vertex's new position, not shifted by the same amount. With the
// vertex at (10, 10) and an end at (11, 10), a move by (5, 0) puts both at (15, 10).
void TMpxGraph::MoveVertex(int32_t index, float dx, float dy) {
    if (index < 0 || index >= VertexCount()) return;
    TGraphVertex& v = *m_vertices[static_cast<size_t>(index)];
    v.X += dx, v.Y += dy;
    for (TGraphEdge* e : v.Edges) {
        if (e->StartVertex == &v) e->Points.front() = {v.X, v.Y};
        if (e->EndVertex == &v) e->Points.back() = {v.X, v.Y};
        Measure(*e);
    }
}

// The links to vertices stay as they were even when an end point moves; AttachEnds is what renews
// them.
void TMpxGraph::SetEdgePoint(int32_t edgeIndex, int32_t pointIndex, TMapPoint p) {
    if (edgeIndex < 0 || edgeIndex >= EdgeCount()) return;
    TGraphEdge& e = *m_edges[static_cast<size_t>(edgeIndex)];
    if (pointIndex < 0 || pointIndex >= static_cast<int32_t>(e.Points.size())) return;
    e.Points[static_cast<size_t>(pointIndex)] = p;
    Measure(e);
}

void TMpxGraph::AppendEdgePoint(int32_t edgeIndex, TMapPoint p) {
    if (edgeIndex < 0 || edgeIndex >= EdgeCount()) return;
    TGraphEdge& e = *m_edges[static_cast<size_t>(edgeIndex)];
    e.Points.push_back(p);
    Measure(e);
}

int32_t TMpxGraph::FindVertex(float x, float y, double scale) {
    CurrentVertex = -1;
    if (!(scale > 0)) return -1;
    // The size is divided by the scale to get map units: size 5 at scale 50 reaches 10 units each
    // way, as a square around the vertex.
    const double r = m_vertexSize * 100.0 / scale;
    // Backwards, so that of overlapping vertices the one added last is found.
    for (int32_t i = VertexCount() - 1; i >= 0; --i) {
        const TGraphVertex& v = *m_vertices[static_cast<size_t>(i)];
        if (std::fabs(double(x) - v.X) <= r && std::fabs(double(y) - v.Y) <= r) return CurrentVertex = i;
    }
    return -1;
}

int32_t TMpxGraph::FindEdge(float x, float y, double scale) {
    CurrentEdge = CurrentPoint = -1;
    if (!(scale > 0)) return -1;
    // NearSegment halves this tolerance: a pen 2 wide at scale 100 gives 6, so a hit is within
    // about 3 units of the line. The box test below uses the full value and so rejects no edge
    // that could be hit.
    const double t = (m_edgePen.Width * 100.0 + 400) / scale;
    const double c = (m_sizePoint * 100.0 + 200) / scale;
    for (int32_t i = EdgeCount() - 1; i >= 0; --i) {
        const TGraphEdge& e = *m_edges[static_cast<size_t>(i)];
        if (x < e.MinX - t || x > e.MaxX + t || y < e.MinY - t || y > e.MaxY + t) continue;
        bool near = false;
        for (size_t k = 1; k < e.Points.size() && !near; ++k)
            near = NearSegment(t, e.Points[k - 1].X, e.Points[k - 1].Y, e.Points[k].X, e.Points[k].Y, x, y);
        if (!near) continue;
        CurrentEdge = i;
        // Points are tried only on the edge already hit, and the first one in range wins.
        for (size_t k = 0; k < e.Points.size(); ++k)
            if (std::fabs(double(x) - e.Points[k].X) <= c && std::fabs(double(y) - e.Points[k].Y) <= c) {
                CurrentPoint = static_cast<int32_t>(k);
                break;
            }
        return i;
    }
    return -1;
}

// The edges outlive the vertex with their points unchanged; only their ends become free. This has
// to happen before the erase, or they would point to freed memory.
void TMpxGraph::DeleteVertex() {
    if (CurrentVertex < 0 || CurrentVertex >= VertexCount()) return;
    TGraphVertex* v = m_vertices[static_cast<size_t>(CurrentVertex)].get();
    for (TGraphEdge* e : v->Edges) {
        if (e->StartVertex == v) e->StartVertex = nullptr, e->StartVertexID = -1;
        if (e->EndVertex == v) e->EndVertex = nullptr, e->EndVertexID = -1;
    }
    m_vertices.erase(m_vertices.begin() + CurrentVertex);
    CurrentVertex = -1;
    Changed();
}

void TMpxGraph::DeleteEdge() {
    if (CurrentEdge < 0 || CurrentEdge >= EdgeCount()) return;
    TGraphEdge* e = m_edges[static_cast<size_t>(CurrentEdge)].get();
    // A vertex may list an edge it is no end of (a created vertex names its
    // edges): every list lets the edge go, so that none keeps a dangling one.
    for (auto& v : m_vertices) {
        RemoveAll(v->EdgeIDs, e->ID);
        RemoveAll(v->Edges, e);
    }
    // Path is cleaned while the edge still exists, since erasing it frees the object.
    RemoveAll(Path, static_cast<const TGraphEdge*>(e));
    m_edges.erase(m_edges.begin() + CurrentEdge);
    CurrentEdge = CurrentPoint = -1;
    Creating = PointDrag = false;
    Changed();
}

void TMpxGraph::DeleteEdgePoint(double scale) {
    if (CurrentEdge < 0 || CurrentEdge >= EdgeCount()) return;
    TGraphEdge& e = *m_edges[static_cast<size_t>(CurrentEdge)];
    if (CurrentPoint < 0 || CurrentPoint >= static_cast<int32_t>(e.Points.size())) return;
    // Removing one of two points would leave no line, so the whole edge goes; DeleteEdge then does
    // the notifying.
    if (e.Points.size() <= 2) {
        DeleteEdge();
        return;
    }
    e.Points.erase(e.Points.begin() + CurrentPoint);
    CurrentPoint = -1;
    // The box and the ends follow at once: a stale box would hide the edge
    // from the hit test, a stale end would tie it to a vertex it left.
    Measure(e);
    // AttachEnds searches with FindVertex, which would otherwise replace the user's selected
    // vertex.
    const int32_t keepVertex = CurrentVertex;
    AttachEnds(CurrentEdge, scale);
    CurrentVertex = keepVertex;
    Changed();
}

}  // namespace urbis
