#include "directory/card_print.h"

#include <QCoreApplication>
#include <QPainter>

#include "map/interact/map_print.h"

namespace urbis::directory {

namespace {

// The width the cards are laid out at, in the list's pixels: a sheet's
// printable width at the screen's density.
constexpr int kCardTextWidth = 680;

}  // namespace

QString CardPrintText(const QString& firmRow, const QStringList& cardRows) {
    QString text = firmRow;
    for (const QString& row : cardRows) text += QStringLiteral("<BR>") + row;
    return text;
}

QString CardPrintHtml(const QStringList& texts, int textWidth) {
    // A grid without cells of its own: the cards one under another, a rule between two.
    QString html;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) html += QStringLiteral("<hr>");
        html += QStringLiteral("<p align=\"left\">") + PrepareHtml(texts[i], textWidth) + QStringLiteral("</p>");
    }
    return html;
}

bool PrintCardTexts(const QStringList& texts, const THtmlPictures& pictures, QPrinter& printer, QString* error) {
    if (texts.isEmpty()) {
        if (error) *error = QCoreApplication::translate("urbis::directory::CardPrint", "Нет карточек для печати.");
        return false;
    }
    return PrintSafely(
        printer,
        [&](QString* why) {
            THtmlDocument doc(pictures);
            doc.setUndoRedoEnabled(false);
            QFont font(QStringLiteral("Arial Cyr"));
            font.setPointSize(10);
            doc.setDefaultFont(font);
            doc.setTextWidth(kCardTextWidth);
            doc.setHtml(CardPrintHtml(texts, kCardTextWidth - 8));
            // The text engine opens the printer itself and says nothing of a
            // failure; for a file, a painter opened here first finds out (a
            // printer would get an empty job from it).
            if (printer.outputFormat() == QPrinter::PdfFormat) {
                QPainter probe;
                if (!probe.begin(&printer)) {
                    if (why) *why = QCoreApplication::translate("urbis::directory::CardPrint", "Не удалось начать печать.");
                    return false;
                }
                probe.end();
            }
            doc.print(&printer);
            return true;
        },
        error);
}

}  // namespace urbis::directory
