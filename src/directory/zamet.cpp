/*
 * Lets the user keep notes on the map, sorted into groups, through a list panel and a window for
 * entering one note. The panel shows each group as a grid row and puts the notes of an opened
 * group into one extra row below it, whose links come back as "#Z_", "#E_" and "#D_" hrefs. The
 * window stores nothing itself: it hands the entered note to OnSave, which the panel sets before
 * running it. The notebook is written first, and the map's note objects are added, given a new
 * icon or removed after that has succeeded. The list is then rebuilt from the notebook.
 */
#include "directory/zamet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/html_text.h"
#include "map/interact/map_widget.h"
#include "map/interact/view_icon.h"
#include "map/model/cp1251.h"
#include "map/render/icon_library.h"
#include "map/render/render_job.h"

namespace urbis::directory {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
const QString kDefaultIconLibrary = QStringLiteral("DEFAULT");

namespace {

// Library and picture names are CP1251 bytes on the map side and QString here, so each name has to
// pass through this pair when it crosses over. A lookup with unconverted Cyrillic text would not
// match.
std::string ToMap(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }
QString FromMap(const std::string& text) { return QString::fromStdString(cp1251::ToUtf8(text)); }

// The note's picture drawn on the list's background: the icon's own
// see-through colour shows the row behind it.
QImage OnBackground(const QImage& icon, QColor background) {
    // An empty icon still gives a 1x1 picture, because QPainter cannot paint on a null image.
    // RGB32 has no alpha, so the background colour becomes a fixed part of the result.
    QImage out(icon.size().isEmpty() ? QSize(1, 1) : icon.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, icon);
    return out;
}

}  // namespace

QImage NoteIconPicture(TMpxIcon& icons, const QString& library, const QString& picture) {
    // The picture is returned by value, so callers do not hold the library's pointer. When the
    // name is not found, the picture is the one NotePicture gives for a map object record with
    // default fields.
    if (const QImage* p = icons.PictureByName(ToMap(library), ToMap(picture))) return *p;
    return NotePicture(icons, TMpxMapObjectMem{});
}

// ---- the note window -----------------------------------------------------------------------------

TFormPutZamet::TFormPutZamet(TMpxIcon& icons, const std::vector<TNoteGroup>& groups, QWidget* parent)
    : QDialog(parent), m_icons(icons) {
    setObjectName(QStringLiteral("FormPutZamet"));
    setWindowTitle(tr("Заметки на схеме"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    TextEdit = new QPlainTextEdit;
    tabs->addTab(TextEdit, tr("Текст"));
    auto* iconsPage = new QWidget;
    auto* iconsLayout = new QVBoxLayout(iconsPage);
    LibraryBox = new QComboBox;
    // The default library first, then the others as they were loaded.
    const int32_t defaultIndex = icons.LibraryIndex(ToMap(kDefaultIconLibrary));
    // The default library is moved to the front: A, DEFAULT, B are listed as DEFAULT, A, B. A row
    // of the box is therefore not a library index, and the code below goes by the library's name
    // instead. With no default library the index is negative and the loop lists them all in order.
    if (defaultIndex >= 0) LibraryBox->addItem(FromMap(icons.LibraryName(defaultIndex)));
    for (int32_t i = 0; i < static_cast<int32_t>(icons.LibraryCount()); ++i)
        if (i != defaultIndex) LibraryBox->addItem(FromMap(icons.LibraryName(i)));
    iconsLayout->addWidget(LibraryBox);
    auto* row = new QHBoxLayout;
    Viewer = new TMpxViewIcon;
    Viewer->SetMpxIcon(&icons);
    Viewer->SetColor(Qt::white);
    Viewer->setMinimumSize(260, 180);
    row->addWidget(Viewer, 1);
    Preview = new QLabel;
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFixedSize(64, 64);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setAutoFillBackground(true);
    Preview->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray;"));
    row->addWidget(Preview, 0, Qt::AlignTop);
    iconsLayout->addLayout(row);
    tabs->addTab(iconsPage, tr("Значки"));
    layout->addWidget(tabs, 1);

    auto* form = new QFormLayout;
    NameEdit = new QLineEdit;
    NameEdit->setMaxLength(TNotebook::kNameSize);
    form->addRow(tr("Название заметки"), NameEdit);
    GroupBox = new QComboBox;
    // The group's ID travels as item data; SetGroup and Result use it, so neither the row order
    // nor two groups with equal names matter.
    for (const TNoteGroup& g : groups) GroupBox->addItem(g.Name, g.ID);
    form->addRow(tr("Название группы заметок"), GroupBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox;
    OkButton = buttons->addButton(tr("Добавить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection runs the override below, which saves before it closes
    // the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // activated comes from the user's choice and not from setCurrentIndex, so SelectIcon can set
    // the row without running this. Browsing another library leaves m_lib and m_pic as they were.
    connect(LibraryBox, &QComboBox::activated, this, [this](int index) {
        Viewer->SetNameLib(ToMap(LibraryBox->itemText(index)));
    });
    // Only a click on an icon changes the note's icon.
    Viewer->OnClickThumbnail = [this](int, int, const std::string&, const std::string& picture, int) {
        // Library and picture are replaced together, so the pair names one icon even after the
        // user has switched libraries without clicking.
        m_lib = LibraryBox->currentText();
        m_pic = FromMap(picture);
        ShowPreview();
    };
    // Gives a new note an icon from the start: the empty picture name makes SelectIcon take the
    // first one of the first library listed. SetNote later replaces it when a note is edited.
    if (LibraryBox->count() > 0) SelectIcon(LibraryBox->itemText(0), {});
    else ShowPreview();
}

void TFormPutZamet::SetEditing(bool editing) {
    OkButton->setText(editing ? tr("Сохранить") : tr("Добавить"));
}

void TFormPutZamet::SetGroup(int32_t groupId) {
    // An ID that is not in the box leaves the current choice alone.
    const int index = GroupBox->findData(groupId);
    if (index >= 0) GroupBox->setCurrentIndex(index);
}

void TFormPutZamet::SetNote(const TNote& note) {
    // The whole note is kept, because Result starts from this copy: the ID and the map point have
    // no field in the window and would be lost otherwise.
    m_note = note;
    NameEdit->setText(note.Name);
    TextEdit->setPlainText(note.Text);
    SetGroup(note.Link);
    SelectIcon(note.NameLib, note.NamePic);
}

void TFormPutZamet::SelectIcon(const QString& library, const QString& picture) {
    // MatchFixedString ignores case, so a note that stores "default" still finds DEFAULT. The
    // viewer is then given the name as the box spells it.
    const int libraryRow = LibraryBox->findText(library, Qt::MatchFixedString);
    if (libraryRow >= 0) {
        LibraryBox->setCurrentIndex(libraryRow);
        const std::string lib = ToMap(LibraryBox->itemText(libraryRow));
        Viewer->SetNameLib(lib);
        // A picture missing from the library gives a negative index, which is raised to 0 below:
        // the viewer then selects the first icon while the note keeps its own picture name.
        const int32_t index = picture.isEmpty() ? 0 : m_icons.PictureIndex(lib, ToMap(picture));
        // The click handler is set aside during the selection and put back after it. If it ran
        // here, it would replace the note's icon with the one the viewer fell back to.
        auto click = std::move(Viewer->OnClickThumbnail);
        Viewer->SetNomerSelect(std::max(index, 0));
        Viewer->OnClickThumbnail = std::move(click);
        if (picture.isEmpty()) {
            m_lib = LibraryBox->itemText(libraryRow);
            // With no name asked for, the choice is read back from the viewer, so this has to
            // follow SetNomerSelect.
            m_pic = FromMap(Viewer->NamePic());
        } else {
            // The names are kept as the note had them, even when the picture was not found, so
            // saving without a click on an icon does not change the note's icon.
            m_lib = library;
            m_pic = picture;
        }
    } else {
        // A library that is not loaded: the note keeps its icon (drawn as the
        // map draws it, "Error!") until another one is clicked.
        m_lib = library;
        m_pic = picture;
    }
    ShowPreview();
}

void TFormPutZamet::ShowPreview() {
    const QImage icon = NoteIconPicture(m_icons, m_lib, m_pic);
    QImage shown(Preview->size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    if (!icon.isNull()) {
        QPainter p(&shown);
        // The icon is scaled, up or down, to fit 60x60 inside the 64x64 label and then centred. A
        // 32x16 icon becomes 60x30 and is drawn at (2, 17).
        const QImage fit = icon.scaled(Preview->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((shown.width() - fit.width()) / 2, (shown.height() - fit.height()) / 2, fit);
    }
    Preview->setPixmap(QPixmap::fromImage(shown));
    Preview->setToolTip(m_lib + QStringLiteral(" / ") + m_pic);
}

// Without a handler the save counts as done, so the window can close.
bool TFormPutZamet::Save() { return !OnSave || OnSave(Result()); }

void TFormPutZamet::accept() {
    if (Save()) QDialog::accept();
}

TNote TFormPutZamet::Result() const {
    // Works on a copy of the preset note. When the group box is empty, Link stays as it was
    // preset.
    TNote n = m_note;
    n.Name = NameEdit->text();
    n.Text = TextEdit->toPlainText();
    if (GroupBox->currentIndex() >= 0) n.Link = GroupBox->currentData().toInt();
    n.NameLib = m_lib;
    n.NamePic = m_pic;
    return n;
}

// ---- the notes panel ------------------------------------------------------------------------------

TFrameZamet::TFrameZamet(TDataHost& data, TMpxIcon& icons, QWidget* parent)
    : QWidget(parent), m_data(data), m_icons(icons), m_notebook(data.DM()) {
    setObjectName(QStringLiteral("FrameZamet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new THtmlGrid;
    m_grid->setObjectName(QStringLiteral("SpisokZametka"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { OpenNoteGroup(index.row()); });
    connect(m_grid, &THtmlGrid::anchorClicked, this, [this](const QString& href, int) { AnchorClick(href); });
    m_menu = new QMenu(this);
    m_menu->addAction(tr("&Добавить группу"), this, [this] { AddGroupCommand(); });
    // The row is read when the action is triggered, not when the menu is built, so it is the one
    // stored by the last menu request.
    m_deleteGroup = m_menu->addAction(tr("&Удалить группу"), this, [this] { DeleteGroupCommand(m_menuRow); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click below the last row gives -1: the menu still opens, with adding a group enabled
        // and deleting disabled. The row is kept in a member because popup returns before an
        // action is chosen.
        m_menuRow = m_grid->rowAt(pos.y());
        // The notes' rows have no menu.
        if (m_menuRow >= 0 && !(m_grid->RowData(m_menuRow) && m_grid->RowData(m_menuRow)->FirmRow)) return;
        m_deleteGroup->setEnabled(m_menuRow >= 0);
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    ListNoteGroups();
}

void TFrameZamet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_grid->FitVisibleRows();
}

void TFrameZamet::Tell(const QString& text) {
    if (OnMessage) OnMessage(text);
    else QMessageBox::warning(window(), tr("Заметки"), text);
}

bool TFrameZamet::Ask(const QString& text) {
    if (OnAsk) return OnAsk(text);
    return QMessageBox::question(window(), tr("Заметки"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool TFrameZamet::RunNoteWindow(TFormPutZamet& form) {
    // A hook only confirms or cancels; the save is made here, as accept makes it in the real
    // window. Either way a true result means that OnSave has already succeeded.
    if (OnNoteWindow) return OnNoteWindow(form) && form.Save();
    return form.exec() == QDialog::Accepted;
}

void TFrameZamet::RedrawMap() { m_data.Karta().RequestRedraw(); }

void TFrameZamet::EnsurePictures(const std::vector<TNoteGroup>& groups) {
    bool added = false;
    const QColor background = m_grid->palette().color(QPalette::Base);
    for (const TNoteGroup& g : groups)
        for (const TNote& n : g.Notes) {
            // The key must stay the same string that NotesRowHtml writes as the image source,
            // since that is the name the row's HTML gives to the picture.
            const QString key = n.NameLib + n.NamePic;
            if (m_pictures.contains(key)) continue;
            // The fallback picture is stored too, so a missing icon is looked up once per panel.
            m_pictures[key] = OnBackground(NoteIconPicture(m_icons, n.NameLib, n.NamePic), background);
            added = true;
        }
    if (added) m_grid->SetPictures(m_pictures);
}

int32_t TFrameZamet::GroupOfRow(int row) const {
    // A notes row carries its group's ID as well, so both kinds of row give the same answer.
    if (row < 0 || row >= m_grid->RowCount() || !m_grid->RowData(row)) return -1;
    return m_grid->RowData(row)->ID;
}

int TFrameZamet::GroupRow(int32_t groupId) const {
    for (int row = 0; row < m_grid->RowCount(); ++row)
        if (const auto& d = m_grid->RowData(row); d && d->FirmRow && d->ID == groupId) return row;
    return -1;
}

void TFrameZamet::ListNoteGroups() {
    std::vector<THtmlRow> rows;
    for (const TNoteGroup& g : m_notebook.Groups(false)) {
        TFirmRowData data;
        data.ID = g.ID;
        data.FirmRow = true;  // a group row
        rows.push_back({QStringLiteral("<p><b>") + HtmlEscape(g.Name) + QStringLiteral("</b></p>"), data});
    }
    // Replaces all rows, so open groups end up closed; Refresh is the one that opens them again.
    m_grid->Rows().SetRows(std::move(rows));
}

QString TFrameZamet::NotesRowHtml(const TNoteGroup& group) {
    QString html = QStringLiteral(" ");
    for (const TNote& n : group.Notes) {
        const QString id = QString::number(n.ID);
        QString text = HtmlEscape(n.Text);
        // Line breaks are replaced after the escaping; the other way round the BR tags themselves
        // would be escaped and shown as text.
        text.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
        // A note with ID 7 gets the links #Z_7 on its name, #E_7 to edit and #D_7 to delete, which
        // AnchorClick reads back. A prefix changed here has to change there too.
        html += QStringLiteral("<p><IMG src=\"") + HtmlEscape(n.NameLib + n.NamePic) + QStringLiteral("\"><A href=\"#Z_") +
                id + QStringLiteral("\"> <b>") + HtmlEscape(n.Name) + QStringLiteral("</b></A> ") +
                QStringLiteral("<A href=\"#E_") + id +
                QStringLiteral("\"> <B><FONT color=\"#00FF80\">") + tr("Изменить") + QStringLiteral("</FONT></B></A> ") +
                QStringLiteral("<A href=\"#D_") + id +
                QStringLiteral("\"> <B><FONT color=\"#FF0080\">") + tr("Удалить") + QStringLiteral("</FONT></B></A></p>") + QStringLiteral("<p>") +
                text + QStringLiteral("</p>");
    }
    return html;
}

void TFrameZamet::CloseGroupRow(int row) {
    // The next row is removed only if it is a notes row; after a closed group it is another
    // group's row or none. The caller must pass a row that has data, as it is dereferenced below.
    if (row + 1 < m_grid->RowCount() && m_grid->RowData(row + 1) && !m_grid->RowData(row + 1)->FirmRow)
        m_grid->Rows().RemoveRows(row + 1, 1);
    TFirmRowData data = *m_grid->RowData(row);
    data.CardOpen = false;
    m_grid->Rows().SetRowData(row, data);
}

void TFrameZamet::OpenGroupRow(int row, const TNoteGroup& group) {
    // The pictures are handed to the grid before the row whose HTML refers to them is inserted.
    EnsurePictures({group});
    TFirmRowData notes;
    notes.ID = group.ID;
    notes.FirmRow = false;
    m_grid->Rows().InsertRows(row + 1, {THtmlRow{NotesRowHtml(group), notes}});
    // The notes went in below, so `row` still points at the group. CardOpen is what OpenNoteGroup
    // and Refresh go by, so it has to change together with the notes row.
    TFirmRowData data = *m_grid->RowData(row);
    data.CardOpen = true;
    m_grid->Rows().SetRowData(row, data);
    m_grid->FitVisibleRows();
}

void TFrameZamet::OpenNoteGroup(int row) {
    if (row < 0 || row >= m_grid->RowCount() || !m_grid->RowData(row) || !m_grid->RowData(row)->FirmRow) return;
    if (m_grid->RowData(row)->CardOpen) return CloseGroupRow(row);
    // The group is read from the notebook at each opening, so the row shows the notes as stored
    // now. A group that is gone or has no notes stays closed.
    const std::optional<TNoteGroup> group = m_notebook.Group(m_grid->RowData(row)->ID);
    if (!group || group->Notes.empty()) return CloseGroupRow(row);
    OpenGroupRow(row, *group);
}

void TFrameZamet::Refresh() {
    // Open groups are remembered by ID, because the list is rebuilt and row numbers may change.
    QSet<int32_t> open;
    for (int row = 0; row < m_grid->RowCount(); ++row)
        if (const auto& d = m_grid->RowData(row); d && d->FirmRow && d->CardOpen) open.insert(d->ID);
    ListNoteGroups();
    if (open.isEmpty()) return;
    for (const TNoteGroup& g : m_notebook.Groups()) {
        if (!open.contains(g.ID) || g.Notes.empty()) continue;
        // The row is looked up for each group, since every opening pushes the later ones down:
        // with groups at rows 0 and 1, opening the first moves the second to row 2.
        if (const int row = GroupRow(g.ID); row >= 0) OpenGroupRow(row, g);
    }
}

void TFrameZamet::LoadNotesOnMap() {
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    directory::LoadNotesOnMap(m_notebook, m_data.Karta().Map());
    RedrawMap();
}

std::optional<int32_t> TFrameZamet::PlaceNote(const TMapPoint& at) {
    // A note needs a group, so one is made when there are none; if that fails, the window is not
    // opened.
    if (m_notebook.Groups(false).empty() && !m_notebook.EnsureGroup()) {
        Tell(m_notebook.LastError());
        return std::nullopt;
    }
    // Read again, as EnsureGroup may just have added a group; groups.front() below relies on the
    // list not being empty.
    const std::vector<TNoteGroup> groups = m_notebook.Groups(false);
    Refresh();
    TFormPutZamet form(m_icons, groups, window());
    form.SetEditing(false);
    // The group last opened or chosen in the list, else the first.
    int32_t preset = -1;
    if (const QModelIndex current = m_grid->currentIndex(); current.isValid()) preset = GroupOfRow(current.row());
    form.SetGroup(preset >= 0 ? preset : groups.front().ID);
    TNote note;
    std::optional<int32_t> id;
    form.OnSave = [&](const TNote& entered) {
        // The window knows no map point, so it is added to the entered note here. `note` and `id`
        // live outside the handler so that the saved values remain after the window closes. A
        // failed save leaves `id` empty and returns false, which keeps the real window open for
        // another try.
        note = entered;
        note.X = at.X;
        note.Y = at.Y;
        id = m_notebook.AddNote(note);
        if (!id) Tell(m_notebook.LastError());
        return id.has_value();
    };
    if (!RunNoteWindow(form) || !id) return std::nullopt;
    // The ID comes from the notebook and must be set before the map object is made, because
    // showing, editing and deleting find that object by the note's ID.
    note.ID = *id;
    AddNoteObject(m_data.Karta().Map(), note);
    RedrawMap();
    Refresh();
    return id;
}

void TFrameZamet::AnchorClick(const QString& href) {
    // The prefixes are tried in turn: "#E_12" fails the first and calls EditNote(12). A link that
    // matches none is ignored.
    if (auto id = LinkId(href, u"#Z_")) ShowNote(*id);
    else if (auto id = LinkId(href, u"#E_")) EditNote(*id);
    else if (auto id = LinkId(href, u"#D_")) DeleteNote(*id);
}

void TFrameZamet::ShowNote(int32_t noteId) {
    TMapWidget& karta = m_data.Karta();
    const int32_t index = karta.Map().FindByID(NoteObjectId(noteId), false);
    if (index < 0) return;
    const TMpxMapObjectMem& rec = karta.Map().Object(index);
    // The view is centred on the minimum corner of the object's box, at the project's FindScale.
    karta.CentreOn(rec.Box.MinX, rec.Box.MinY, m_data.DM().Project().FindScale);
}

bool TFrameZamet::EditNote(int32_t noteId) {
    const std::optional<TNote> note = m_notebook.Note(noteId);
    if (!note) return false;
    TDataMap& map = m_data.Karta().Map();
    if (const int32_t index = map.FindByID(NoteObjectId(noteId), false); index >= 0) map.EditObject(index);
    TFormPutZamet form(m_icons, m_notebook.Groups(false), window());
    form.SetEditing(true);
    form.SetNote(*note);
    bool saved = false;
    form.OnSave = [&](const TNote& changed) {
        saved = m_notebook.UpdateNote(changed);
        // Tell returns nothing, so the comma operator supplies the false; both returns must be
        // bool for the lambda's return type to be deduced.
        if (!saved) return Tell(m_notebook.LastError()), false;
        // The map follows only what was saved.
        SetNoteObjectIcon(map, changed);
        return true;
    };
    // The window's own result is not needed, as `saved` is set by the handler. The list and the
    // map are refreshed after a cancel as well.
    RunNoteWindow(form);
    Refresh();
    RedrawMap();
    return saved;
}

bool TFrameZamet::DeleteNote(int32_t noteId) {
    TDataMap& map = m_data.Karta().Map();
    // A note without an object on the map is turned down before the question is asked.
    if (map.FindByID(NoteObjectId(noteId), false) < 0) return false;
    if (!Ask(tr("Вы действительно хотите удалить заметку?"))) return false;
    // The notebook goes first: if it refuses, the map object stays and still matches the stored
    // note.
    if (!m_notebook.DeleteNote(noteId)) {
        Tell(m_notebook.LastError());
        return false;
    }
    RemoveNoteObject(map, noteId);
    Refresh();
    RedrawMap();
    return true;
}

std::optional<int32_t> TFrameZamet::AddGroupCommand() {
    std::optional<int32_t> id;
    // Shared by the hook and the dialog. The hook gets a single attempt, while the dialog can call
    // it again until a name is saved or the user cancels.
    auto save = [&](const QString& name) {
        id = m_notebook.AddGroup(name);
        if (!id) Tell(m_notebook.LastError());
        return id.has_value();
    };
    if (OnGroupName) {
        if (const std::optional<QString> name = OnGroupName()) save(*name);
    } else {
        QDialog dialog(window());
        dialog.setWindowTitle(tr("&Добавить группу"));
        auto* form = new QFormLayout(&dialog);
        auto* edit = new QLineEdit;
        edit->setMaxLength(TNotebook::kGroupSize);
        form->addRow(tr("Название группы"), edit);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(tr("Добавить"), QDialogButtonBox::AcceptRole);
        buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
        // Closed once saved: a group that could not be saved keeps its name typed.
        connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (save(edit->text())) dialog.accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        // exec blocks until the dialog closes, so the handlers above can capture the locals by
        // reference.
        dialog.exec();
    }
    Refresh();
    return id;
}

bool TFrameZamet::DeleteGroupCommand(int row) {
    if (row < 0 || row >= m_grid->RowCount() || !m_grid->RowData(row) || !m_grid->RowData(row)->FirmRow) return false;
    if (!Ask(tr("Вы действительно желаете удалить всю группу?\n"
                            "Это приведет к удалению всего содержимого выбранной группы.")))
        return false;
    std::vector<int32_t> notes;
    // DeleteGroup fills `notes` with IDs that are used below to take the objects off the map. The
    // row's data is read here, before Refresh rebuilds the list and `row` loses its meaning.
    if (!m_notebook.DeleteGroup(m_grid->RowData(row)->ID, &notes)) {
        Tell(m_notebook.LastError());
        return false;
    }
    TDataMap& map = m_data.Karta().Map();
    for (int32_t id : notes) RemoveNoteObject(map, id);
    Refresh();
    RedrawMap();
    return true;
}

}  // namespace urbis::directory
