// The city map read and loaded on a thread of its own while the databases
// open: the blob streamed from a read-only connection of its own, the objects
// into a map of their own with their grid index, ready for the map on screen
// to take over.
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
    std::unique_ptr<TDataMap> Map;  // every object locked; texts not yet measured
    std::unique_ptr<TMpxMapIndex> Index;  // over Map, cells of the default size
};

// Starts at once; the future's destructor waits for the thread.
std::future<TPreloadedMap> PreloadMap(const QString& dataFolder);

}  // namespace urbis::shell
