#include "shell/map_preload.h"

#include "data/data_module.h"
#include "data/map_blob_stream.h"

namespace urbis::shell {

bool TPreloadedMap::TextsMeasuredFor(const tMpxMapOptions& options) const {
    return Map && Map->Options.FontSystem == options.FontSystem && Map->Options.FontSystem1 == options.FontSystem1;
}

TMapPreload::~TMapPreload() { Wait(); }

void TMapPreload::Start(const QString& dataFolder) {
    std::shared_future<std::vector<TFaceLetters>> letters = m_letters.get_future().share();
    m_result = std::async(std::launch::async, [database = data::MainDatabasePath(dataFolder), letters] {
        TPreloadedMap result;
        data::TMapBlobStream blob(database);
        if (blob.Size() == 0) return result;
        result.Map = std::make_unique<TDataMap>();
        result.Report = result.Map->LoadMapBlob(blob.Size(), [&blob] { return blob.Next(); });
        // A failed read is no verdict on the map: the caller reads it again.
        result.BlobFound = !blob.Failed();
        // The texts measured before the grid takes their bounds, from the
        // letters that came in while the map loaded (none when the owner
        // waited without giving them).
        const std::vector<TFaceLetters>& faces = letters.get();
        if (faces.empty()) {
            // The texts stay unmeasured, and the map's faces unlike any.
            result.Map->Options.FontSystem.clear();
            result.Map->Options.FontSystem1.clear();
        } else {
            result.Map->Options.FontSystem = faces.front().Face;
            result.Map->Options.FontSystem1 = faces.back().Face;
            TLetterTableMeasurer measurer(faces);
            result.Map->SetTextMeasurer(&measurer);
            result.Map->RemeasureTexts();
            result.Map->SetTextMeasurer(nullptr);
        }
        // The city's own map is never edited.
        result.Map->SetAllLocked(true);
        result.Index = std::make_unique<TMpxMapIndex>(*result.Map);
        result.Index->SetActive(true);
        return result;
    });
}

void TMapPreload::SetTextFaces(const tMpxMapOptions& options) {
    if (m_lettersSet || !m_result.valid()) return;
    std::vector<TFaceLetters> faces{MeasureFaceLetters(options.FontSystem)};
    faces.push_back(options.FontSystem1 == options.FontSystem ? faces.front() : MeasureFaceLetters(options.FontSystem1));
    m_letters.set_value(std::move(faces));
    m_lettersSet = true;
}

void TMapPreload::ReleaseLetters() {
    if (m_lettersSet) return;
    m_letters.set_value({});
    m_lettersSet = true;
}

void TMapPreload::Wait() {
    // Never left waiting for letters that are not coming.
    ReleaseLetters();
    if (m_result.valid()) m_result.wait();
}

TPreloadedMap TMapPreload::Take() {
    Wait();
    return m_result.valid() ? m_result.get() : TPreloadedMap{};
}

}  // namespace urbis::shell
