/*
 * Shows the saved map bookmarks as a table of names and pictures, with commands to add, open,
 * rename and delete them. Each command finds its bookmark by the name stored in the current row,
 * passes the change to the notebook, and on success rebuilds the table from it. Adding captures
 * the map's view and picture first and asks for the name afterwards. Opening reads the bookmark
 * back from the notebook and fits the map view to its rectangle. Naming and error messages go
 * through optional callbacks, with dialogs as the fallback.
 */
#include "directory/zaklad.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "map/interact/map_widget.h"
#include "map/render/render_job.h"

namespace urbis::directory {

namespace {
// Height of a table row in pixels; the pictures are scaled from it too.
constexpr int kRowHeight = 128;
}

// The data and focus hosts are kept by reference, so they must outlive the widget.
TFrameZaklad::TFrameZaklad(TDataHost& data, TMapFocusHost& focus, QWidget* parent)
    : QWidget(parent), m_data(data), m_focus(focus), m_notebook(data.DM()) {
    setObjectName(QStringLiteral("FrameZaklad"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two rows: the column is too narrow for the buttons' texts side by side.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    int placed = 0;
    auto button = [&](const char* text, auto&& action) {
        auto* b = new QPushButton(tr(text));
        connect(b, &QPushButton::clicked, this, action);
        // Fills the grid row by row, two to a row: the third button has placed = 2 and lands in
        // row 1, column 0. The buttons get their parent when the grid is added to the widget's
        // layout.
        buttons->addWidget(b, placed / 2, placed % 2);
        ++placed;
        return b;
    };
    // tr() receives the text through a variable here, so the macro marks the literal for the
    // translation tools under this class's context.
    button(QT_TRANSLATE_NOOP("urbis::directory::TFrameZaklad", "Добавить закладку"), [this] { AddBookmarkCommand(); });
    button(QT_TRANSLATE_NOOP("urbis::directory::TFrameZaklad", "Показать"), [this] { ShowBookmark(); });
    button(QT_TRANSLATE_NOOP("urbis::directory::TFrameZaklad", "Переименовать"), [this] { RenameCommand(); })->setToolTip(tr("&Переименовать закладку"));
    button(QT_TRANSLATE_NOOP("urbis::directory::TFrameZaklad", "Удалить закладку"), [this] { DeleteCommand(); });
    layout->addLayout(buttons);

    m_grid = new QTableWidget(0, 2);
    m_grid->setObjectName(QStringLiteral("DBAdvGrid1"));
    m_grid->setHorizontalHeaderLabels({tr("Название"), QStringLiteral(" ")});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { ShowBookmark(); });
    auto* menu = new QMenu(this);
    menu->addAction(tr("&Переименовать закладку"), this, [this] { RenameCommand(); });
    menu->addAction(tr("&Удалить закладку"), this, [this] { DeleteCommand(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        // A click below the last row gives -1 and opens no menu.
        if (row < 0) return;
        // The menu's commands act on the current row, so the clicked row has to become current
        // before the menu opens.
        m_grid->selectRow(row);
        menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // Comes last because it needs the finished grid.
    Refresh();
}

void TFrameZaklad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitColumns();
}

// A viewport 400 wide gives 160 to the name and 235 to the picture. The lower limits of 60 and 10
// keep both widths positive in a very narrow panel.
void TFrameZaklad::FitColumns() {
    // The picture takes what the name leaves, less 5 pixels.
    const int nameWidth = std::max(60, m_grid->viewport()->width() * 2 / 5);
    m_grid->setColumnWidth(0, nameWidth);
    m_grid->setColumnWidth(1, std::max(10, m_grid->viewport()->width() - nameWidth - 5));
}

void TFrameZaklad::Tell(const QString& text) {
    if (OnMessage) OnMessage(text);
    else QMessageBox::warning(window(), tr("Закладки"), text);
}

// An empty string means no row is current, and the commands take it as nothing to do.
QString TFrameZaklad::CurrentName() const {
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 0)) return {};
    return m_grid->item(row, 0)->data(Qt::UserRole).toString();
}

// Leaves the current row as it is when no row carries the name.
void TFrameZaklad::SetCurrentName(const QString& name) {
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (m_grid->item(row, 0)->data(Qt::UserRole).toString() == name) {
            m_grid->setCurrentCell(row, 0);
            return;
        }
}

void TFrameZaklad::Refresh() {
    // Taken before the rows are dropped, because clearing the table loses the current row.
    const QString current = CurrentName();
    const std::vector<TBookmark> bookmarks = m_notebook.Bookmarks();
    // Dropping to zero rows first discards the old items, so nothing of the previous list remains.
    m_grid->setRowCount(0);
    m_grid->setRowCount(static_cast<int>(bookmarks.size()));
    for (int row = 0; row < static_cast<int>(bookmarks.size()); ++row) {
        const TBookmark& b = bookmarks[static_cast<size_t>(row)];
        auto* name = new QTableWidgetItem(b.Name);
        // The name is kept as item data, and this is the copy the lookups read.
        name->setData(Qt::UserRole, b.Name);
        name->setToolTip(b.Name);
        m_grid->setItem(row, 0, name);
        auto* picture = new QTableWidgetItem;
        const QImage image = ReadBookmarkPicture(b.Bitmap);
        // A bookmark whose picture cannot be read keeps its row with an empty picture cell.
        if (!image.isNull())
            picture->setData(Qt::DecorationRole,
                             QPixmap::fromImage(image.scaled(QSize(kRowHeight * 2, kRowHeight - 4), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation)));
        m_grid->setItem(row, 1, picture);
    }
    // Selects by name, not by row number, since rows may have shifted. After a rename or deletion
    // the old name is no longer found, so a rename selects the new one itself.
    if (!current.isEmpty()) SetCurrentName(current);
    FitColumns();
}

bool TFrameZaklad::AskName(const QString& title, const QString& preset,
                           const std::function<bool(const QString&)>& save) {
    if (OnBookmarkName) {
        // The callback gets a single attempt: no name or a failed save ends the command with
        // false.
        const std::optional<QString> name = OnBookmarkName(title, preset);
        return name && save(*name);
    }
    QDialog dialog(window());
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(preset);
    edit->setMaxLength(TNotebook::kBookmarkSize);
    edit->setMinimumWidth(320);
    form->addRow(tr("Название закладки"), edit);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(tr("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Отменить"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The dialog closes only when the save succeeds, so after a refused name the user can
        // correct the text and try again.
        if (save(edit->text())) dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    return dialog.exec() == QDialog::Accepted;
}

bool TFrameZaklad::AddBookmarkCommand() {
    const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    // The view as it is when the command is given.
    TBookmark b = CurrentView();
    return AskName(tr("Добавить закладку..."),
                   DefaultBookmarkName(static_cast<int>(m_notebook.Bookmarks().size()), now),
                   [&](const QString& name) {
                       // Each retry changes only the name; the view and picture captured before
                       // the dialog are reused.
                       b.Name = name;
                       return Store(b);
                   });
}

QImage TFrameZaklad::MapPicture() {
    TMapWidget& karta = m_data.Karta();
    // Renders a separate image with the settings the map's painter uses now, so size and
    // background match the map.
    const TMapRenderSettings settings = karta.Painter().Settings();
    QImage image(settings.Size, QImage::Format_RGB32);
    image.fill(settings.BackgroundColor);
    QPainter p(&image);
    TMapRenderJob(karta.Map(), settings, &karta.Painter().Icons()).Render(p);
    return image;
}

TBookmark TFrameZaklad::CurrentView() {
    TMapView& view = m_data.Karta().View();
    TBookmark b;
    b.X = view.XWind();
    b.Y = view.YWind();
    // The far corner is the near one plus the view's size: X 100 and width 50 give X1 150.
    b.X1 = b.X + view.ViewWidth();
    b.Y1 = b.Y + view.ViewHeight();
    b.Bitmap = BookmarkPicture(MapPicture());
    return b;
}

bool TFrameZaklad::AddBookmark(const QString& name) {
    TBookmark b = CurrentView();
    b.Name = name;
    return Store(b);
}

bool TFrameZaklad::Store(const TBookmark& b) {
    if (!m_notebook.AddBookmark(b)) {
        Tell(m_notebook.LastError());
        return false;
    }
    Refresh();
    // The selection must follow the rebuild. The name is cut to the size limit because one from
    // the callback or a direct call has not passed the edit field's limit.
    SetCurrentName(b.Name.left(TNotebook::kBookmarkSize));
    return true;
}

bool TFrameZaklad::RenameCommand() {
    const QString current = CurrentName();
    if (current.isEmpty()) return false;
    // `current` is fixed before the dialog opens, so every retry renames the same bookmark.
    return AskName(tr("Изменить имя закладки..."), current, [&](const QString& name) {
        if (!m_notebook.RenameBookmark(current, name)) {
            Tell(m_notebook.LastError());
            return false;
        }
        Refresh();
        SetCurrentName(name.left(TNotebook::kBookmarkSize));
        return true;
    });
}

bool TFrameZaklad::DeleteCommand() {
    const QString current = CurrentName();
    if (current.isEmpty()) return false;
    if (!m_notebook.DeleteBookmark(current)) {
        Tell(m_notebook.LastError());
        return false;
    }
    // The deleted name no longer matches a row, so no row is current afterwards.
    Refresh();
    return true;
}

bool TFrameZaklad::ShowBookmark() {
    const QString current = CurrentName();
    if (current.isEmpty()) return false;
    const std::optional<TBookmark> b = m_notebook.Bookmark(current);
    // The table can lag behind the notebook; a bookmark no longer there leaves the map untouched.
    if (!b) return false;
    const data::TProjectRecord project = m_data.DM().Project();
    // The rectangle depends on the map's present rotation and the project's point, so it is worked
    // out at each opening.
    const QRectF rect = BookmarkViewRect(*b, m_focus.MapRotation(), project.PointX, project.PointY);
    TMapWidget& karta = m_data.Karta();
    karta.View().FitRect(static_cast<float>(rect.left()), static_cast<float>(rect.top()),
                         static_cast<float>(rect.right()), static_cast<float>(rect.bottom()));
    karta.RequestRedraw();
    return true;
}

}  // namespace urbis::directory
