// Text measurement with Qt's fonts, for the bounds of map texts, and the
// font faces the maps name mapped onto the fonts a Linux desktop has.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "map/model/map_hooks.h"

namespace urbis {

// "Arial Cyr" and "Times New Roman Cyr" (and their plain names) resolve to
// the metric-compatible Liberation Sans and Liberation Serif.
void InstallFontSubstitutions();

// Every letter of a face measured with Qt's fonts (on the thread the fonts
// are used on): a text is measured from these alone.
struct TFaceLetters {
    std::string Face;
    std::array<double, 256> Advances{};
    double Height = 0;
};
TFaceLetters MeasureFaceLetters(std::string_view face);

// Measures from letter tables, so that a thread that loads a map needs no
// fonts. A face without a table measures as nothing.
class TLetterTableMeasurer : public TTextMeasurer {
public:
    explicit TLetterTableMeasurer(std::vector<TFaceLetters> faces = {}) : m_faces(std::move(faces)) {}
    TTextExtent Measure(std::string_view face, int32_t height, std::string_view cp1251Text) final;

protected:
    // The table for a face not among those held: none here.
    virtual const TFaceLetters* MissingFace(std::string_view) { return nullptr; }
    std::vector<TFaceLetters> m_faces;
};

// Measures with Qt's fonts, each face's letters measured at its first text:
// a map names one or two faces for thousands of texts.
class TQtTextMeasurer : public TLetterTableMeasurer {
protected:
    const TFaceLetters* MissingFace(std::string_view face) override {
        m_faces.push_back(MeasureFaceLetters(face));
        return &m_faces.back();
    }
};

}  // namespace urbis
