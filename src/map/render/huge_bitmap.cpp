/*
 * Keeps picture tiles placed on the map and composes from them the raster of one map window.
 * Adding a tile records its rectangle and pixel size; a file's pixels are decoded later, when
 * GetRaster asks TilePicture for them at a halving level. Decoded pictures sit in a map whose
 * entries point into a list ordered by use, and both must change together with the byte count.
 * Setters and tile changes go through Changed, which marks the kept output stale before the
 * listeners hear of it. Pictures are handed out as pointers into the layer, so a later call may
 * replace what they show.
 */
#include "map/render/huge_bitmap.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace urbis {

// ---- reading tile files ------------------------------------------------------------------

std::optional<QSize> TTileReader::ReadSize(const QString& path, QString& error) {
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size comes from the header without decoding pixels, so a format that reports no size is
    // refused here too.
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        error = reader.errorString();
        return std::nullopt;
    }
    return size;
}

QImage TTileReader::Read(const QString& path, QSize size, QString& error) {
    QImageReader reader(path);
    // Formats that decode at a smaller size on their own (JPEG) do so; the
    // others are scaled after decoding.
    if (size.isValid() && size != reader.size()) reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) error = reader.errorString();
    return image;
}

// ---- the layer -------------------------------------------------------------------------------

TMpxHugeBitmap::TMpxHugeBitmap(std::shared_ptr<TTileReader> reader)
    : m_reader(reader ? std::move(reader) : std::make_shared<TTileReader>()) {}

// The listeners run while the members still exist, since a destructor's body runs before they are
// destroyed.
TMpxHugeBitmap::~TMpxHugeBitmap() { Notify(true); }

void TMpxHugeBitmap::Attach(const void* user, Listener listener) {
    // One entry per user: attaching again replaces the listener, so a user does not hear a change
    // twice.
    for (auto& u : m_users)
        if (u.first == user) {
            u.second = std::move(listener);
            return;
        }
    m_users.emplace_back(user, std::move(listener));
}

void TMpxHugeBitmap::Detach(const void* user) {
    std::erase_if(m_users, [user](const auto& u) { return u.first == user; });
}

void TMpxHugeBitmap::Notify(bool destroyed) {
    // A listener may detach itself (a map given another layer): walk a copy.
    const auto users = m_users;
    // Cleared before the calls, so a Detach made by a listener finds nothing left to remove.
    if (destroyed) m_users.clear();
    for (const auto& u : users)
        if (u.second) u.second(destroyed);
}

void TMpxHugeBitmap::Changed() {
    // Both marks come before Notify: a listener that asks for the raster inside its call must get
    // a new one. For the same reason callers store their new value first.
    m_stale = true;
    ++m_revision;
    Notify(false);
}

void TMpxHugeBitmap::SetEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    Changed();
}

void TMpxHugeBitmap::SetLayerType(TLayerType type) {
    if (type == m_layerType) return;
    m_layerType = type;
    Changed();
}

void TMpxHugeBitmap::SetAlphaBlending(uint8_t alpha) {
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    Changed();
}

int32_t TMpxHugeBitmap::AddTile(const QRectF& mapRect, const QImage& image) {
    const QRectF r = mapRect.normalized();
    if (image.isNull() || r.isEmpty()) return -1;
    TRasterTile tile;
    tile.MapRect = r;
    tile.Image = image;
    tile.PixelSize = image.size();
    // A picture 2000 pixels wide over 500 map units gives 4 pixels per unit.
    tile.FactorX = image.width() / r.width();
    tile.FactorY = image.height() / r.height();
    m_tiles.push_back(std::move(tile));
    Changed();
    return TileCount() - 1;
}

int32_t TMpxHugeBitmap::AddTileFile(const QString& path, const QRectF& mapRect, QString* error) {
    const QRectF r = mapRect.normalized();
    QString why;
    if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
        if (error) *error = QStringLiteral("%1: the tile's map rectangle is empty").arg(path);
        return -1;
    }
    // On failure nothing is added and no listener is called, so the indices of the other tiles
    // stay as they were.
    const std::optional<QSize> size = m_reader->ReadSize(path, why);
    if (!size) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return -1;
    }
    TRasterTile tile;
    tile.MapRect = r;
    tile.Path = path;
    tile.PixelSize = *size;
    tile.FactorX = size->width() / r.width();
    tile.FactorY = size->height() / r.height();
    m_tiles.push_back(std::move(tile));
    Changed();
    return TileCount() - 1;
}

// Cache keys hold tile indices, so the cache must go with the tiles; otherwise a new tile 0 would
// be given the old tile 0's picture.
void TMpxHugeBitmap::ClearTiles() {
    m_tiles.clear();
    m_cache.clear();
    m_uses.clear();
    m_cacheBytes = 0;
    m_output = QImage();
    Changed();
}

std::vector<int32_t> TMpxHugeBitmap::FailedTiles() const {
    std::vector<int32_t> failed;
    for (int32_t i = 0; i < TileCount(); ++i)
        if (!m_tiles[static_cast<size_t>(i)].Error.isEmpty()) failed.push_back(i);
    return failed;
}

void TMpxHugeBitmap::SetCacheLimit(size_t bytes) {
    m_cacheLimit = bytes;
    Evict(0);
}

// Drops pictures from the least recently used end until `incoming` more bytes fit. With a limit of
// 100, 90 held and 30 incoming, it goes on until at most 70 are held. It must run before the new
// picture is counted.
void TMpxHugeBitmap::Evict(size_t incoming) {
    while (!m_uses.empty() && m_cacheBytes + incoming > m_cacheLimit) {
        auto it = m_cache.find(m_uses.back());
        m_cacheBytes -= static_cast<size_t>(it->second.Image.sizeInBytes());
        m_cache.erase(it);
        m_uses.pop_back();
    }
}

