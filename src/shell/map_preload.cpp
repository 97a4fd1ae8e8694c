#include "shell/map_preload.h"

#include "data/data_module.h"
#include "data/map_blob_stream.h"

namespace urbis::shell {

std::future<TPreloadedMap> PreloadMap(const QString& dataFolder) {
    return std::async(std::launch::async, [database = data::MainDatabasePath(dataFolder)] {
        TPreloadedMap result;
        data::TMapBlobStream blob(database);
        if (blob.Size() == 0) return result;
        // Texts are measured by the map that adopts them: its thread has the
        // fonts at hand, and it draws them in its own fonts.
        result.Map = std::make_unique<TDataMap>();
        result.Report = result.Map->LoadMapBlob(blob.Size(), [&blob] { return blob.Next(); });
        // A failed read is no verdict on the map: the caller reads it again.
        result.BlobFound = !blob.Failed();
        // The city's own map is never edited.
        result.Map->SetAllLocked(true);
        result.Index = std::make_unique<TMpxMapIndex>(*result.Map);
        result.Index->SetActive(true);
        return result;
    });
}

}  // namespace urbis::shell
