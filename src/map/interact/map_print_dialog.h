// The print dialog ("Печать"): what part of the map, at what scale, with
// which decorations and margins, onto which printer or PDF file; a sheet
// preview follows the settings while it is open. PrintMap runs it for the
// map control and prints what it was asked to.
#pragma once

#include <QCoreApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

#include "map/interact/map_print.h"

namespace urbis {

class TMapWidget;

// The sheet preview ("Макет листа"): a fixed drawing of a sheet in the
// settings' paper, frame, grid and label colours.
class TPrintSheetPreview : public QWidget {
    Q_OBJECT
public:
    explicit TPrintSheetPreview(const tMpxMapPrinterSettings& settings, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {150, 190}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const tMpxMapPrinterSettings& m_settings;
};

// Where a print goes: the first choice of the dialog's list is a PDF file.
inline QString PrintToPdfText() { return QCoreApplication::translate("urbis::TMpxMapPrint", "Печать в PDF"); }

class TMpxMapPrint : public QDialog {
    Q_OBJECT
public:
    // The dialog's results: "Печатать", "Печать макета", "Отменить".
    enum TResult { Cancelled = 0, PrintSheets = 1, PrintLayoutSheet = 2 };

    // Edits `settings` in place (kept after "Отменить" too).
    TMpxMapPrint(tMpxMapPrinterSettings& settings, const QString& title, QWidget* parent = nullptr);

    QString Title() const { return m_title->text(); }
    // The printer the user chose; a PDF printer carries its file name.
    QPrinter& Printer() { return *m_printer; }
    // The chosen destination is a PDF file.
    bool ToPdf() const { return m_destination->currentIndex() == 0; }

    // Controls -> settings, and the preview again.
    void WriteSettings();
    // Settings -> controls.
    void ReadSettings();

    // Asks for the PDF file's name; unset: a file dialog. Empty: cancelled.
    std::function<QString()> OnAskPdfName;

private:
    void Finish(int result);
    void UpdateVisibility();
    void ShowFonts();
    void ShowColours();
    void PastePicture();
    void LoadPicture();

    tMpxMapPrinterSettings& m_s;
    std::unique_ptr<QPrinter> m_printer;
    QTimer m_timer;
    TPrintSheetPreview* m_preview = nullptr;
    QButtonGroup* m_region = nullptr;  // OblastGroup
    QButtonGroup* m_scale = nullptr;   // MashtabGroup
    QSpinBox* m_customScale = nullptr;  // MashtabPrint
    QWidget* m_sheetBox = nullptr;
    QSpinBox* m_pageX = nullptr;
    QSpinBox* m_pageY = nullptr;
    QLineEdit* m_title = nullptr;  // Edit1
    QCheckBox *m_showTitle = nullptr, *m_border = nullptr, *m_mashtab = nullptr, *m_scaleBar = nullptr,
              *m_grid = nullptr, *m_numbers = nullptr, *m_contour = nullptr;
    QSpinBox *m_left = nullptr, *m_right = nullptr, *m_top = nullptr, *m_bottom = nullptr;
    QLabel* m_titleFontLabel = nullptr;
    QLabel* m_mashtabFontLabel = nullptr;
    QPushButton* m_borderColour = nullptr;
    QDoubleSpinBox* m_borderWidth = nullptr;
    QPushButton* m_paperColour = nullptr;
    QComboBox* m_orientation = nullptr;  // tMpxMapPrinterSettings::Orientation
    QLabel* m_texture = nullptr;
    QComboBox* m_destination = nullptr;
    QPushButton* m_printLayout = nullptr;
};

// Prints the map through the dialog (nothing when ShowDialogPrint is off).
// `configure` may stand in for the user (tests): it runs before the dialog
// would show and returns the result to act on, or -1 to show the dialog.
// A failure is told through `tell`, or a message box when unset; false then.
bool PrintMap(TMapWidget& karta, QWidget* parent, const std::function<int(TMpxMapPrint&)>& configure = {},
              const std::function<void(const QString&)>& tell = {});

// Asks where a print goes: "Печать в PDF" (then the file's name) or one of
// the system's printers, with its own setup dialog. False when cancelled.
bool ChoosePrintDestination(QPrinter& printer, QWidget* parent, const QString& title, const QString& suggestedName);

// The printer behind a PDF choice: vector output, texts as text, the whole
// paper as the page (the margins are the settings' own).
void SetUpPdfPrinter(QPrinter& printer, const QString& file, const QPageSize& paper);

}  // namespace urbis
