// The raster layer: picture tiles placed in map coordinates (a scanned map
// sheet, an aerial photograph) that maps draw under or over their vector
// objects with the layer's alpha. Several maps may share one layer.
//
// A tile is a picture in memory or a picture file (PNG, JPEG, anything Qt
// reads). File tiles are read only when a window needs them, at the
// resolution the window shows them (a halving level of the file), and kept
// in a cache bounded by CacheLimit bytes of decoded pixels, the least
// recently used giving way; so a tile set far larger than memory is drawn
// from the few tiles in view.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace urbis {

enum TLayerType : uint8_t { mpxBack = 0, mpxFront = 1 };

// Reads tile files; tests give their own to count and fail reads.
class TTileReader {
public:
    virtual ~TTileReader() = default;
    // The picture's size from its header, or nothing with a reason.
    virtual std::optional<QSize> ReadSize(const QString& path, QString& error);
    // The picture scaled to `size` (the file's own size: unscaled), or a
    // null image with a reason.
    virtual QImage Read(const QString& path, QSize size, QString& error);
};

struct TRasterTile {
    QRectF MapRect;          // X1, Y1 (top-left) to X2, Y2, map units
    double FactorX = 0, FactorY = 0;  // the tile picture's pixels per map unit
    QSize PixelSize;         // the whole picture's size
    QImage Image;            // a tile held in memory
    QString Path;            // else the file it is read from
    QString Error;           // why the file could not be read, once it could not
};

class TMpxHugeBitmap {
public:
    explicit TMpxHugeBitmap(std::shared_ptr<TTileReader> reader = nullptr);
    ~TMpxHugeBitmap();
    TMpxHugeBitmap(const TMpxHugeBitmap&) = delete;
    TMpxHugeBitmap& operator=(const TMpxHugeBitmap&) = delete;

    // ---- published properties; each change redraws every attached map ----
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    TLayerType LayerType() const { return m_layerType; }
    void SetLayerType(TLayerType type);
    uint8_t AlphaBlending() const { return m_alpha; }
    void SetAlphaBlending(uint8_t alpha);
    bool UseFile = false;  // kept with the layer; nothing reads it

    // ---- tiles ----
    // A picture held in memory, stretched over a map rectangle; -1 for a
    // null picture or an empty rectangle.
    int32_t AddTile(const QRectF& mapRect, const QImage& image);
    // A picture file over a map rectangle: its header is read now, its
    // pixels when a window needs them. -1 with the reason when the file
    // cannot be read or the rectangle is empty.
    int32_t AddTileFile(const QString& path, const QRectF& mapRect, QString* error = nullptr);
    void ClearTiles();
    int32_t TileCount() const { return static_cast<int32_t>(m_tiles.size()); }
    const TRasterTile& Tile(int32_t index) const { return m_tiles[static_cast<size_t>(index)]; }
    // Tiles whose files failed to read (each says why in its Error).
    std::vector<int32_t> FailedTiles() const;

    // ---- the cache of decoded file tiles ----
    static constexpr size_t kDefaultCacheLimit = size_t{256} << 20;  // 256 MiB
    size_t CacheLimit() const { return m_cacheLimit; }
    void SetCacheLimit(size_t bytes);
    size_t CacheBytes() const { return m_cacheBytes; }
    size_t CachedTiles() const { return m_cache.size(); }
    // Files read so far (successful or not).
    int64_t FileReads() const { return m_fileReads; }

    // The raster of a map window (map units) for a target picture of `size`
    // whose background is `brush`, at K output pixels per map unit: every
    // tile meeting the window stretched into place over the background.
    // Null when off or without tiles. The picture is kept and given again
    // while the window, the size, K, Enabled and the background stay.
    const QImage* GetRaster(QSize size, QColor brush, const QRectF& window, double k);

    // Maps that draw from this layer hear of each change, and of its end.
    using Listener = std::function<void(bool destroyed)>;
    void Attach(const void* user, Listener listener);
    void Detach(const void* user);
    size_t AttachedCount() const { return m_users.size(); }
    // Counts the changes of what the layer shows: a picture drawn from it
    // at another revision is out of date.
    uint64_t Revision() const { return m_revision; }

private:
    struct TCacheKey {
        int32_t Tile;
        int Level;  // the picture halved this many times
        auto operator<=>(const TCacheKey&) const = default;
    };
    struct TCached {
        QImage Image;
        std::list<TCacheKey>::iterator Use;
    };
    void Notify(bool destroyed);
    void Changed();
    // The tile's picture at a halving level, from memory, the cache or its file.
    const QImage* TilePicture(int32_t index, int level);
    void Evict(size_t incoming);

    std::shared_ptr<TTileReader> m_reader;
    bool m_enabled = false;
    TLayerType m_layerType = mpxBack;
    uint8_t m_alpha = 255;
    std::vector<TRasterTile> m_tiles;

    size_t m_cacheLimit = kDefaultCacheLimit;
    size_t m_cacheBytes = 0;
    int64_t m_fileReads = 0;
    std::map<TCacheKey, TCached> m_cache;
    std::list<TCacheKey> m_uses;  // most recent first
    QImage m_passing;             // a picture too large to keep, while it is drawn

    QImage m_output;
    bool m_stale = true;
    uint64_t m_revision = 0;
    QRectF m_lastWindow;
    QSize m_lastSize;
    double m_lastK = 0;
    bool m_lastEnabled = false;
    QColor m_lastBrush;

    std::vector<std::pair<const void*, Listener>> m_users;
};

}  // namespace urbis
