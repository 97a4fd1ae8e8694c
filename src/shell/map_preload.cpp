#include "shell/map_preload.h"

#include "data/data_module.h"
#include "data/map_blob_stream.h"

namespace urbis::shell {

TMapPreload::~TMapPreload() { Wait(); }

void TMapPreload::Start(const QString& dataFolder) {
    m_result = std::async(std::launch::async, [database = data::MainDatabasePath(dataFolder)] {
        TPreloadedMap result;
        data::TMapBlobStream blob(database);
        if (blob.Size() == 0) return result;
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

void TMapPreload::Wait() {
    if (m_result.valid()) m_result.wait();
}

TPreloadedMap TMapPreload::Take() {
    Wait();
    return m_result.valid() ? m_result.get() : TPreloadedMap{};
}

}  // namespace urbis::shell
