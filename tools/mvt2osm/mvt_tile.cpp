#include "mvt_tile.h"

#include <protozero/pbf_reader.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <stdexcept>

namespace urbis::mvt {

namespace {

using protozero::pbf_wire_type;

// protozero trusts a field's wire type (and reads a bool's byte unchecked):
// each field is read only when it has the type its number calls for.
bool Is(const protozero::pbf_reader& r, pbf_wire_type type) { return r.wire_type() == type; }

// A value of the layer's value table, as text.
std::string ReadValue(protozero::pbf_reader value) {
    std::string out;
    while (value.next()) {
        const uint32_t tag = value.tag();
        if (tag == 1 && Is(value, pbf_wire_type::length_delimited)) out = value.get_string();
        else if (tag == 2 && Is(value, pbf_wire_type::fixed32)) out = std::to_string(value.get_float());
        else if (tag == 3 && Is(value, pbf_wire_type::fixed64)) out = std::to_string(value.get_double());
        else if (tag == 4 && Is(value, pbf_wire_type::varint)) out = std::to_string(value.get_int64());
        else if (tag == 5 && Is(value, pbf_wire_type::varint)) out = std::to_string(value.get_uint64());
        else if (tag == 6 && Is(value, pbf_wire_type::varint)) out = std::to_string(value.get_sint64());
        else if (tag == 7 && Is(value, pbf_wire_type::varint)) out = value.get_uint64() != 0 ? "yes" : "no";
        else value.skip();
    }
    return out;
}

int32_t ZigZag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)); }

// Geometry commands: MoveTo starts a part, LineTo extends it, ClosePath ends a ring.
std::vector<std::vector<TPoint>> DecodeGeometry(const std::vector<uint32_t>& commands, int64_t originX,
                                                int64_t originY) {
    std::vector<std::vector<TPoint>> parts;
    int64_t x = 0, y = 0;
    size_t i = 0;
    while (i < commands.size()) {
        const uint32_t id = commands[i] & 7, count = commands[i] >> 3;
        ++i;
        if (id == 7) continue;  // ClosePath: rings are closed when written
        if (id != 1 && id != 2) throw std::runtime_error("bad geometry command");
        if (count > (commands.size() - i) / 2) throw std::runtime_error("geometry cut short");
        for (uint32_t k = 0; k < count; ++k) {
            x += ZigZag(commands[i++]);
            y += ZigZag(commands[i++]);
            if (id == 1) parts.emplace_back();
            if (parts.empty()) throw std::runtime_error("LineTo without MoveTo");
            parts.back().push_back({originX + x, originY + y});
        }
    }
    return parts;
}

}  // namespace

TTile ReadTile(std::string_view bytes, int zoom, int64_t x, int64_t y) {
    TTile tile;
    tile.Zoom = zoom;
    tile.X = x;
    tile.Y = y;
    protozero::pbf_reader reader(protozero::data_view(bytes.data(), bytes.size()));
    while (reader.next(3)) {
        if (!Is(reader, pbf_wire_type::length_delimited)) {
            reader.skip();
            continue;
        }
        protozero::pbf_reader layer = reader.get_message();
        std::vector<std::string> keys, values;
        std::vector<protozero::data_view> features;
        uint32_t extent = 4096;
        while (layer.next()) {
            const uint32_t tag = layer.tag();
            const bool delimited = Is(layer, pbf_wire_type::length_delimited);
            if (tag == 2 && delimited) features.push_back(layer.get_view());
            else if (tag == 3 && delimited) keys.push_back(layer.get_string());
            else if (tag == 4 && delimited) values.push_back(ReadValue(layer.get_message()));
            else if (tag == 5 && Is(layer, pbf_wire_type::varint)) extent = layer.get_uint32();
            else layer.skip();
        }
        if (extent == 0 || extent > (1u << 24)) throw std::runtime_error("bad extent");
        tile.Extent = extent;
        for (const auto& view : features) {
            protozero::pbf_reader f(view);
            TFeature feature;
            std::vector<uint32_t> tags, geometry;
            while (f.next()) {
                const uint32_t tag = f.tag();
                const bool delimited = Is(f, pbf_wire_type::length_delimited);
                if (tag == 2 && delimited) {
                    auto r = f.get_packed_uint32();
                    tags.assign(r.begin(), r.end());
                } else if (tag == 3 && Is(f, pbf_wire_type::varint)) {
                    feature.Geometry = static_cast<TGeometry>(f.get_enum());
                } else if (tag == 4 && delimited) {
                    auto r = f.get_packed_uint32();
                    geometry.assign(r.begin(), r.end());
                } else {
                    f.skip();
                }
            }
            for (size_t k = 0; k + 1 < tags.size(); k += 2) {
                if (tags[k] >= keys.size() || tags[k + 1] >= values.size()) throw std::runtime_error("bad tag index");
                const std::string& key = keys[tags[k]];
                const std::string& value = values[tags[k + 1]];
                if (key == "@id") feature.OsmId = std::strtoll(value.c_str(), nullptr, 10);
                else if (key == "@timestamp") feature.Timestamp = std::strtoll(value.c_str(), nullptr, 10);
                else if (key == "@type") feature.OsmType = value.empty() ? 0 : value[0] == 'r' ? 'r' : value[0] == 'w' ? 'w' : 'n';
                // OpenStreetMap holds at most 255 characters in a key or value, and
                // the writer would leave longer ones out anyway; dropping them here
                // keeps a small tile whose features all name one huge value from
                // growing into hundreds of megabytes of copies.
                else if (!key.empty() && key[0] != '@' && key.size() <= kMaxTagBytes && value.size() <= kMaxTagBytes)
                    feature.Tags.emplace_back(key, value);
            }
            feature.Parts = DecodeGeometry(geometry, x * extent, y * extent);
            if (feature.Geometry >= TGeometry::Point && feature.Geometry <= TGeometry::Polygon && !feature.Parts.empty())
                tile.Features.push_back(std::move(feature));
        }
    }
    return tile;
}

