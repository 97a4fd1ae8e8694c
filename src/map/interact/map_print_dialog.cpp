/*
 * Shows the print dialog with its small sheet preview, gathers the settings and the destination,
 * and starts the print of a map. PrintMap opens the dialog on the widget's PrinterSettings; Finish
 * then points the QPrinter at a PDF file or a real printer, and a copy of the settings goes to
 * TMapPrinter. ReadSettings fills the controls and WriteSettings takes them back, on a timer and
 * once more before printing, while the font, colour and texture buttons change the settings at
 * once. ChoosePrintDestination asks for the destination alone. In both dialogs the PDF entry must
 * stay first in the list, since index 0 selects it.
 */
#include "map/interact/map_print_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "map/interact/map_widget.h"
#include "map/model/cp1251.h"

namespace urbis {

// ---- the sheet preview ------------------------------------------------------------------------

TPrintSheetPreview::TPrintSheetPreview(const tMpxMapPrinterSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("SheetPreview"));
    // paintEvent draws at absolute pixel positions, so the widget must not be stretched. With its
    // shadow the sheet reaches 145 pixels across and 189 down; a smaller size hint would cut it
    // off.
    setFixedSize(sizeHint());
}

// Repaints everything from the settings each time, so a caller that changed them only has to call
// update(). The sheet and its insets are fixed pixels; the settings decide the colours, the
// texture and which decorations appear.
void TPrintSheetPreview::paintEvent(QPaintEvent*) {
    const tMpxMapPrinterSettings& s = m_settings;
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // An A4 sheet in portrait with its margins, drawn small.
    const QRect sheet(8, 4, 134, 182);
    // The grey shadow goes first: the sheet painted over it leaves only a 3-pixel strip visible on
    // the right and at the bottom.
    p.fillRect(sheet.translated(3, 3), QColor(0x80, 0x80, 0x80));
    p.fillRect(sheet, s.PaperColor);
    // An image brush tiles the picture. It is laid over the paper colour, which still shows
    // through transparent pixels.
    if (!s.PaperTexture().isNull()) p.fillRect(sheet, QBrush(s.PaperTexture()));
    // The area runs from 22 to 133 across and from 20 to 163 down, 112 by 144 pixels.
    const QRect area = sheet.adjusted(14, 16, -8, -22);
    p.setPen(QPen(s.Border ? s.BorderColor : QColor(Qt::white), 1));
    p.drawRect(area);
    if (s.Grid) {
        p.setPen(QPen(s.GridColor, 1, Qt::DotLine));
        // Integer steps of 112 / 3 = 37 put lines at 59 and 96; the next, 133, equals right() and
        // is left out, so three columns result and no line falls on the frame.
        for (int x = area.left() + area.width() / 3; x < area.right(); x += area.width() / 3)
            p.drawLine(x, area.top(), x, area.bottom());
        // Likewise 144 / 4 = 36 gives lines at 56, 92 and 128; 164 is past the bottom, which
        // leaves four rows.
        for (int y = area.top() + area.height() / 4; y < area.bottom(); y += area.height() / 4)
            p.drawLine(area.left(), y, area.right(), y);
    }
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    // The frame and the grid left their own pens behind; the texts and the hollow scale bar blocks
    // below rely on black.
    p.setPen(Qt::black);
    if (s.Title) p.drawText(QPoint(area.left(), area.top() - 4), tr("Заголовок"));
    if (s.ScaleBar)
        for (int e = 0; e < 4; ++e) {
            // Four 10-pixel blocks end near the area's right edge, starting at 93, 103, 113 and
            // 123. Even ones are filled and odd ones outlined, as on a map's scale bar.
            const QRect block(area.right() - 40 + e * 10, area.bottom() + 3, 10, 3);
            if (e % 2)
                p.drawRect(block);
            else
                p.fillRect(block, Qt::black);
        }
    // A placeholder figure: the preview knows the settings but neither the map nor the view that a
    // real scale depends on.
    if (s.Mashtab) p.drawText(QPoint(sheet.center().x() - 12, sheet.bottom() - 4), QStringLiteral("1:XXXX"));
}

