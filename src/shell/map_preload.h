// The city map read and loaded on a thread of its own while the databases
// open: the blob streamed from a read-only connection of its own, the objects
// into a map of their own with their grid index, ready for the map on screen
// to take over.
#pragma once

#include <QString>

#include <future>
#include <memory>
#include <vector>

#include "map/model/data_map.h"
#include "map/render/text_measurer.h"
#include "map/view/map_index.h"

namespace urbis::shell {

struct TPreloadedMap {
    bool BlobFound = false;  // false: no map in the database, or it could not be read here
    TLoadReport Report;
    std::unique_ptr<TDataMap> Map;        // every object locked
    std::unique_ptr<TMpxMapIndex> Index;  // over Map, cells of the default size

    // Whether a map drawing its texts in these options' faces has their sizes.
    bool TextsMeasuredFor(const tMpxMapOptions& options) const;
};

class TMapPreload {
public:
    TMapPreload() = default;
    // Waits for the thread.
    ~TMapPreload();
    TMapPreload(const TMapPreload&) = delete;
    TMapPreload& operator=(const TMapPreload&) = delete;

    // Starts at once.
    void Start(const QString& dataFolder);
    // The faces texts are drawn in, measured here with Qt's fonts; the
    // thread measures the texts from them once the map is loaded. Without
    // them (once waited for) the texts are left unmeasured.
    void SetTextFaces(const tMpxMapOptions& options);
    void Wait();
    // Waits; an empty result when not started or already taken.
    TPreloadedMap Take();

private:
    void ReleaseLetters();

    std::future<TPreloadedMap> m_result;
    std::promise<std::vector<TFaceLetters>> m_letters;
    bool m_lettersSet = false;
};

}  // namespace urbis::shell