double RingArea(const std::vector<TPoint>& ring) {
    double sum = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const TPoint& a = ring[i];
        const TPoint& b = ring[(i + 1) % n];
        sum += static_cast<double>(a.X) * static_cast<double>(b.Y) - static_cast<double>(b.X) * static_cast<double>(a.Y);
    }
    return sum;
}

namespace {

// Liang–Barsky: the part of segment a–b inside the box, if any.
bool ClipSegment(TPoint a, TPoint b, const TBox& box, TPoint& outA, TPoint& outB) {
    double t0 = 0, t1 = 1;
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.X - box.MinX), static_cast<double>(box.MaxX - a.X),
                         static_cast<double>(a.Y - box.MinY), static_cast<double>(box.MaxY - a.Y)};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    auto at = [&](double t) {
        return TPoint{a.X + static_cast<int64_t>(std::llround(dx * t)), a.Y + static_cast<int64_t>(std::llround(dy * t))};
    };
    outA = t0 == 0 ? a : at(t0);
    outB = t1 == 1 ? b : at(t1);
    return true;
}

}  // namespace

std::vector<std::vector<TPoint>> ClipLine(const std::vector<TPoint>& line, const TBox& box) {
    std::vector<std::vector<TPoint>> out;
    std::vector<TPoint> current;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        TPoint a, b;
        if (!ClipSegment(line[i], line[i + 1], box, a, b)) {
            if (current.size() >= 2) out.push_back(std::move(current));
            current.clear();
            continue;
        }
        if (current.empty() || !(current.back() == a)) {
            if (current.size() >= 2) out.push_back(std::move(current));
            current = {a};
        }
        current.push_back(b);
        if (!(b == line[i + 1])) {  // left the box
            if (current.size() >= 2) out.push_back(std::move(current));
            current.clear();
        }
    }
    if (current.size() >= 2) out.push_back(std::move(current));
    return out;
}