// ---- the dialog -------------------------------------------------------------------------------

namespace {

// Declared ahead because Finish calls it before its definition further down; both unnamed
// namespaces are the same one within this source.
QString AskPdfName(QWidget* parent, const QString& suggestedName);

// Gives for example "Arial Cyr  [13]". A font sized in pixels would show -1, because pointSize()
// has no point size to return then.
QString FontText(const TPrintFont& f) {
    return QStringLiteral("%1  [%2]").arg(f.Font.family()).arg(f.Font.pointSize());
}

// The tooltip carries the colour as #RRGGBB, without its alpha.
void ShowColour(QPushButton* button, const QColor& colour) {
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    button->setToolTip(colour.name());
}

// The box has no parent yet; the layout it is added to hands it to the widget that layout manages,
// which then deletes it. The name must be Latin-1 and serves for finding the box, not for display.
QSpinBox* Spin(int min, int max, const char* name) {
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

// Builds the controls first, then connects them, then loads the settings and starts the timer. The
// settings must outlive the dialog, and PrintMap reads them again after it closes.
TMpxMapPrint::TMpxMapPrint(tMpxMapPrinterSettings& settings, const QString& title, QWidget* parent)
    : QDialog(parent), m_s(settings), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("TMpxMapPrint"));
    setWindowTitle(tr("Печать"));
    auto* row = new QHBoxLayout(this);
    auto* tabs = new QTabWidget;
    row->addWidget(tabs, 1);

