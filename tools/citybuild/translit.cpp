#include "translit.h"

#include <QString>

#include "map/model/cp1251.h"

namespace urbis::citybuild {

namespace {

// Kazakh letters that the code page lacks, by their nearest Russian ones.
QChar Kazakh(QChar c) {
    switch (c.unicode()) {
    case 0x04D9: return QChar(0x0430);  // ә → а
    case 0x04D8: return QChar(0x0410);
    case 0x049B: return QChar(0x043A);  // қ → к
    case 0x049A: return QChar(0x041A);
    case 0x04E9: return QChar(0x043E);  // ө → о
    case 0x04E8: return QChar(0x041E);
    case 0x04AF: return QChar(0x0443);  // ү → у
    case 0x04AE: return QChar(0x0423);
    case 0x04B1: return QChar(0x0443);  // ұ → у
    case 0x04B0: return QChar(0x0423);
    case 0x0493: return QChar(0x0433);  // ғ → г
    case 0x0492: return QChar(0x0413);
    case 0x04A3: return QChar(0x043D);  // ң → н
    case 0x04A2: return QChar(0x041D);
    case 0x04BB: return QChar(0x0445);  // һ → х
    case 0x04BA: return QChar(0x0425);
    case 0x0456: return QChar(0x0438);  // і → и
    case 0x0406: return QChar(0x0418);
    default: return QChar();
    }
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
