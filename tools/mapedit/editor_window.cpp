/*
 * Builds the editor's main window around one map control and keeps the property panel, history
 * list, undo actions and title in step with the map. Commands, undo steps and panel edits report a
 * result, which ShowResult turns into a status message. Edits then reach Changed, which sets the
 * modified flag and calls Refresh. Open resets the history, selection and flag for a new map,
 * SaveTo clears the flag once writing has succeeded, and closeEvent asks the user while it is set.
 * The control draws with the style, icons and raster held here, so these must outlive it.
 */
#include "editor_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "map/render/draw_object.h"
#include <limits>

namespace urbis::mapedit {

// Splits at commas and reads the corners from the end. For "a,b.png,0,0,100,50" the six parts give
// the corners 0, 0, 100, 50, and the first two parts are joined again as "a,b.png". The output is
// written only on success, so a caller's placement is untouched when this returns false.
bool ParseRasterPlacement(const QString& text, TRasterPlacement& placement) {
    // The file name may hold commas; the corners are the last four parts.
    QStringList parts = text.split(QLatin1Char(','));
    // One part at least for the file and four for the corners. This also keeps the index below
    // from going under zero.
    if (parts.size() < 5) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[parts.size() - 4 + i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) return false;
    }
    parts.resize(parts.size() - 4);
    const QString file = parts.join(QLatin1Char(','));
    // The corners may come in either order: 100,50,0,0 gives the same rectangle as 0,0,100,50.
    const QRectF rect = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
    // A rectangle with no width or no height counts as empty, so two corners sharing an X or a Y
    // are refused.
    if (file.isEmpty() || rect.isEmpty()) return false;
    placement = {file, rect};
    return true;
}