    // ---- what and how much ----
    auto* main = new QWidget;
    auto* mainGrid = new QGridLayout(main);
    auto* oblast = new QGroupBox(tr("Область печати"));
    oblast->setObjectName(QStringLiteral("OblastGroup"));
    auto* oblastColumn = new QVBoxLayout(oblast);
    m_region = new QButtonGroup(this);
    // The button ids are the values of TPrintRegion: ReadSettings finds the button by that value
    // and WriteSettings turns the checked id back into it. The texts are only marked for
    // translation here; tr() looks them up when the dialog is built.
    for (const auto& [id, text] : {std::pair{0, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Текущий экран просмотра")}, std::pair{1, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Всю карту")}}) {
        auto* b = new QRadioButton(tr(text));
        m_region->addButton(b, id);
        oblastColumn->addWidget(b);
    }
    mainGrid->addWidget(oblast, 0, 0);
    auto* mashtab = new QGroupBox(tr("Масштаб печати"));
    mashtab->setObjectName(QStringLiteral("MashtabGroup"));
    auto* mashtabGrid = new QGridLayout(mashtab);
    m_scale = new QButtonGroup(this);
    int line = 0;
    // These ids are the values of tScalePrint, so a new scale choice needs the same number in both
    // places, and a wider clamp in WriteSettings.
    for (const auto& [id, text] : {std::pair{0, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "В масштабе карты")}, std::pair{1, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Как на экране")}, std::pair{2, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "По выбору")}}) {
        auto* b = new QRadioButton(tr(text));
        m_scale->addButton(b, id);
        mashtabGrid->addWidget(b, line++, 0);
    }
    // The minimum of 0 keeps the box within what SetCustomMashtab accepts; it ignores negative
    // values.
    m_customScale = Spin(0, 100000000, "MashtabPrint");
    m_customScale->setPrefix(QStringLiteral("1:"));
    // Row 2 is the row of the third radio button, so the box stands beside the choice it belongs
    // to.
    mashtabGrid->addWidget(m_customScale, 2, 1);
    mainGrid->addWidget(mashtab, 1, 0);
    // The sheet number controls sit in a widget of their own so that UpdateVisibility can hide
    // them together.
    m_sheetBox = new QWidget;
    auto* sheetGrid = new QGridLayout(m_sheetBox);
    sheetGrid->setContentsMargins(0, 0, 0, 0);
    sheetGrid->addWidget(new QLabel(tr("Номер печатаемого листа\n(только для режима печати всей карты)")), 0, 0,
                         1, 5);
    // Zero means no sheet is picked; only when both numbers are non-zero does the print shrink to
    // a single sheet.
    m_pageX = Spin(0, kMaxPrintSheets, "PageX");
    m_pageY = Spin(0, kMaxPrintSheets, "PageY");
    auto* clear = new QPushButton(tr("очистить"));
    sheetGrid->addWidget(new QLabel(QStringLiteral("X:")), 1, 0);
    sheetGrid->addWidget(m_pageX, 1, 1);
    sheetGrid->addWidget(new QLabel(QStringLiteral("Y:")), 1, 2);
    sheetGrid->addWidget(m_pageY, 1, 3);
    sheetGrid->addWidget(clear, 1, 4);
    mainGrid->addWidget(m_sheetBox, 2, 0);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Заголовок для распечатки")));
    m_title = new QLineEdit(title);
    m_title->setObjectName(QStringLiteral("Edit1"));
    right->addWidget(m_title);
    auto* what = new QGroupBox(tr("Что печатать"));
    auto* whatColumn = new QVBoxLayout(what);
    whatColumn->setSpacing(1);
    // Each pair holds the address of a member pointer, so the loop both creates the check box and
    // stores it in the member. ReadSettings needs all seven to exist.
    for (auto [box, text] : {std::pair{&m_showTitle, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Заголовок карты-схемы")}, std::pair{&m_border, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Рамка листа")},
                             std::pair{&m_mashtab, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Масштаб")}, std::pair{&m_scaleBar, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Масштабная линейка")},
                             std::pair{&m_grid, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Сетка")}, std::pair{&m_numbers, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Номера домов")},
                             std::pair{&m_contour, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Печатать только контуры")}}) {
        *box = new QCheckBox(tr(text));
        whatColumn->addWidget(*box);
    }
    right->addWidget(what);
    right->addStretch();
    mainGrid->addLayout(right, 0, 1, 3, 1);
    tabs->addTab(main, tr("Печать"));

    // ---- the page ----
    auto* page = new QWidget;
    auto* pageGrid = new QGridLayout(page);
    auto* margins = new QGroupBox(tr("Поля листа (мм)"));
    auto* marginGrid = new QGridLayout(margins);
    m_left = Spin(0, 200, "LeftMargin");
    m_right = Spin(0, 200, "RightMargin");
    m_top = Spin(0, 200, "TopMargin");
    m_bottom = Spin(0, 200, "BottomMargin");
    line = 0;
    // Unlike the check boxes, these spin boxes already exist, so the pairs carry the pointers
    // themselves.
    for (auto [box, text] : {std::pair{m_left, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Левое")}, std::pair{m_right, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Правое")}, std::pair{m_top, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Верхнее")},
                             std::pair{m_bottom, QT_TRANSLATE_NOOP("urbis::TMpxMapPrint", "Нижнее")}}) {
        marginGrid->addWidget(new QLabel(tr(text)), line, 0);
        marginGrid->addWidget(box, line++, 1);
    }
    pageGrid->addWidget(margins, 0, 0, 2, 1);
    auto* fonts = new QGroupBox(tr("Шрифты"));
    auto* fontGrid = new QGridLayout(fonts);
    m_titleFontLabel = new QLabel;
    m_mashtabFontLabel = new QLabel;
    auto* titleFont = new QPushButton(tr("Заголовок"));
    auto* mashtabFont = new QPushButton(tr("Значение масштаба"));
    fontGrid->addWidget(m_titleFontLabel, 0, 0);
    fontGrid->addWidget(titleFont, 0, 1);
    fontGrid->addWidget(m_mashtabFontLabel, 1, 0);
    fontGrid->addWidget(mashtabFont, 1, 1);
    pageGrid->addWidget(fonts, 0, 1);
    auto* frame = new QGroupBox(tr("Рамка листа"));
    auto* frameGrid = new QGridLayout(frame);
    m_borderColour = new QPushButton(tr("Цвет рамки"));
    m_borderWidth = new QDoubleSpinBox;
    m_borderWidth->setObjectName(QStringLiteral("BorderWidth"));
    m_borderWidth->setRange(0, 10);
    // The box rounds to two decimals, and the timer writes the rounded value back: a stored width
    // of 0.254 becomes 0.25 once the dialog has been open for a moment.
    m_borderWidth->setDecimals(2);
    m_borderWidth->setSingleStep(0.1);
    frameGrid->addWidget(m_borderColour, 0, 0);
    frameGrid->addWidget(new QLabel(tr("Толщина (мм)")), 0, 1);
    frameGrid->addWidget(m_borderWidth, 0, 2);
    pageGrid->addWidget(frame, 1, 1);
    auto* paper = new QGroupBox(tr("Бумага"));
    auto* paperGrid = new QGridLayout(paper);
    m_paperColour = new QPushButton(tr("Цвет бумаги"));
    paperGrid->addWidget(m_paperColour, 0, 0);
    paperGrid->addWidget(new QLabel(tr("Текстура листа")), 0, 1);
    m_texture = new QLabel;
    m_texture->setFixedSize(40, 40);
    m_texture->setFrameShape(QFrame::Box);
    paperGrid->addWidget(m_texture, 0, 2, 2, 1);
    auto* fromFile = new QPushButton(tr("Файл"));
    auto* fromClipboard = new QPushButton(tr("Буфер обмена"));
    auto* clearTexture = new QPushButton(tr("Очистить"));
    auto* textureButtons = new QHBoxLayout;
    for (QPushButton* b : {fromFile, fromClipboard, clearTexture}) textureButtons->addWidget(b);
    paperGrid->addLayout(textureButtons, 1, 0, 1, 2);
    paperGrid->addWidget(new QLabel(tr("Положение листа")), 2, 0);
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("Orientation"));
    // In the order of TSheetOrientation.
    m_orientation->addItems({tr("по печатаемому виду"), tr("книжное"), tr("альбомное")});
    paperGrid->addWidget(m_orientation, 2, 1, 1, 2);
    pageGrid->addWidget(paper, 2, 0, 1, 2);
    tabs->addTab(page, tr("Параметры страницы"));

    // ---- preview, destination, buttons ----
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(tr("Макет листа")));
    m_preview = new TPrintSheetPreview(m_s);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    m_destination = new QComboBox;
    m_destination->setObjectName(QStringLiteral("Destination"));
    // The PDF entry has to be added before the printers: the handlers select it by index 0, and it
    // is what remains chosen when there is no default printer.
    m_destination->addItem(PrintToPdfText());
    for (const QString& name : QPrinterInfo::availablePrinterNames()) m_destination->addItem(name);
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // In a list that can't be edited, a name that is not among the entries leaves the selection
    // unchanged.
    if (!preferred.isEmpty()) m_destination->setCurrentText(preferred);
    column->addWidget(m_destination);
    auto* setup = new QPushButton(tr("Настройка принтера"));
    auto* print = new QPushButton(tr("Печатать"));
    print->setObjectName(QStringLiteral("PrintButton"));
    print->setDefault(true);
    m_printLayout = new QPushButton(tr("Печать макета"));
    m_printLayout->setObjectName(QStringLiteral("PrintLayoutButton"));
    auto* cancel = new QPushButton(tr("Отменить"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* b : {setup, print, m_printLayout, cancel}) column->addWidget(b);
    column->addStretch();
    row->addLayout(column);

    // Back to zero in both boxes, which means all sheets.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_pageX->setValue(0);
        m_pageY->setValue(0);
    });
    // idClicked comes from a click, not from setChecked(), which is why ReadSettings calls
    // UpdateVisibility itself.
    connect(m_region, &QButtonGroup::idClicked, this, [this] { UpdateVisibility(); });
    connect(m_scale, &QButtonGroup::idClicked, this, [this] { UpdateVisibility(); });
    // Writes straight into the settings, since no control holds the font for WriteSettings to
    // collect. Only the face and size are replaced; the TPrintFont's colour stays. The lambda is
    // captured by copy below because this local is gone once the constructor returns.
    auto pickFont = [this](TPrintFont& target) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, target.Font, this);
        if (!ok) return;
        target.Font = chosen;
        ShowFonts();
    };
    connect(titleFont, &QPushButton::clicked, this, [this, pickFont] { pickFont(m_s.TitleFont); });
    connect(mashtabFont, &QPushButton::clicked, this, [this, pickFont] { pickFont(m_s.MashtabFont); });
    auto pickColour = [this](QColor& target) {
        const QColor chosen = QColorDialog::getColor(target, this);
        // An invalid colour is how the colour dialog reports that it was cancelled.
        if (!chosen.isValid()) return;
        target = chosen;
        ShowColours();
    };
    connect(m_borderColour, &QPushButton::clicked, this, [this, pickColour] { pickColour(m_s.BorderColor); });
    connect(m_paperColour, &QPushButton::clicked, this, [this, pickColour] { pickColour(m_s.PaperColor); });
    connect(fromFile, &QPushButton::clicked, this, [this] { LoadPicture(); });
    connect(fromClipboard, &QPushButton::clicked, this, [this] { PastePicture(); });
    connect(clearTexture, &QPushButton::clicked, this, [this] {
        // A null image stands for no texture; the preview and ShowColours both test for it.
        m_s.SetPaperTexture(QImage());
        ShowColours();
    });
    // The system dialog can change the printer or switch to PDF, so after it is accepted the list
    // is brought into line with the printer. Otherwise Finish, which goes by the list, would undo
    // the user's choice.
    connect(setup, &QPushButton::clicked, this, [this] {
        if (!ToPdf()) m_printer->setPrinterName(m_destination->currentText());
        QPrintDialog dialog(m_printer.get(), this);
        dialog.setWindowTitle(tr("Настройка принтера"));
        if (dialog.exec() != QDialog::Accepted) return;
        if (m_printer->outputFormat() == QPrinter::PdfFormat)
            m_destination->setCurrentIndex(0);
        else
            m_destination->setCurrentText(m_printer->printerName());
    });
    connect(print, &QPushButton::clicked, this, [this] { Finish(PrintSheets); });
    connect(m_printLayout, &QPushButton::clicked, this, [this] { Finish(PrintLayoutSheet); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Must come after all controls and the preview exist, and before the first tick of the timer,
    // which would otherwise write the controls' initial values over the settings.
    ReadSettings();
    // While open, the controls are written back twice a second: what was
    // changed stays changed, whichever way the dialog closes.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] { WriteSettings(); });
    m_timer.start();
    // Takes the larger of the two in each direction: a hint of 580 by 400 gives 608 by 400.
    setFixedSize(sizeHint().expandedTo(QSize(608, 335)));
    if (QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Values outside a box's range are clamped on the way in, and WriteSettings then stores the
// clamped ones: a margin of 250 becomes 200. PrintRegion and MashtabPrint must hold values of
// their enums, as button() returns null for an unknown id.
void TMpxMapPrint::ReadSettings() {
    m_region->button(m_s.PrintRegion)->setChecked(true);
    m_scale->button(m_s.MashtabPrint)->setChecked(true);
    m_customScale->setValue(m_s.CustomMashtab());
    m_pageX->setValue(m_s.PageX);
    m_pageY->setValue(m_s.PageY);
    m_showTitle->setChecked(m_s.Title);
    m_border->setChecked(m_s.Border);
    m_mashtab->setChecked(m_s.Mashtab);
    m_scaleBar->setChecked(m_s.ScaleBar);
    m_grid->setChecked(m_s.Grid);
    m_numbers->setChecked(m_s.NumberDom);
    m_contour->setChecked(m_s.ConturOnly);
    m_left->setValue(m_s.LeftMargin);
    m_right->setValue(m_s.RightMargin);
    m_top->setValue(m_s.TopMargin);
    m_bottom->setValue(m_s.BottomMargin);
    m_borderWidth->setValue(m_s.BorderWidth);
    m_orientation->setCurrentIndex(m_s.Orientation);
    ShowFonts();
    ShowColours();
    UpdateVisibility();
}

// Runs on each tick and from Finish. Fonts, colours and the texture are absent because their
// buttons have already stored them. A new control needs a line both here and in ReadSettings, or
// its change is lost.
void TMpxMapPrint::WriteSettings() {
    m_s.PrintRegion = m_region->checkedId() == 1 ? AllMap : CurrentEkran;
    // checkedId() is -1 when nothing is checked; the clamp turns that into 0, S_x1, so the cast
    // can't produce a value outside the enum.
    m_s.MashtabPrint = static_cast<tScalePrint>(std::clamp(m_scale->checkedId(), 0, 2));
    m_s.SetCustomMashtab(m_customScale->value());
    m_s.PageX = m_pageX->value();
    m_s.PageY = m_pageY->value();
    m_s.Title = m_showTitle->isChecked();
    m_s.Border = m_border->isChecked();
    m_s.Mashtab = m_mashtab->isChecked();
    m_s.ScaleBar = m_scaleBar->isChecked();
    m_s.Grid = m_grid->isChecked();
    m_s.NumberDom = m_numbers->isChecked();
    m_s.ConturOnly = m_contour->isChecked();
    m_s.LeftMargin = m_left->value();
    m_s.RightMargin = m_right->value();
    m_s.TopMargin = m_top->value();
    m_s.BottomMargin = m_bottom->value();
    m_s.BorderWidth = static_cast<float>(m_borderWidth->value());
    m_s.Orientation = static_cast<TSheetOrientation>(std::clamp(m_orientation->currentIndex(), 0, 2));
    // This is how a ticked box reaches the preview, at most about half a second after the click.
    m_preview->update();
}

// Sheet numbers and the layout sheet have a meaning only for the whole map. Hidden boxes keep
// their values and WriteSettings still stores them, so switching back and forth loses nothing.
void TMpxMapPrint::UpdateVisibility() {
    const bool all = m_region->checkedId() == 1;
    m_sheetBox->setVisible(all);
    m_printLayout->setEnabled(all);
    m_customScale->setVisible(m_scale->checkedId() == 2);
}

void TMpxMapPrint::ShowFonts() {
    m_titleFontLabel->setText(FontText(m_s.TitleFont));
    m_mashtabFontLabel->setText(FontText(m_s.MashtabFont));
}

void TMpxMapPrint::ShowColours() {
    ShowColour(m_borderColour, m_s.BorderColor);
    ShowColour(m_paperColour, m_s.PaperColor);
    // An empty pixmap clears the label. Otherwise the picture is fitted into the 40 by 40 label
    // with its proportions kept: 200 by 100 becomes 40 by 20.
    m_texture->setPixmap(m_s.PaperTexture().isNull()
                             ? QPixmap()
                             : QPixmap::fromImage(m_s.PaperTexture().scaled(m_texture->size(), Qt::KeepAspectRatio)));
    m_preview->update();
}

void TMpxMapPrint::LoadPicture() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Загрузка текстур из файла"), QString(),
                                                      tr("Файлы bitmap (*.bmp)"));
    // An empty name means the user cancelled. Here, as with an unreadable file, the previous
    // texture stays.
    if (file.isEmpty()) return;
    QImage picture(file);
    if (picture.isNull()) {
        QMessageBox::information(this, tr("Печать"),
                                 tr("Файл «%1» не читается как картинка.").arg(file));
        return;
    }
    m_s.SetPaperTexture(picture);
    ShowColours();
}

void TMpxMapPrint::PastePicture() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // An empty clipboard is passed over in silence; one that holds something other than a picture
    // gets the message below. The clipboard keeps ownership of the data.
    if (!data || data->formats().isEmpty()) return;
    const QImage picture = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (picture.isNull()) {
        QMessageBox::information(this, tr("Печать"), tr("В буфере обмена нет картинки BITMAP !"));
        return;
    }
    m_s.SetPaperTexture(picture);
    ShowColours();
}