std::vector<TPoint> ClipRing(const std::vector<TPoint>& ring, const TBox& box) {
    // Sutherland–Hodgman against each edge of the box in turn.
    std::vector<TPoint> poly = ring;
    if (!poly.empty() && poly.front() == poly.back()) poly.pop_back();
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto in = [&](const TPoint& p) {
            switch (edge) {
            case 0: return p.X >= box.MinX;
            case 1: return p.X <= box.MaxX;
            case 2: return p.Y >= box.MinY;
            default: return p.Y <= box.MaxY;
            }
        };
        auto cross = [&](const TPoint& a, const TPoint& b) {
            const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
            double t = 0;
            switch (edge) {
            case 0: t = (box.MinX - a.X) / dx; break;
            case 1: t = (box.MaxX - a.X) / dx; break;
            case 2: t = (box.MinY - a.Y) / dy; break;
            default: t = (box.MaxY - a.Y) / dy; break;
            }
            return TPoint{a.X + static_cast<int64_t>(std::llround(dx * t)), a.Y + static_cast<int64_t>(std::llround(dy * t))};
        };
        std::vector<TPoint> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const TPoint& cur = poly[i];
            const TPoint& prev = poly[(i + poly.size() - 1) % poly.size()];
            if (in(cur)) {
                if (!in(prev)) out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (in(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly = std::move(out);
    }
    if (poly.size() < 3) return {};
    return poly;
}

namespace {

// Piece ends filed by grid cell (a cell as wide as the tolerance), so the ends
// near a point are found among its cell and the eight around it.
class TEndIndex {
public:
    struct TEnd {
        size_t Piece;
        bool Back;  // the piece's last point, else its first
    };

    explicit TEndIndex(int64_t tolerance) : m_cell(std::max<int64_t>(tolerance, 0) + 1) {}

    void Add(const TPoint& p, TEnd end) { m_cells[Key(Cell(p.X), Cell(p.Y))].push_back(end); }

    // An end near `p` of a piece still free, preferring a piece's first point
    // when `backFirst` is false and its last when true. Ends of pieces taken
    // are dropped from their cells on the way, so each is passed over once.
    template <class Free, class Near, class EndPoint>
    std::optional<TEnd> Find(const TPoint& p, bool backFirst, Free free, Near near, EndPoint endPoint) {
        std::optional<TEnd> other;
        const int64_t cx = Cell(p.X), cy = Cell(p.Y);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find(Key(cx + dx, cy + dy));
                if (it == m_cells.end()) continue;
                auto& ends = it->second;
                for (size_t k = 0; k < ends.size();) {
                    const TEnd e = ends[k];
                    if (!free(e.Piece)) {
                        ends[k] = ends.back();
                        ends.pop_back();
                        continue;
                    }
                    ++k;
                    if (!near(endPoint(e), p)) continue;
                    if (e.Back == backFirst) return e;
                    if (!other) other = e;
                }
            }
        return other;
    }

private:
    struct TKeyHash {
        size_t operator()(const std::pair<int64_t, int64_t>& k) const {
            const uint64_t h = static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k.second);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    static std::pair<int64_t, int64_t> Key(int64_t x, int64_t y) { return {x, y}; }
    int64_t Cell(int64_t v) const { return v >= 0 ? v / m_cell : -((-v - 1) / m_cell) - 1; }

    int64_t m_cell;
    std::unordered_map<std::pair<int64_t, int64_t>, std::vector<TEnd>, TKeyHash> m_cells;
};

}  // namespace

std::vector<std::vector<TPoint>> JoinLines(std::vector<std::vector<TPoint>> pieces, int64_t tolerance) {
    auto near = [&](const TPoint& a, const TPoint& b) {
        return std::llabs(a.X - b.X) <= tolerance && std::llabs(a.Y - b.Y) <= tolerance;
    };
    std::erase_if(pieces, [](const std::vector<TPoint>& piece) { return piece.empty(); });
    TEndIndex index(tolerance);
    for (size_t i = 0; i < pieces.size(); ++i) {
        index.Add(pieces[i].front(), {i, false});
        index.Add(pieces[i].back(), {i, true});
    }
    std::vector<bool> used(pieces.size(), false);
    std::vector<std::vector<TPoint>> chains;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        std::vector<TPoint> chain = std::move(pieces[i]);
        auto free = [&](size_t piece) { return !used[piece]; };
        auto endPoint = [&](const TEndIndex::TEnd& e) { return e.Back ? pieces[e.Piece].back() : pieces[e.Piece].front(); };
        // Onward from the chain's last point: a piece that starts there keeps
        // its direction. Then backward from its first point, the chain turned
        // round, where a piece that ends there keeps its direction.
        for (const bool backward : {false, true}) {
            if (backward) std::reverse(chain.begin(), chain.end());
            while (auto e = index.Find(chain.back(), backward, free, near, endPoint)) {
                auto& piece = pieces[e->Piece];
                if (e->Back) chain.insert(chain.end(), piece.rbegin() + 1, piece.rend());
                else chain.insert(chain.end(), piece.begin() + 1, piece.end());
                used[e->Piece] = true;
                std::vector<TPoint>().swap(piece);
            }
            if (backward) std::reverse(chain.begin(), chain.end());
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

std::pair<double, double> ToLonLat(const TPoint& p, int zoom, uint32_t extent) {
    const double size = std::ldexp(static_cast<double>(extent), zoom);
    // A point may lie far outside its tile (a tile's geometry is only
    // checked for form): beyond the antimeridian it is kept at the edge, as
    // points beyond the poles are, so that every location is a valid one.
    const double lon = std::clamp(static_cast<double>(p.X) / size * 360.0 - 180.0, -180.0, 180.0);
    const double n = M_PI * (1.0 - 2.0 * static_cast<double>(p.Y) / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / M_PI;
    return {lon, lat};
}

}  // namespace urbis::mvt
