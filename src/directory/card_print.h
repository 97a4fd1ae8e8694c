// Printing firm cards: each open card with its firm's row, one after
// another as the rows of a grid, drawn by the same HTML text engine as the
// list, onto a printer or into a PDF file.
#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>

#include "directory/html_views.h"

namespace urbis::directory {

// What is printed for one firm: its row's text, then each card row's text after a line break.
QString CardPrintText(const QString& firmRow, const QStringList& cardRows);

// The whole printed document: one row per text, in order, never centred.
QString CardPrintHtml(const QStringList& texts, int textWidth);

// Prints the texts with the list's pictures; a PDF is written whole or not
// at all. False with *error set for the user.
bool PrintCardTexts(const QStringList& texts, const THtmlPictures& pictures, QPrinter& printer, QString* error);

}  // namespace urbis::directory
