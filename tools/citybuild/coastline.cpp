#include "coastline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace urbis::citybuild {

namespace {

bool Same(const TLonLat& a, const TLonLat& b) { return a.Lon == b.Lon && a.Lat == b.Lat; }

// Twice the signed area, positive when the ring runs counter-clockwise
// (north up), which for a coast means land inside.
double SignedArea(const std::vector<TLonLat>& ring) {
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TLonLat& a = ring[i];
        const TLonLat& b = ring[(i + 1) % ring.size()];
        sum += a.Lon * b.Lat - b.Lon * a.Lat;
    }
    return sum;
}

// Ways joined head to tail into chains; a way may be walked only forwards.
std::vector<std::vector<TLonLat>> Join(const std::vector<const std::vector<TLonLat>*>& ways) {
    std::map<std::pair<double, double>, size_t> byStart;
    for (size_t i = 0; i < ways.size(); ++i)
        if (ways[i]->size() >= 2) byStart.emplace(std::pair{ways[i]->front().Lon, ways[i]->front().Lat}, i);
    std::vector<bool> used(ways.size(), false);
    std::vector<std::vector<TLonLat>> chains;
    // A chain starts at a way no other way ends at; what is left are rings.
    std::map<std::pair<double, double>, int> endsHere;
    for (const auto* w : ways)
        if (w->size() >= 2) ++endsHere[{w->back().Lon, w->back().Lat}];
    auto walk = [&](size_t first) {
        std::vector<TLonLat> chain(*ways[first]);
        used[first] = true;
        for (;;) {
            if (Same(chain.front(), chain.back()) && chain.size() > 2) break;
            auto next = byStart.find({chain.back().Lon, chain.back().Lat});
            if (next == byStart.end() || used[next->second]) break;
            used[next->second] = true;
            const auto& w = *ways[next->second];
            chain.insert(chain.end(), w.begin() + 1, w.end());
        }
        chains.push_back(std::move(chain));
    };
    for (size_t i = 0; i < ways.size(); ++i)
        if (!used[i] && ways[i]->size() >= 2 && !endsHere.count({ways[i]->front().Lon, ways[i]->front().Lat})) walk(i);
    for (size_t i = 0; i < ways.size(); ++i)
        if (!used[i] && ways[i]->size() >= 2) walk(i);
    return chains;
}

// Positions along the bounds, clockwise from the north-west corner.
struct TEdgeWalk {
    TLonLatBox Box;
    double Width() const { return Box.East - Box.West; }
    double Height() const { return Box.North - Box.South; }
    double Perimeter() const { return 2 * (Width() + Height()); }
    double At(const TLonLat& p) const {
        const double dn = std::fabs(p.Lat - Box.North), de = std::fabs(p.Lon - Box.East), ds = std::fabs(p.Lat - Box.South),
                     dw = std::fabs(p.Lon - Box.West);
        const double least = std::min({dn, de, ds, dw});
        if (least == dn) return std::clamp(p.Lon - Box.West, 0.0, Width());
        if (least == de) return Width() + std::clamp(Box.North - p.Lat, 0.0, Height());
        if (least == ds) return Width() + Height() + std::clamp(Box.East - p.Lon, 0.0, Width());
        return 2 * Width() + Height() + std::clamp(p.Lat - Box.South, 0.0, Height());
    }
    TLonLat Nearest(const TLonLat& p) const {
        const double t = At(p);
        return Point(t);
    }
    TLonLat Point(double t) const {
        const double w = Width(), h = Height();
        if (t <= w) return {Box.West + t, Box.North};
        if (t <= w + h) return {Box.East, Box.North - (t - w)};
        if (t <= 2 * w + h) return {Box.East - (t - w - h), Box.South};
        return {Box.West, Box.South + (t - 2 * w - h)};
    }
};

}  // namespace

TCoast SeaFromCoastlines(const std::vector<const std::vector<TLonLat>*>& ways, const TLonLatBox& box) {
    TCoast coast;
    if (!(box.East > box.West) || !(box.North > box.South)) return coast;
    const TEdgeWalk edge{box};
    struct TPiece {
        std::vector<TLonLat> Points;
        double Start, End;  // positions of its ends along the bounds
        bool Used = false;
    };
    std::vector<TPiece> pieces;
    for (auto& chain : Join(ways)) {
        if (chain.size() > 3 && Same(chain.front(), chain.back())) {
            chain.pop_back();
            (SignedArea(chain) > 0 ? coast.Islands : coast.Sea).push_back(std::move(chain));
            continue;
        }
        // An end inside the bounds (the coast broken off in the data) goes
        // straight to the nearest edge, so that the sea still closes.
        const double tolerance = 1e-9 * std::max(edge.Width(), edge.Height()) + 1e-12;
        auto onEdge = [&](const TLonLat& p) {
            return std::fabs(p.Lon - box.West) <= tolerance || std::fabs(p.Lon - box.East) <= tolerance ||
                   std::fabs(p.Lat - box.South) <= tolerance || std::fabs(p.Lat - box.North) <= tolerance;
        };
        if (!onEdge(chain.front())) chain.insert(chain.begin(), edge.Nearest(chain.front())), ++coast.LooseEnds;
        if (!onEdge(chain.back())) chain.push_back(edge.Nearest(chain.back())), ++coast.LooseEnds;
        const double start = edge.At(chain.front()), end = edge.At(chain.back());
        pieces.push_back({std::move(chain), start, end});
    }
    if (pieces.empty()) {
        // Only islands: the sea is all around them.
        if (!coast.Islands.empty() && coast.Sea.empty())
            coast.Sea.push_back({{box.West, box.North}, {box.East, box.North}, {box.East, box.South}, {box.West, box.South}});
        return coast;
    }
    // The sea keeps to the right of the coast: from where a piece leaves
    // the bounds, the sea's outline follows the edge clockwise to where the
    // next piece comes in, until it is back at the first.
    const double perimeter = edge.Perimeter();
    for (size_t first = 0; first < pieces.size(); ++first) {
        if (pieces[first].Used) continue;
        std::vector<TLonLat> ring;
        size_t at = first;
        for (size_t guard = 0; guard <= pieces.size(); ++guard) {
            TPiece& piece = pieces[at];
            piece.Used = true;
            ring.insert(ring.end(), piece.Points.begin(), piece.Points.end());
            size_t next = first;
            double nearest = perimeter + 1;
            for (size_t j = 0; j < pieces.size(); ++j) {
                if (pieces[j].Used && j != first) continue;
                double d = pieces[j].Start - piece.End;
                if (d < 0) d += perimeter;
                if (d < nearest) nearest = d, next = j;
            }
            // The corners the walk passes on its way, in the order it meets them.
            const double w = edge.Width(), h = edge.Height();
            const double cornerAt[] = {w, w + h, 2 * w + h, 2 * w + 2 * h};
            std::vector<std::pair<double, TLonLat>> passed;
            for (double c : cornerAt) {
                double d = c - piece.End;
                if (d <= 0) d += perimeter;
                if (d < nearest) passed.push_back({d, edge.Point(std::fmod(c, perimeter))});
            }
            std::sort(passed.begin(), passed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& [d, p] : passed) ring.push_back(p);
            if (next == first) break;
            at = next;
        }
        if (ring.size() >= 3) coast.Sea.push_back(std::move(ring));
    }
    return coast;
}

}  // namespace urbis::citybuild
