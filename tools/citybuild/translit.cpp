#include "translit.h"

#include <QString>

#include "map/model/cp1251.h"

namespace urbis::citybuild {

namespace {

// Kazakh letters that the code page lacks, by their nearest Russian ones
// (small and capital).
QChar Kazakh(QChar c) {
    static const std::pair<char16_t, char16_t> kNearest[] = {
        {u'ә', u'а'}, {u'Ә', u'А'}, {u'қ', u'к'}, {u'Қ', u'К'}, {u'ө', u'о'}, {u'Ө', u'О'},
        {u'ү', u'у'}, {u'Ү', u'У'}, {u'ұ', u'у'}, {u'Ұ', u'У'}, {u'ғ', u'г'}, {u'Ғ', u'Г'},
        {u'ң', u'н'}, {u'Ң', u'Н'}, {u'һ', u'х'}, {u'Һ', u'Х'}, {u'і', u'и'}, {u'І', u'И'},
    };
    for (const auto& [from, to] : kNearest)
        if (c.unicode() == from) return QChar(to);
    return QChar();
}

bool Encodable(QChar c) {
    const std::string utf8 = QString(c).toStdString();
    return c == QLatin1Char('?') || cp1251::FromUtf8(utf8) != "?";
}

}  // namespace

std::string Transliterate(std::string_view utf8) {
    const QString in = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        if (const QChar k = Kazakh(c); !k.isNull()) {
            out += k;
        } else if (c.unicode() < 0x80 || Encodable(c)) {
            out += c;
        } else {
            // Latin letters with accents lose them; what still has no place is dropped.
            const QString bare = QString(c).normalized(QString::NormalizationForm_D);
            if (!bare.isEmpty() && bare[0] != c && Encodable(bare[0])) out += bare[0];
        }
    }
    return out.toStdString();
}

}  // namespace urbis::citybuild
