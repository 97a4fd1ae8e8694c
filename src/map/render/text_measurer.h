// Text measurement with Qt's fonts, for the bounds of map texts, and the
// font faces the maps name mapped onto the fonts a Linux desktop has.
#pragma once

#include <QFontMetricsF>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "map/model/map_hooks.h"

namespace urbis {

// "Arial Cyr" and "Times New Roman Cyr" (and their plain names) resolve to
// the metric-compatible Liberation Sans and Liberation Serif.
void InstallFontSubstitutions();

class TQtTextMeasurer : public TTextMeasurer {
public:
    TTextExtent Measure(std::string_view face, int32_t height, std::string_view cp1251Text) override;

private:
    // The face measured last, with the advance of each letter shaped so far
    // (negative: not yet): a map names one or two faces for thousands of texts.
    std::string m_face;
    std::optional<QFontMetricsF> m_metrics;
    std::array<double, 256> m_advances{};
};

// Every letter of a face measured beforehand, as TQtTextMeasurer measures
// them: texts measured from it have the very same sizes.
struct TFaceLetters {
    std::string Face;
    std::array<double, 256> Advances{};
    double Height = 0;
};
// Uses Qt's fonts: on the thread the fonts are used on.
TFaceLetters MeasureFaceLetters(std::string_view face);

// Measures from letter tables alone, so that a thread that loads a map
// needs no fonts. A face without a table measures as nothing.
class TLetterTableMeasurer : public TTextMeasurer {
public:
    explicit TLetterTableMeasurer(std::vector<TFaceLetters> faces) : m_faces(std::move(faces)) {}
    TTextExtent Measure(std::string_view face, int32_t height, std::string_view cp1251Text) override;

private:
    std::vector<TFaceLetters> m_faces;
};

}  // namespace urbis