// Gets the printer ready and closes the dialog with `result`, the value exec() returns to
// PrintMap. The printing itself starts only after that.
void TMpxMapPrint::Finish(int result) {
    // Collects what was changed since the last tick; PrintMap reads the settings as soon as the
    // dialog is closed.
    WriteSettings();
    if (ToPdf()) {
        QString file;
        // A set OnAskPdfName supplies the file name in place of the file dialog; an empty answer
        // counts as cancelled either way.
        file = OnAskPdfName ? OnAskPdfName() : AskPdfName(this, tr("карта.pdf"));
        if (file.isEmpty()) return;  // the dialog stays open
        // Passing the printer's current page size keeps the paper chosen in the printer setup.
        SetUpPdfPrinter(*m_printer, file, m_printer->pageLayout().pageSize());
    } else {
        // The setup dialog may have left the printer in PDF format before the user picked a real
        // printer in the list, so the format is set back explicitly.
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(m_destination->currentText());
    }
    done(result);
}

// ---- where a print goes ----

namespace {

QString AskPdfName(QWidget* parent, const QString& suggestedName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = QFileDialog::getSaveFileName(parent, PrintToPdfText(), QDir(folder).filePath(suggestedName),
                                                QCoreApplication::translate("urbis::TMpxMapPrint", "Документы PDF (*.pdf)"));
    // "plan" becomes "plan.pdf" and "plan.v2" becomes "plan.v2.pdf", while "plan.PDF" is left
    // alone. An empty name, a cancelled dialog, must stay empty because callers test for that.
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    return file;
}

}  // namespace