namespace {

// The text of one history row: the kind of step, then the object's kind when one copy is stored,
// or the number of objects when there are several.
QString EntryCaption(const TOperationUndo& entry) {
    QString what;
    switch (entry.Kind) {
        case TUndoKind::Change: what = TEditorWindow::tr("Изменение"); break;
        case TUndoKind::Delete: what = TEditorWindow::tr("Удаление"); break;
        case TUndoKind::Append: what = TEditorWindow::tr("Новый объект"); break;
        case TUndoKind::Group: what = TEditorWindow::tr("Группировка"); break;
        case TUndoKind::Ungroup: what = TEditorWindow::tr("Разгруппировка"); break;
        case TUndoKind::ToFront: what = TEditorWindow::tr("На передний план"); break;
        case TUndoKind::ToBack: what = TEditorWindow::tr("На задний план"); break;
    }
    if (entry.Objects.size() == 1) return TEditorWindow::tr("%1: %2").arg(what, KindCaption(entry.Objects.front().Kind));
    // A new object's entry keeps no copy until it is undone: its indexes count.
    const size_t count = std::max(entry.Objects.size(), entry.Indexes.size());
    // With three indexes and no copies the count is 3 and the number is shown. A single index
    // without a copy has no object to name, so the bare step name is used.
    if (count <= 1) return what;
    return TEditorWindow::tr("%1: объектов %2").arg(what).arg(count);
}

// The caption is only marked for translation here and translated by tr() in BuildActions. The
// context given in the macro must stay the window's full class name, or tr() will not find the
// text.
struct TInstrumentRow {
    TInstrument Instrument;
    const char* Caption;
};
// The toolbar's instruments, in order.
const TInstrumentRow kInstruments[] = {
    {iPick, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Выбор")},
    {iDragMap, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Сдвиг карты")},
    {iLinza, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Лупа")},
    {iMeasure, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Измерение")},
    {iPolygon, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Многоугольник")},
    {iLine, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Линия")},
    {iBezier, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Кривая Безье")},
    {iBezierFill, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Фигура Безье")},
    {iRectangle, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Прямоугольник")},
    {iEllipse, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Эллипс")},
    {iText, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Текст")},
    {iBitmap, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Рисунок")},
    {iZametka, QT_TRANSLATE_NOOP("urbis::mapedit::TEditorWindow", "Заметка")},
};

}  // namespace

// The order matters. The panel, the list and the actions must all exist before the first Refresh,
// which uses each of them, and the callbacks set here lead to Refresh too.
TEditorWindow::TEditorWindow(QWidget* parent)
    : QMainWindow(parent), m_karta(new TMapWidget(this)) {
    TDataMap& map = m_karta->Map();
    // The city drawn as the directory draws it, then edited.
    m_city.Attach(map, m_karta->Painter());
    m_karta->View().OnChangeScale = [this] { TCityStyle::FollowScale(m_karta->Map().Options, m_karta->View().Scale()); };
    // The publisher's editing: objects change, locks hold until lifted, nodes show.
    map.Options.mpEdit = true;
    map.Options.mpLocked = true;
    map.Options.ShowPointsObject = true;
    // The directory keeps no history; the editor keeps a long one (its
    // copies stay within the history's memory cap all the same).
    map.Options.UndoLevels = kUndoLevels;
    // The painter is given this one raster object for good. AddRaster later adds files to it and
    // does not have to tell the painter again.
    m_karta->Painter().SetScanMap(&m_raster);
    setCentralWidget(m_karta);

    m_properties = new TPropertyPanel(m_karta->Editor(), this);
    auto* propertiesDock = new QDockWidget(tr("Свойства объекта"), this);
    propertiesDock->setObjectName(QStringLiteral("properties"));
    propertiesDock->setWidget(m_properties);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);
    m_history = new QListWidget(this);
    auto* historyDock = new QDockWidget(tr("История правок"), this);
    historyDock->setObjectName(QStringLiteral("history"));
    historyDock->setWidget(m_history);
    addDockWidget(Qt::RightDockWidgetArea, historyDock);
    // A row of the list: going back or forth until that entry is the newest done.
    connect(m_history, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Rows count from 0 and the history counts done steps, hence the one added. Activating row
        // 2 with five steps done gives a target of 3 and undoes twice; with one step done it
        // redoes twice. Each loop also ends when a step reports false, so a step that cannot be
        // taken does not hang the window.
        const size_t target = static_cast<size_t>(m_history->row(item)) + 1;
        TUndoHistory& h = m_karta->Editor().History();
        while (h.UndoCount() > target && h.Undo()) {}
        while (h.UndoCount() < target && h.Redo()) {}
        m_karta->RequestRedraw();
        Changed();
    });

    connect(m_properties, &TPropertyPanel::Applied, this, [this](TEditResult result) {
        ShowResult(result);
        Changed();
        // Back to the map, so that Ctrl+Z goes to the history, not the field's own undo.
        m_karta->setFocus();
    });
    // Picking changes what the panel shows but not the map, so it calls Refresh and leaves the
    // modified flag alone.
    m_karta->OnPick = [this](int32_t) { Refresh(); };
    m_karta->Menus().OnCommand = [this](const QString&, TEditResult result) {
        ShowResult(result);
        Changed();
    };
    // Anything the history records (a drag with the mouse as much as a command) is a change.
    m_karta->Editor().History().OnUndoAction = [this](bool) { Changed(); };
    BuildActions();
    resize(1400, 900);
    // Setting up is not an edit: whatever the callbacks above did meanwhile, the window starts
    // unmodified.
    m_modified = false;
    Refresh();
}

// Left to Qt, the child widgets would be deleted by the base class destructor, after the members
// they draw with are gone. The history callback is cleared first so that nothing recorded during
// teardown can call Changed on a deleted panel.
TEditorWindow::~TEditorWindow() {
    // The map control draws with this window's style, icons and raster: it
    // goes first, the panel over its editor before it.
    m_karta->Editor().History().OnUndoAction = nullptr;
    delete m_properties;
    delete m_karta;
}

// Fills the menus and the toolbar. The undo and redo actions are shared by both, so enabling one
// in Refresh changes the menu entry and the button together.
void TEditorWindow::BuildActions() {
    QMenu* file = menuBar()->addMenu(tr("Файл"));
    m_save = file->addAction(tr("Сохранить"), this, &TEditorWindow::SaveInteractive);
    m_save->setShortcut(QKeySequence::Save);
    file->addAction(tr("Сохранить как..."), this, &TEditorWindow::SaveAsInteractive);
    file->addSeparator();
    file->addAction(tr("Подложка..."), this, &TEditorWindow::RasterDialog);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Выход"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("Правка"));
    m_undo = edit->addAction(tr("Отменить"), this, [this] { RunHistory(true); });
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = edit->addAction(tr("Вернуть"), this, [this] { RunHistory(false); });
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    // Moving and turning by numbers, through the same commands as a drag.
    edit->addAction(tr("Сдвинуть объект..."), this, [this] {
        // Zeros are what the boxes show at first. Commands take their arguments as text, and
        // QString::number writes a decimal point whatever the user's locale. Cancelling runs no
        // command.
        double v[2] = {0, 0};
        if (AskNumbers(tr("Сдвинуть объект"), {tr("По X (единицы карты):"), tr("По Y (единицы карты):")}, v))
            RunCommand("MoveObject", {QString::number(v[0]).toStdString(), QString::number(v[1]).toStdString()});
    });
    edit->addAction(tr("Повернуть объект..."), this, [this] {
        double v[1] = {0};
        if (AskNumbers(tr("Повернуть объект"), {tr("Угол (градусы):")}, v))
            RunCommand("RotateObject", {QString::number(v[0]).toStdString()});
    });

    QMenu* view = menuBar()->addMenu(tr("Вид"));
    const QPoint* none = nullptr;
    // A null point means the middle of the control, as the menu has no mouse position to zoom at.
    // The lambdas below copy this one, since it is a local that ends with BuildActions while they
    // live on.
    auto zoom = [this](double factor, const QPoint* at) {
        m_karta->ZoomAt(at ? *at : QPoint(m_karta->width() / 2, m_karta->height() / 2), factor);
    };
    // The two factors are inverses, 1.4 and 1/1.4, so one step in and one step out multiply to 1.
    QAction* in = view->addAction(tr("Крупнее"), this, [zoom, none] { zoom(1.4, none); });
    in->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::Key_PageDown)});
    QAction* out = view->addAction(tr("Мельче"), this, [zoom, none] { zoom(1 / 1.4, none); });
    out->setShortcuts({QKeySequence::ZoomOut, QKeySequence(Qt::Key_PageUp)});
    // The wheel zooms at the mouse, a step a notch.
    m_karta->OnMouseWheel = [this, zoom](QWheelEvent* e) {
        // Qt reports 120 for one notch of a common wheel, while finer devices send smaller
        // amounts. The sum carries the remainder over: three events of 50 make 150, which gives
        // one step and leaves 30 for the next event.
        m_wheelSum += e->angleDelta().y();
        const QPoint at = m_karta->MousePosition();
        for (; m_wheelSum >= 120; m_wheelSum -= 120) zoom(1.4, &at);
        for (; m_wheelSum <= -120; m_wheelSum += 120) zoom(1 / 1.4, &at);
    };

    QToolBar* bar = addToolBar(tr("Инструменты"));
    bar->setObjectName(QStringLiteral("instruments"));
    bar->addAction(m_undo);
    bar->addAction(m_redo);
    bar->addSeparator();
    m_instruments = new QActionGroup(this);
    m_instruments->setExclusive(true);
    for (const TInstrumentRow& row : kInstruments) {
        QAction* a = bar->addAction(tr(row.Caption));
        a->setCheckable(true);
        // The instrument travels with its button as an int, which both the handler and the
        // callback below compare or cast back.
        a->setData(static_cast<int>(row.Instrument));
        a->setChecked(row.Instrument == m_karta->Instrument());
        m_instruments->addAction(a);
    }
    // The triggered signal comes from the user's click and not from setChecked, so the callback
    // below can check a button without setting the instrument again.
    connect(m_instruments, &QActionGroup::triggered, this, [this](QAction* a) {
        m_karta->SetInstrument(static_cast<TInstrument>(a->data().toInt()));
    });
    // Follows instrument changes that did not start at the toolbar. The group is exclusive, so
    // checking one button unchecks the previous one. An instrument with no button leaves the
    // buttons as they are.
    m_karta->OnChangeInstrument = [this] {
        for (QAction* a : m_instruments->actions())
            if (a->data().toInt() == static_cast<int>(m_karta->Instrument())) a->setChecked(true);
    };
}

// Loads first and touches the icons, colours, view and history only when that succeeded. On
// failure the reason is in error, which must point to a string.
bool TEditorWindow::Open(const TMapSource& source, QString* error) {
    TDataMap& map = m_karta->Map();
    if (!m_document.Load(source, map, error)) return false;
    m_karta->Search().SetUseIndex(true);
    // Only this form names a folder; for the other two the path is a single file with no icon
    // libraries to look for.
    if (source.Form == TMapForm::Data) {
        // The icon libraries beside BASE, names matched without regard to case.
        const QDir dir(source.Path);
        // The outer loop fixes the loading order, default.lib before znaki.lib, whatever order the
        // folder lists its files in.
        for (const char* wanted : {"default.lib", "znaki.lib"})
            for (const QString& file : dir.entryList(QDir::Files))
                if (file.toLower() == QLatin1String(wanted)) m_icons.LoadLibrary(dir.filePath(file).toStdString());
        // With no library loaded the painter gets a null pointer and not an empty set of icons.
        m_karta->Painter().SetMpxMapIcon(m_icons.LibraryCount() > 0 ? &m_icons : nullptr);
    }
    if (const auto& home = m_document.Home(); home && home->Background)
        m_karta->Painter().SetBackgroundColor(ColorOf(*home->Background));
    // Before the window is shown the control does not have its final size, so centring is left to
    // showEvent. A window already on screen is centred at once.
    m_centred = false;
    if (isVisible()) CentreHome();
    // Old entries and the old selection refer to the map that was just replaced. The flag is reset
    // after these calls, because a history callback would set it.
    m_karta->Editor().History().Clear();
    m_karta->Editor().Unselect();
    m_modified = false;
    Refresh();
    return true;
}

// The flag makes this happen once per opened map: hiding and showing the window again does not
// move the user's view.
void TEditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The view is placed once the window has its size.
    if (!m_centred) CentreHome();
}

// Prefers the position and scale stored with the map. Without them it takes the middle of the
// map's bounds at the present scale, so an X range from 0 to 200 centres on 100. An empty map with
// no stored position leaves the view alone.
void TEditorWindow::CentreHome() {
    m_centred = true;
    TDataMap& map = m_karta->Map();
    if (const auto& home = m_document.Home())
        m_karta->CentreOn(static_cast<float>(home->X), static_cast<float>(home->Y), home->Scale);
    else if (map.ObjectCount() > 0)
        m_karta->CentreOn((map.MinX() + map.MaxX()) / 2, (map.MinY() + map.MaxY()) / 2, m_karta->View().Scale());
}

bool TEditorWindow::AddRaster(const TRasterPlacement& placement, QString* error) {
    // A negative number means the file was not added; the layer settings then stay as they were.
    if (m_raster.AddTileFile(placement.File, placement.MapRect, error) < 0) return false;
    m_raster.SetLayerType(mpxBack);
    m_raster.SetEnabled(true);
    m_karta->RequestRedraw();
    return true;
}

// Every save of this window passes through here. After a failure the modified flag stays set, so
// closing will still ask. After success the document's source is the target, and Refresh puts the
// new name in the title.
bool TEditorWindow::SaveTo(const TMapSource& target, QString* error) {
    // The stored window is the view's as it is now: the view gives it back only when the map is saved.
    m_karta->View().StoreWindow(m_karta->Map().Header());
    if (!m_document.SaveTo(m_karta->Map(), target, error)) return false;
    m_modified = false;
    Refresh();
    return true;
}

// Writes to the document's present source, which after a successful "save as" is the new file and
// not the place the map was first loaded from.
void TEditorWindow::SaveInteractive() {
    QString error;
    if (SaveTo(m_document.Source(), &error))
        statusBar()->showMessage(tr("Карта сохранена"), 5000);
    else
        QMessageBox::warning(this, windowTitle(), error);
}

// The chosen filter decides the form, not the extension typed: a name ending in .blob saved under
// the stream filter is written as a plain stream.
void TEditorWindow::SaveAsInteractive() {
    QString filter;
    const QString streamFilter = tr("Поток карты (*.stream *.map)"), blobFilter = tr("Сжатая карта (*.blob)");
    const QString path = QFileDialog::getSaveFileName(this, tr("Сохранить как"), QString(),
                                                      streamFilter + QStringLiteral(";;") + blobFilter, &filter);
    // An empty path means the user cancelled, which is not an error.
    if (path.isEmpty()) return;
    QString error;
    if (SaveTo({filter == blobFilter ? TMapForm::Blob : TMapForm::Stream, path}, &error))
        statusBar()->showMessage(tr("Карта сохранена"), 5000);
    else
        QMessageBox::warning(this, windowTitle(), error);
}

// Asks for a picture and two map corners, then hands them to the same AddRaster that serves the
// command line. The dialog lives on the stack and exec() blocks here, so the browse handler may
// capture locals by reference.
void TEditorWindow::RasterDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Подложка"));
    auto* form = new QFormLayout(&dialog);
    auto* file = new QLineEdit(&dialog);
    auto* browse = new QPushButton(tr("Обзор..."), &dialog);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file);
    fileRow->addWidget(browse);
    form->addRow(tr("Файл рисунка:"), fileRow);
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, tr("Рисунок подложки"), QString(),
                                                            tr("Рисунки (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    // The corners default to what the window shows now.
    const TMapPoint topLeft = m_karta->ToMap(QPointF(0, 0));
    const TMapPoint bottomRight = m_karta->ToMap(QPointF(m_karta->width(), m_karta->height()));
    QDoubleSpinBox* corners[4];
    // Same order as the captions: X0, Y0, X1, Y1. The code after exec() reads the boxes by these
    // indexes.
    const double start[4] = {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    const char* captions[4] = {"X0:", "Y0:", "X1:", "Y1:"};
    for (int i = 0; i < 4; ++i) {
        corners[i] = new QDoubleSpinBox(&dialog);
        // The range and decimals must be set before the value. A new spin box stops at 99.99 and
        // would clamp a larger map coordinate.
        corners[i]->setRange(-1e9, 1e9);
        corners[i]->setDecimals(1);
        corners[i]->setValue(start[i]);
        form->addRow(QString::fromLatin1(captions[i]), corners[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;
    // Swapped corners are put in order here, so only a rectangle without width or height is
    // refused below.
    TRasterPlacement placement{file->text(), QRectF(QPointF(corners[0]->value(), corners[1]->value()),
                                                    QPointF(corners[2]->value(), corners[3]->value()))
                                                 .normalized()};
    QString error;
    if (placement.MapRect.isEmpty()) error = tr("Углы подложки не образуют прямоугольник");
    // When an error is already set, the short circuit skips AddRaster and the same message box
    // shows that text.
    if (!error.isEmpty() || !AddRaster(placement, &error)) QMessageBox::warning(this, tr("Подложка"), error);
}

// Shows one box per caption. The values array is both input and output and must hold at least as
// many numbers as there are captions. Cancel returns false and leaves it unchanged.
bool TEditorWindow::AskNumbers(const QString& title, const QStringList& captions, double* values) {
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    std::vector<QDoubleSpinBox*> boxes;
    for (int i = 0; i < captions.size(); ++i) {
        auto* box = new QDoubleSpinBox(&dialog);
        box->setRange(-1e7, 1e7);
        box->setDecimals(2);
        box->setValue(values[i]);
        form->addRow(captions[i], box);
        boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    for (size_t i = 0; i < boxes.size(); ++i) values[i] = boxes[i]->value();
    return true;
}

// The missing selection is reported here because ShowResult has no text for it. The focus goes
// back to the map so that the next key reaches it and not the widget last used. Only Done counts
// as a change, so a refused command does not mark the map as modified.
TEditResult TEditorWindow::RunCommand(std::string_view name, const std::vector<std::string>& args) {
    const TEditResult result = m_karta->Editor().Run(name, args);
    if (result == TEditResult::NoObject) statusBar()->showMessage(tr("Сначала выберите объект"), 5000);
    ShowResult(result);
    m_karta->update();
    m_karta->setFocus();
    if (result == TEditResult::Done) Changed();
    return result;
}

// Runs undo or redo as an editor command, so a refusal is reported like any other. Going back is a
// change as well: the map is marked modified after an undo just as after an edit.
void TEditorWindow::RunHistory(bool back) {
    const TEditResult result = m_karta->Editor().Run(back ? "Undo" : "Redo");
    ShowResult(result);
    m_karta->update();
    Changed();
}

// One edit may arrive here twice, from the history's callback and from the command's own caller.
// That does no harm, as the flag is simply set again and Refresh rebuilds what it shows.
void TEditorWindow::Changed() {
    m_modified = true;
    Refresh();
}

// Results not listed here, Done among them, show nothing and leave the present status message
// standing.
void TEditorWindow::ShowResult(TEditResult result) {
    if (result == TEditResult::Refused)
        statusBar()->showMessage(tr("Объект закреплён: сначала снимите закрепление"), 5000);
    else if (result == TEditResult::BadArguments)
        statusBar()->showMessage(tr("Недопустимое значение"), 5000);
    else if (result == TEditResult::TooDeep)
        statusBar()->showMessage(tr("Группы вкладываются не глубже %1 уровней").arg(kMaxGroupLevels), 5000);
}

// Rebuilds the shown state from the editor, the history and the document, and never sets the
// modified flag, so it can be called when nothing was edited.
void TEditorWindow::Refresh() {
    m_properties->Refresh();
    const TUndoHistory& h = m_karta->Editor().History();
    m_undo->setEnabled(h.CanUndo());
    m_redo->setEnabled(h.CanRedo());
    m_history->clear();
    size_t i = 0;
    for (const TOperationUndo& entry : h.Entries()) {
        // Passing the list as parent adds the item to it. With five entries and an UndoCount of 3,
        // rows 3 and 4 are greyed and row 2 becomes the current one.
        auto* item = new QListWidgetItem(EntryCaption(entry), m_history);
        // Entries gone back over stay below, greyed, until a new edit drops them.
        if (i >= h.UndoCount()) item->setForeground(QColor(150, 150, 150));
        ++i;
    }
    // Setting the current row does not emit itemActivated, so this does not start a walk through
    // the history.
    if (h.UndoCount() > 0) m_history->setCurrentRow(static_cast<int>(h.UndoCount()) - 1);
    const QString& path = m_document.Source().Path;
    // Both values go into one arg() call, which replaces them in a single pass: a file name that
    // itself contains "%2" is left as it is.
    setWindowTitle(tr("Редактор карты — %1%2").arg(QFileInfo(path).fileName(), m_modified ? QStringLiteral(" *") : QString()));
}

// The window closes when nothing was changed, when the user discards the changes, or when the save
// succeeds.
void TEditorWindow::closeEvent(QCloseEvent* event) {
    if (!m_modified) return event->accept();
    const auto answer = QMessageBox::question(this, windowTitle(), tr("Карта изменена. Сохранить изменения?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Cancel) return event->ignore();
    if (answer == QMessageBox::Save) {
        QString error;
        // A failed save keeps the window open, so the edits are still there to be saved elsewhere.
        if (!SaveTo(m_document.Source(), &error)) {
            QMessageBox::warning(this, windowTitle(), error);
            return event->ignore();
        }
    }
    event->accept();
}

}  // namespace urbis::mapedit
