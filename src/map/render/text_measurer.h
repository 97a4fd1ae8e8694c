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

// Measures with Qt's fonts, on the thread the fonts are used on. Each face's
// letters are measured once, at its first text: a map names one or two faces
// for thousands of texts, and a text is as wide as its letters together.
class TQtTextMeasurer : public TTextMeasurer {
public:
    TTextExtent Measure(std::string_view face, int32_t height, std::string_view cp1251Text) final;

private:
    struct TFaceLetters {
        std::string Face;
        std::array<double, 256> Advances{};
        double Height = 0;
    };
    const TFaceLetters& Letters(std::string_view face);

    std::vector<TFaceLetters> m_faces;
};

}  // namespace urbis
