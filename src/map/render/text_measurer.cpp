#include "map/render/text_measurer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>

#include "map/model/cp1251.h"

namespace urbis {

void InstallFontSubstitutions() {
    QFont::insertSubstitution("Arial Cyr", "Liberation Sans");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman Cyr", "Liberation Serif");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
}

TTextExtent TQtTextMeasurer::Measure(std::string_view face, int32_t height, std::string_view cp1251Text) {
    if (height <= 0 || cp1251Text.empty()) return {};
    // Glyphs scale linearly: measure at a size fonts handle well and scale,
    // so that huge or tiny stored sizes cost nothing and overflow nothing.
    constexpr int kMeasureSize = 256;
    if (!m_metrics || face != m_face) {
        QFont font(QString::fromUtf8(face.data(), static_cast<int>(face.size())));
        font.setPixelSize(kMeasureSize);
        m_metrics.emplace(font);
        m_face = face;
        m_advances.fill(-1);
    }
    // A text is as wide as its letters' advances together, without kerning,
    // as Windows' text extents, which the maps were made with, measure it.
    double width = 0;
    for (const char c : cp1251Text) {
        double& advance = m_advances[static_cast<uint8_t>(c)];
        if (advance < 0) {
            const std::string letter = cp1251::ToUtf8(std::string_view(&c, 1));
            advance = m_metrics->horizontalAdvance(QString::fromUtf8(letter.data(), static_cast<int>(letter.size())));
        }
        width += advance;
    }
    const double k = static_cast<double>(height) / kMeasureSize;
    return {width * k, m_metrics->height() * k};
}

}  // namespace urbis
