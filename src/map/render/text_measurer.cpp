#include "map/render/text_measurer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include "map/model/cp1251.h"

namespace urbis {

void InstallFontSubstitutions() {
    QFont::insertSubstitution("Arial Cyr", "Liberation Sans");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman Cyr", "Liberation Serif");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
}

namespace {

// Glyphs scale linearly: measured at a size fonts handle well and scaled,
// huge or tiny stored sizes cost nothing and overflow nothing.
constexpr int kMeasureSize = 256;

QFontMetricsF FaceMetrics(std::string_view face) {
    QFont font(QString::fromUtf8(face.data(), static_cast<int>(face.size())));
    font.setPixelSize(kMeasureSize);
    return QFontMetricsF(font);
}

// A letter's own advance, as its glyph has it: shaping a one-letter text
// gives the same at many times the cost. Controls and the soft hyphen,
// which shaping treats as layout rather than glyphs, are shaped.
double LetterAdvance(const QFontMetricsF& metrics, char c) {
    const std::string letter = cp1251::ToUtf8(std::string_view(&c, 1));
    const QString text = QString::fromUtf8(letter.data(), static_cast<int>(letter.size()));
    const bool glyph = text.size() == 1 && text.front().isPrint() && text.front() != QChar(0xAD);
    return glyph ? metrics.horizontalAdvance(text.front()) : metrics.horizontalAdvance(text);
}

}  // namespace

const TQtTextMeasurer::TFaceLetters& TQtTextMeasurer::Letters(std::string_view face) {
    for (const TFaceLetters& known : m_faces)
        if (known.Face == face) return known;
    const QFontMetricsF metrics = FaceMetrics(face);
    TFaceLetters& letters = m_faces.emplace_back(TFaceLetters{std::string(face), {}, metrics.height()});
    for (int c = 0; c < 256; ++c) letters.Advances[static_cast<size_t>(c)] = LetterAdvance(metrics, static_cast<char>(c));
    return letters;
}

TTextExtent TQtTextMeasurer::Measure(std::string_view face, int32_t height, std::string_view cp1251Text) {
    if (height <= 0 || cp1251Text.empty()) return {};
    const TFaceLetters& letters = Letters(face);
    // A text is as wide as its letters' advances together, without kerning,
    // as Windows' text extents, which the maps were made with, measure it.
    double width = 0;
    for (const char c : cp1251Text) width += letters.Advances[static_cast<uint8_t>(c)];
    const double k = static_cast<double>(height) / kMeasureSize;
    return {width * k, letters.Height * k};
}

}  // namespace urbis
