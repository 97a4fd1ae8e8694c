// The city map read and loaded on a thread of its own while the databases
// open: the blob streamed from a read-only connection of its own, the objects
// into a map of their own with their grid index, ready for the map on screen
// to take over. The texts are left for the taker to measure with its fonts.
#pragma once

#include <QString>

#include <future>
#include <memory>

#include "map/model/data_map.h"
#include "map/view/map_index.h"

namespace urbis::shell {

struct TPreloadedMap {
    bool BlobFound = false;  // false: no map in the database, or it could not be read here
    TLoadReport Report;
    std::unique_ptr<TDataMap> Map;        // every object locked; texts unmeasured
    std::unique_ptr<TMpxMapIndex> Index;  // over Map, cells of the default size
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
    void Wait();
    // Waits; an empty result when not started or already taken.
    TPreloadedMap Take();

private:
    std::future<TPreloadedMap> m_result;
};

}  // namespace urbis::shell