// The pointer holds only until the next call, which may evict the picture or overwrite m_passing;
// GetRaster draws from it at once.
const QImage* TMpxHugeBitmap::TilePicture(int32_t index, int level) {
    TRasterTile& tile = m_tiles[static_cast<size_t>(index)];
    if (!tile.Image.isNull()) return &tile.Image;
    if (!tile.Error.isEmpty()) return nullptr;  // read once, failed: not read again on every redraw
    const TCacheKey key{index, level};
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        // Splicing moves the list node without invalidating its iterator, so the stored Use stays
        // correct.
        m_uses.splice(m_uses.begin(), m_uses, it->second.Use);
        return &it->second.Image;
    }
    // A 1000 by 5 picture at level 2 becomes 250 by 1; the lower bound keeps a thin side from
    // vanishing.
    const QSize size(std::max(1, tile.PixelSize.width() >> level), std::max(1, tile.PixelSize.height() >> level));
    QString why;
    ++m_fileReads;
    QImage image = m_reader->Read(tile.Path, size, why);
    if (image.isNull()) {
        tile.Error = why.isEmpty() ? QStringLiteral("cannot be read") : why;
        return nullptr;
    }
    // A reader may return another size than asked; the cached picture must match its level.
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const size_t bytes = static_cast<size_t>(image.sizeInBytes());
    Evict(bytes);
    // A picture larger than the whole cache is drawn once and not kept.
    if (bytes > m_cacheLimit) {
        m_passing = std::move(image);
        return &m_passing;
    }
    m_uses.push_front(key);
    auto& cached = m_cache[key];
    cached.Image = std::move(image);
    // Use must point at the key just pushed to the front, as a later hit moves that node.
    cached.Use = m_uses.begin();
    m_cacheBytes += bytes;
    return &cached.Image;
}

const QImage* TMpxHugeBitmap::GetRaster(QSize size, QColor brush, const QRectF& window, double k) {
    // Written as !(k > 0) so that a NaN scale is refused along with zero and negative ones.
    if (m_tiles.empty() || !m_enabled || size.isEmpty() || !(k > 0)) return nullptr;
    if (!m_stale && window == m_lastWindow && size == m_lastSize && k == m_lastK && m_enabled == m_lastEnabled &&
        brush == m_lastBrush && m_output.size() == size)
        return &m_output;
    m_stale = false;
    m_lastEnabled = m_enabled;
    if (m_output.size() != size) m_output = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_output.fill(brush);
    const double X1 = window.left(), Y1 = window.top(), X2 = window.right(), Y2 = window.bottom();
    {
        QPainter p(&m_output);
        p.setCompositionMode(QPainter::CompositionMode_Source);  // tiles are copied, not blended
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (int32_t i = 0; i < TileCount(); ++i) {
            const TRasterTile& tile = m_tiles[static_cast<size_t>(i)];
            const QRectF& t = tile.MapRect;
            if (t.right() < X1 || t.left() > X2 || t.bottom() < Y1 || t.top() > Y2) continue;
            // The part in view, with a margin of 5 map units beyond the window.
            const double x1 = X1 > t.left() ? std::max(t.left(), X1 - 5) : t.left();
            // For a window from 100 to 200 and a tile from 0 to 300, the part drawn runs from 95
            // to 205.
            const double x2 = X2 < t.right() ? std::min(t.right(), X2 + 5) : t.right();
            const double y1 = Y1 > t.top() ? std::max(t.top(), Y1 - 5) : t.top();
            const double y2 = Y2 < t.bottom() ? std::min(t.bottom(), Y2 + 5) : t.bottom();
            // A file tile is read at the halving level nearest above the
            // pixels the window gives it.
            int level = 0;
            if (tile.Image.isNull()) {
                // The axis with fewer pixels per unit decides, so neither axis falls below the
                // output's resolution. With 4 pixels per unit and k = 0.5 shrink is 8 and the
                // level 3, an eighth of the size; a shrink of 3 stops at level 1.
                const double shrink = std::min(tile.FactorX, tile.FactorY) / k;
                while (level < 16 && shrink >= double(2 << level) &&
                       (tile.PixelSize.width() >> (level + 1)) > 0 && (tile.PixelSize.height() >> (level + 1)) > 0)
                    ++level;
            }
            const QImage* picture = TilePicture(i, level);
            if (!picture) continue;
            // Taken from the picture in hand, not from FactorX and FactorY, which describe the
            // unhalved file.
            const double fx = picture->width() / t.width(), fy = picture->height() / t.height();
            // The source stays fractional: a coarse tile rounded to its own
            // pixels would shift by up to half of one.
            const QRectF source(QPointF((x1 - t.left()) * fx, (y1 - t.top()) * fy),
                                QPointF((x2 - t.left()) * fx, (y2 - t.top()) * fy));
            // Edges are rounded, not widths, so two tiles sharing a map edge get the same pixel
            // column and leave no gap: an edge 101 units in at k = 0.5 lands on 51 for both.
            const QRectF target(QPointF(std::round((x1 - X1) * k), std::round((y1 - Y1) * k)),
                                QPointF(std::round((x2 - X1) * k), std::round((y2 - Y1) * k)));
            if (source.isEmpty() || target.isEmpty()) continue;
            p.drawImage(target, *picture, source);
        }
    }
    m_lastWindow = window;
    m_lastSize = size;
    m_lastK = k;
    m_lastBrush = brush;
    return &m_output;
}

}  // namespace urbis
