#include "shell/map_preload.h"

#include "data/data_module.h"
#include "data/map_blob_stream.h"
#include "map/render/text_measurer.h"

namespace urbis::shell {

std::future<TPreloadedMap> PreloadMap(const QString& dataFolder) {
    return std::async(std::launch::async, [database = data::MainDatabasePath(dataFolder)] {
        TPreloadedMap result;
        data::TMapBlobStream blob(database);
        if (blob.Size() == 0) return result;
        result.Map = std::make_unique<TDataMap>();
        TQtTextMeasurer measurer;
        result.Map->SetTextMeasurer(&measurer);
        result.Report = result.Map->LoadMapBlob(blob.Size(), [&blob] { return blob.Next(); });
        result.Map->SetTextMeasurer(nullptr);
        // A failed read is no verdict on the map: the caller reads it again.
        result.BlobFound = !blob.Failed();
        // The city's own map is never edited.
        result.Map->SetAllLocked(true);
        result.Index = std::make_unique<TMpxMapIndex>(*result.Map);
        result.Index->SetActive(true);
        return result;
    });
}

bool SameTextLayout(const tMpxMapOptions& options) {
    const tMpxMapOptions preload;
    return options.FontSystem == preload.FontSystem && options.FontSystem1 == preload.FontSystem1;
}

}  // namespace urbis::shell