// True means `printer` is ready to print on. False means the user backed out, here or at the file
// name; the printer may still keep what the setup dialog changed.
bool ChoosePrintDestination(QPrinter& printer, QWidget* parent, const QString& title, const QString& suggestedName) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(QCoreApplication::translate("urbis::TMpxMapPrint", "Куда печатать:")));
    auto* destination = new QComboBox;
    destination->addItem(PrintToPdfText());
    for (const QString& name : QPrinterInfo::availablePrinterNames()) destination->addItem(name);
    if (const QString preferred = QPrinterInfo::defaultPrinterName(); !preferred.isEmpty())
        destination->setCurrentText(preferred);
    column->addWidget(destination);
    auto* buttons = new QHBoxLayout;
    auto* setup = new QPushButton(QCoreApplication::translate("urbis::TMpxMapPrint", "Настройка принтера"));
    auto* print = new QPushButton(QCoreApplication::translate("urbis::TMpxMapPrint", "Печатать"));
    auto* cancel = new QPushButton(QCoreApplication::translate("urbis::TMpxMapPrint", "Отменить"));
    print->setDefault(true);
    for (QPushButton* b : {setup, print, cancel}) buttons->addWidget(b);
    column->addLayout(buttons);
    // Capturing the locals by reference works because exec() below runs inside this function, so
    // they are alive whenever the button is clicked.
    QObject::connect(setup, &QPushButton::clicked, &dialog, [&] {
        if (destination->currentIndex() != 0) printer.setPrinterName(destination->currentText());
        QPrintDialog setupDialog(&printer, &dialog);
        if (setupDialog.exec() != QDialog::Accepted) return;
        if (printer.outputFormat() == QPrinter::PdfFormat)
            destination->setCurrentIndex(0);
        else
            destination->setCurrentText(printer.printerName());
    });
    QObject::connect(print, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (destination->currentIndex() == 0) {
        // The choice dialog is already closed here, so the file dialog belongs to `parent`. Unlike
        // in Finish, cancelling it ends the whole choice.
        const QString file = AskPdfName(parent, suggestedName);
        if (file.isEmpty()) return false;
        SetUpPdfPrinter(printer, file, printer.pageLayout().pageSize());
        return true;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(destination->currentText());
    return true;
}

// ---- printing the map -------------------------------------------------------------------------

void SetUpPdfPrinter(QPrinter& printer, const QString& file, const QPageSize& paper) {
    // The format comes first, so that the calls after it act on the PDF output.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // A printer without a usable page size falls back to A4.
    printer.setPageSize(paper.isValid() ? paper : QPageSize(QPageSize::A4));
    // With no printer margins the printable page is the whole sheet, and the margins from the
    // map's settings are not added to a second set.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(false);
    // untranslated: the document's creator, not a text shown
    printer.setCreator(QStringLiteral("Урбис"));
}

// Returns false only when the print itself failed, after the error was passed to `tell` or shown
// in a box. A cancelled dialog counts as true, so true does not prove that something was printed.
bool PrintMap(TMapWidget& karta, QWidget* parent, const std::function<int(TMpxMapPrint&)>& configure,
              const std::function<void(const QString&)>& tell) {
    tMpxMapPrinterSettings& settings = karta.PrinterSettings;
    if (!settings.ShowDialogPrint) return true;
    TDataMap& map = karta.Map();
    const std::string name = cp1251::ToUtf8(map.Header().NameMap);
    // The map's name, converted from CP1251 and stripped of surrounding spaces, is the suggested
    // title; the user's edited text is taken from the dialog afterwards.
    TMpxMapPrint dialog(settings, QString::fromUtf8(name.data(), static_cast<int>(name.size())).trimmed(), parent);
    // `configure` can set up the dialog and answer in the user's place: a result of 0 or more is
    // used as the dialog's own and exec() is skipped, while a negative one shows the dialog as
    // usual.
    const int asked = configure ? configure(dialog) : -1;
    const int result = asked >= 0 ? asked : dialog.exec();
    if (result == TMpxMapPrint::Cancelled) return true;
    const bool layout = result == TMpxMapPrint::PrintLayoutSheet;
    // The layout sheet shows the grid of the whole-map sheets, so with any other region there is
    // nothing to draw. The button is disabled then, but a result from `configure` does not pass
    // through the button.
    if (layout && settings.PrintRegion != AllMap) return true;

    // The sheet grid and the automatic orientation are worked out from the map's extents, so these
    // must be current before anything is planned.
    map.RecalcExtents();
    // The drawing settings are passed by value, so what the print adds to them leaves the screen's
    // alone. The map is held by reference and the icons and index by pointer; they belong to the
    // widget, which must live until Print returns.
    TMapPrinter printer(map, karta.Painter().Settings(), &karta.Painter().Icons(), &karta.Search().Index());
    printer.Settings = settings;
    printer.PrintTitle = dialog.Title();
    // A client width of 1600 device pixels with an OutputFactor of 2 gives 800. At scale 100 the
    // centre then lies 800 * 50 / 100 = 400 map units from XWind; undivided, it would land at 800.
    TMapView& view = karta.View();
    // The view's size in pixels of its scale (the screen's are the device's).
    printer.View = {view.XWind(), view.YWind(), view.Scale(), static_cast<int>(std::lround(view.ClientWidth() / view.OutputFactor)),
                    static_cast<int>(std::lround(view.ClientHeight() / view.OutputFactor))};
    QString error;
    // Override cursors form a stack, so each set needs its restore. It is restored before the
    // error is reported, or the message box would appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printer.Print(dialog.Printer(), layout, &error);
    QApplication::restoreOverrideCursor();
    if (ok) return true;
    if (tell)
        tell(error);
    else
        QMessageBox::warning(parent, QCoreApplication::translate("urbis::TMpxMapPrint", "Печать"), error);
    return false;
}

}  // namespace urbis
