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
    }
    const std::string utf8 = cp1251::ToUtf8(cp1251Text);
    const double k = static_cast<double>(height) / kMeasureSize;
    return {m_metrics->horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()))) * k,
            m_metrics->height() * k};
}

}  // namespace urbis
