/*
 * Lists firms as HTML rows in a grid, opens their cards in place, marks their addresses on the map
 * and keeps the lists shown before for the back and forward buttons. A firm has one heading row,
 * with FirmRow set, and its open card is the run of rows below with the same ID; the row methods
 * go through FirmRowOf to find the heading. LocateFirm makes a firm the current record of
 * MainTable, and the card, comment and goods reads that follow depend on it. BuildFirmList also
 * fills m_addresses, which ShowAddressMarkers turns into map objects. MapLoaded has to run before
 * the first markers are placed.
 */
#include "directory/firm_list.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "data/data_module.h"
#include "directory/address_markers.h"
#include "directory/card_print.h"
#include "directory/directory_host.h"
#include "directory/html_text.h"
#include "directory/share_texts.h"
#include "directory/transport_trips.h"
#include "map/interact/map_print_dialog.h"
#include "map/interact/map_widget.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "map/view/map_search.h"

namespace urbis::directory {

namespace {


// The button is made without a parent; the layout the constructor puts it in hands it to the
// panel, which then owns it.
QToolButton* PanelButton(const QString& text, const QString& hint, const char* name) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    return b;
}

// The window the user writes a comment on a firm in.
bool CommentWindow(QWidget* parent, QString& text, bool existing, bool& remove) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("urbis::directory::TFrameFirm", "Комментарий"));
    auto* column = new QVBoxLayout(&dialog);
    auto* memo = new QPlainTextEdit(text);
    column->addWidget(memo);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(existing ? QCoreApplication::translate("urbis::directory::TFrameFirm", "Изменить") : QCoreApplication::translate("urbis::directory::TFrameFirm", "Добавить"),
                                           QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("Button1"));
    QPushButton* drop = buttons->addButton(QCoreApplication::translate("urbis::directory::TFrameFirm", "Удалить"), QDialogButtonBox::DestructiveRole);
    drop->setObjectName(QStringLiteral("Button3"));
    drop->setVisible(existing);
    QPushButton* cancel = buttons->addButton(QCoreApplication::translate("urbis::directory::TFrameFirm", "Отменить"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    column->addWidget(buttons);
    // Cleared before the window opens, so that only the delete button can set it. That button also
    // closes with accept, so a caller gets true for both saving and deleting and has to test
    // remove before using the text.
    remove = false;
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(drop, &QPushButton::clicked, &dialog, [&] {
        remove = true;
        dialog.accept();
    });
    memo->setFocus();
    // Cancelling or closing the window leaves the caller's text as it came.
    if (dialog.exec() != QDialog::Accepted) return false;
    text = memo->toPlainText();
    return true;
}

// The firms' rows, painted by turns in two greys, favourites in their own colour.
std::vector<THtmlRow> FirmRows(const std::vector<TFirmSummary>& firms, QString (*html)(const TFirmSummary&)) {
    std::vector<THtmlRow> rows;
    // One place more than the firms, for the "more" row BuildFirmList may add after them.
    rows.reserve(firms.size() + 1);
    for (const auto& f : firms) {
        TFirmRowData data;
        data.ID = f.ID;
        data.Coloured = true;
        data.FirmRow = true;
        // The size is taken before this row is added: the first firm gives (0 + 1) % 2 = 1 and the
        // odd grey, the second (1 + 1) % 2 = 0 and the even one. Favourites take a turn too, so
        // the greys after them do not shift.
        data.Color = f.Favorite ? f.FavoriteColor : ((rows.size() + 1) % 2 ? kOddRow : kEvenRow);
        rows.push_back({html(f), data});
    }
    return rows;
}

}  // namespace

TFrameFirm::TFrameFirm(TDataHost& data, TMapFocusHost& focus, TCategoryHost& categories, TReportHost& reports, QWidget* parent) : QWidget(parent), m_data(data), m_focus(focus), m_categories(categories), m_reports(reports) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    m_showFirm = PanelButton(tr("На карте"), ShowMarkersHint(), "ButtonShowFirm");
    m_showFirm->setCheckable(true);
    QToolButton* openAll = PanelButton(QStringLiteral("⊞"), tr("&Развернуть все карточки"), "sSpeedButton1");
    QToolButton* closeAll = PanelButton(QStringLiteral("⊟"), tr("&Свернуть все карточки"), "sSpeedButton2");
    QToolButton* print = PanelButton(QStringLiteral("⎙"), tr("Печать карточек"), "sSpeedButton3");
    m_back = PanelButton(QStringLiteral("◀"), tr("Предыдущий список фирм"), "sSpeedButton4");
    m_forward = PanelButton(QStringLiteral("▶"), tr("Следующий список фирм"), "sSpeedButton5");
    for (QToolButton* b : {m_showFirm, openAll, closeAll, print}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    column->addLayout(buttons);

    m_grid = new THtmlGrid;
    m_grid->setObjectName(QStringLiteral("SpisokFirm"));
    // With this policy a right click on the grid comes as a signal carrying its position, from
    // which the row is found; contextMenuEvent is left with clicks elsewhere on the panel.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse moves arrive at the viewport and key presses at the grid itself, so eventFilter has to
    // watch both.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    column->addWidget(m_grid, 1);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("HTMLStatusBar1"));
    m_status->setContentsMargins(4, 1, 4, 1);
    column->addWidget(m_status);

    connect(m_showFirm, &QToolButton::clicked, this, [this] { ShowAddressMarkers(!m_markersShown); });
    connect(openAll, &QToolButton::clicked, this, [this] { OpenAllCards(); });
    connect(closeAll, &QToolButton::clicked, this, [this] { CloseAllCards(); });
    connect(print, &QToolButton::clicked, this, [this] { PrintCards(); });
    connect(m_back, &QToolButton::clicked, this, [this] { HistoryBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { HistoryForward(); });
    connect(m_grid, &THtmlGrid::rowClicked, this, [this](int row) { RowClick(row); });
    connect(m_grid, &THtmlGrid::anchorClicked, this, [this](const QString& href, int) { AnchorClick(href); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PopupMenu(m_grid->viewport()->mapToGlobal(at), m_grid->rowAt(at.y())); });
    // Needs m_back and m_forward, so it comes after they are made; with no history yet both start
    // disabled.
    UpdateHistoryButtons();
}

TFrameFirm::~TFrameFirm() = default;

data::TDM& TFrameFirm::DM() { return m_data.DM(); }

// Remembers how many objects the map has before any marker is added. RemoveMarkers passes this
// number on as the place where markers begin, so calling this with markers on the map would count
// them as part of the city.
void TFrameFirm::MapLoaded() { m_objectsAtStart = m_data.Karta().Map().ObjectCount(); }

// ---- the list ------------------------------------------------------------------------------------

void TFrameFirm::ClearFirmList() { m_grid->Rows().Clear(); }

// The number is kept as well as shown: PrintCards asks about it and takes 0 as nothing listed, and
// RecordHistory stores it.
void TFrameFirm::ShowCount(int count) {
    m_firmCount = count;
    m_status->setText(FirmCountText() + QString::number(count));
}

// Refills the grid from the tables as they are filtered now. With firstShow the shorter
// MainTable1stShow is tried first, and MainTable is read when that gives no firm. Neither the
// markers nor the history are touched here: m_addresses is new after this call while the map still
// has the old markers, so a caller that wants them to agree calls RenewMarkers.
void TFrameFirm::BuildFirmList(bool firstShow) {
    data::TDM& dm = DM();
    data::TTableView& firms = dm[QStringLiteral("MainTable")];
    if (dm.FavouritesMode) firms.SetFiltered(true);
    m_grid->Delegate().ClearCache();
    m_addresses.clear();
    // An empty table counts as nothing found only while the filter is on. The filter is then
    // dropped so that later lookups search all firms. The message row has no row data, and that is
    // how RowClick, AnchorClick and PopupMenu know there is no firm to act on.
    if (firms.Filtered() && firms.IsEmpty()) {
        firms.SetFiltered(false);
        m_grid->Rows().SetRows({{NothingFoundText(), std::nullopt}});
        ShowCount(0);
        return;
    }
    std::vector<TFirmSummary> listed;
    if (firstShow) {
        dm[QStringLiteral("MainTable1stShow")].FilterChanged();
        listed = ReadFirmSummaries(dm, QStringLiteral("MainTable1stShow"));
    }
    // From here on what was read decides, not what was asked for: a first-show request that fell
    // back to MainTable gets the ordinary rows and no "more" row.
    const bool firstShown = !listed.empty();
    if (!firstShown) listed = ReadFirmSummaries(dm, QStringLiteral("MainTable"));
    std::vector<int32_t> ids;
    ids.reserve(listed.size());
    for (const auto& f : listed) ids.push_back(f.ID);
    m_addresses = ReadFirmAddresses(dm, ids);
    // Uses the addresses read just above, and has to run before the rows are made from the
    // summaries.
    SetOpenStates(listed, m_addresses, CityClock());
    std::vector<THtmlRow> rows = FirmRows(listed, firstShown ? FirstShowRowHtml : FirmRowHtml);
    // With 8 first-show firms and 50 records in MainTable the grid gets 9 rows, while the count
    // shown below stays 8. The last row has no data, so it is not taken for a firm.
    if (firstShown && firms.RecordCount() > static_cast<int>(listed.size()))
        rows.push_back({MoreRowHtml(m_categories.CurrentCategory()), std::nullopt});
    m_grid->Rows().SetRows(std::move(rows));
    ShowCount(static_cast<int>(listed.size()));
    // A single firm is shown opened; a single first-show firm as if clicked.
    if (listed.size() == 1) firstShown ? RowClick(0) : OpenCard(0);
}

// Walks up from the row to the nearest heading: with a heading at 3 and its card in 4 and 5, row 5
// gives 3. A row past the end starts from the last one, and a negative row or a list without firms
// gives -1. A row without data, such as the "more" row, also leads to the firm above it, so
// callers that mind have to test the row first.
int TFrameFirm::FirmRowOf(int row) const {
    for (int r = std::min(row, m_grid->RowCount() - 1); r >= 0; --r)
        if (const auto& data = m_grid->RowData(r); data && data->FirmRow) return r;
    return -1;
}

// Moves the current record of MainTable, and callers rely on that as much as on the result: they
// read RemarksTable, TovarTable and AddressTable straight afterwards without naming the firm. A
// filter on the table can hide a firm that is in the list.
bool TFrameFirm::LocateFirm(int32_t id) {
    data::TTableView& firms = DM()[QStringLiteral("MainTable")];
    return firms.Locate(QStringLiteral("ID"), id);
}

// Opens the card of the firm the row belongs to. A card already open is taken out and built again
// from the data, which is how EditComment makes a changed comment appear.
void TFrameFirm::OpenCard(int row) {
    const int firmRow = FirmRowOf(row);
    if (firmRow < 0) return;
    // A copy, because the rows it comes from are removed and inserted below.
    TFirmRowData data = *m_grid->RowData(firmRow);
    if (!LocateFirm(data.ID)) {
        // A firm shown but gone since (or hidden by a favourites filter) is
        // found among all firms.
        data::TTableView& firms = DM()[QStringLiteral("MainTable")];
        // Put back when the firm is not found even among all firms; once it is found, the filter
        // stays off.
        const bool filtered = firms.Filtered();
        firms.SetFiltered(false);
        if (!LocateFirm(data.ID)) {
            firms.SetFiltered(filtered);
            return;
        }
    }
    const QStringList parts = FirmCardParts(DM());
    if (data.CardOpen) CloseCard(firmRow);
    std::vector<THtmlRow> cardRows;
    // Card rows carry the firm's ID but are not headings. CloseCard and OpenCardTexts find the end
    // of a card by exactly this.
    for (const QString& part : parts) cardRows.push_back({part, TFirmRowData{data.ID, true, kWhite, false, false}});
    m_grid->Rows().InsertRows(firmRow + 1, std::move(cardRows));
    // Written last: CloseCard above may have just cleared the mark in the grid. The heading's
    // index still holds, since rows were changed only below it.
    data.CardOpen = true;
    m_grid->Rows().SetRowData(firmRow, data);
}

// Removes the rows after the heading up to the first one without data, with another ID or with a
// heading of its own. For a heading at 2 with card rows 3 to 5, end stops at 6 and 3 rows go from
// row 3. Without a card, end stays next to the heading and only the mark is cleared.
void TFrameFirm::CloseCard(int row) {
    const int firmRow = FirmRowOf(row);
    if (firmRow < 0) return;
    TFirmRowData data = *m_grid->RowData(firmRow);
    int end = firmRow + 1;
    while (end < m_grid->RowCount()) {
        const auto& d = m_grid->RowData(end);
        if (!d || d->FirmRow || d->ID != data.ID) break;
        ++end;
    }
    if (end > firmRow + 1) m_grid->Rows().RemoveRows(firmRow + 1, end - firmRow - 1);
    data.CardOpen = false;
    m_grid->Rows().SetRowData(firmRow, data);
}

// RowCount is asked again at each step because OpenCard adds rows. The loop then passes over the
// new card rows, as they are not headings, and a firm whose card could not be opened is simply
// left closed.
void TFrameFirm::OpenAllCards() {
    for (int r = 0; r < m_grid->RowCount(); ++r)
        if (const auto& d = m_grid->RowData(r); d && d->FirmRow && !d->CardOpen) OpenCard(r);
}

// Goes from the bottom up: closing a card removes rows only below its heading, so the indexes
// still to be visited stay right.
void TFrameFirm::CloseAllCards() {
    for (int r = m_grid->RowCount() - 1; r >= 0; --r)
        if (const auto& d = m_grid->RowData(r); d && d->FirmRow && d->CardOpen) CloseCard(r);
}

// Only a click on the heading of an open card closes it. A click on a row of the card itself goes
// to OpenCard, which builds the card anew and leaves it open.
void TFrameFirm::RowClick(int row) {
    if (row < 0 || row >= m_grid->RowCount() || !m_grid->RowData(row)) return;
    const TFirmRowData data = *m_grid->RowData(row);
    if (data.FirmRow && data.CardOpen) CloseCard(row);
    else OpenCard(row);
}

// Carries out a link from a row, chosen by its prefix, and the order of the tests matters.
// "#More_" and "#photo" come first because they work without a listed firm. Address, stop and
// error links come before the selected address is cleared, and links to the outside come last.
void TFrameFirm::AnchorClick(const QString& href) {
    m_focus.HideBuildingCard();
    if (const auto more = LinkId(href, u"#More_")) {
        m_categories.ShowCategoryFirms(false, *more);
        RenewMarkers();
        return;
    }
    if (href == QLatin1String("#photo")) {
        m_reports.ShowPhotoWindow();
        return;
    }
    // Nothing listed: the list's own links have nothing to act on.
    if (m_grid->RowCount() == 0 || (m_grid->RowCount() == 1 && !m_grid->RowData(0))) return;
    // An address or stop link without exactly three parts does nothing, and still ends here, so it
    // is not tried as another kind of link.
    if (const auto parts = LinkParts(href, u"#A_")) {
        if (parts->size() == 3) m_focus.ShowAddress((*parts)[0], (*parts)[1], (*parts)[2]);
        return;
    }
    if (const auto parts = LinkParts(href, u"#N_")) {
        if (parts->size() == 3) ShowNearestStop((*parts)[1], (*parts)[2]);
        return;
    }
    if (const auto firmName = LinkText(href, u"#E_")) {
        m_reports.ReportError(*firmName);
        return;
    }
    // The links below lead away from the address last shown, so its selection goes first, even
    // when the link then turns out to do nothing.
    m_focus.ClearSelectedAddress();
    if (const auto firm = LinkId(href, u"#S_")) {
        m_reports.ShowArticle(*firm);
        return;
    }
    if (const auto category = LinkId(href, u"#K_")) {
        // While a category search is running the click is dropped before the chosen categories are
        // changed.
        if (m_categories.CategorySearchBusy()) return;
        m_categories.SetCategories(*category, *category);
        m_categories.ShowCategoryFirms(true, *category);
        m_focus.SetLogosVisible(true);
        RenewMarkers();
        return;
    }
    // An inner link that nothing above knew stops here and is not handed to the system.
    if (href.startsWith(QLatin1Char('#'))) return;
    // Web pages and mail only: a link in a publisher's data opens nothing else.
    const QUrl url(href);
    if (SystemMayOpen(url)) QDesktopServices::openUrl(url);
}

// ---- the map --------------------------------------------------------------------------------------

void TFrameFirm::ShowNearestStop(const QString& street, const QString& house) {
    // The link's texts are Unicode while the map's search works in cp1251, so street and house are
    // converted before the lookup.
    TMapWidget& karta = m_data.Karta();
    const TStopNearAddress near = NearestStopToAddress(karta.Search(), cp1251::FromUtf8(street.toStdString()),
                                                       cp1251::FromUtf8(house.toStdString()));
    if (near.Stop < 0) return;
    // near.Stop is an index into the map's objects and SelectEndStop takes an object's ID; the
    // flight and the blinking below use the indexes.
    m_focus.SelectEndStop(karta.Map().Object(near.Stop).ID);
    // The scale is at least 2: a FindScale of 1.5 gives 2, one of 4 stays 4.
    m_focus.FlyToFound({near.Building, near.Stop}, std::max(m_focus.FindScale(), 2.0));
    m_focus.BlinkObjects({near.Building, near.Stop});
}

// Marks the list shown now, with flights switched off while the view is moved to the markers, and
// then puts the user's setting back. It turns the markers on even if they were off.
void TFrameFirm::RenewMarkers() {
    const bool flights = m_focus.FlightsOn();
    m_focus.SetFlightsOn(false);
    ShowAddressMarkers(true);
    m_focus.SetFlightsOn(flights);
}

// Takes out firm markers only from the index kept by MapLoaded on, so the city's own objects stay.
// The addresses lose their building indexes with them. m_markersShown is left for the caller to
// set.
void TFrameFirm::RemoveMarkers() {
    RemoveAddressMarkers(m_data.Karta().Map(), category::kFirmBuilding, m_objectsAtStart);
    for (auto& a : m_addresses) a.BuildingIndex = -1;
    m_markerObjects.clear();
}

// Joins markers that lie close together on the screen. The groups are worked out again at each
// call from the present view, in the map widget's pixels, so painting and clicking see the same
// ones without anything to keep up to date.
std::vector<TFrameFirm::TMarkerGroup> TFrameFirm::MarkerGroups() const {
    std::vector<TMarkerGroup> groups;
    if (!m_markersShown || m_markerObjects.empty()) return groups;
    TMapWidget& karta = m_data.Karta();
    const TDataMap& map = karta.Map();
    std::vector<std::pair<float, float>> points;
    std::vector<int32_t> objects;
    for (int32_t m : m_markerObjects) {
        // An index no longer in the map's list is left out of points and objects alike. Both have
        // to stay in step, because a cluster names its members by their place in points.
        if (!map.InList(m)) continue;
        const TMapBox b = BoundsBox(map.Object(m));
        const QPointF at = karta.ToClient({(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2});
        points.emplace_back(static_cast<float>(at.x()), static_cast<float>(at.y()));
        objects.push_back(m);
    }
    for (const TMarkerCluster& c : ClusterMarkers(points, kMarkerGroupDistance)) {
        TMarkerGroup g;
        g.Centre = QPointF(c.X, c.Y);
        // Wide enough to cover the pictures of its members.
        double reach = 0;
        for (size_t i : c.Members) {
            g.Markers.push_back(objects[i]);
            reach = std::max(reach, static_cast<double>(std::hypot(points[i].first - c.X, points[i].second - c.Y)));
        }
        // Held between 13 and 40 pixels: a reach of 0 gives 10 and is raised to 13, 20 gives 30,
        // and 50 gives 60 and is cut to 40.
        g.Radius = std::min(40.0, std::max(13.0, reach + 10));
        groups.push_back(std::move(g));
    }
    return groups;
}

// Called from the map's overlay callback set in ShowAddressMarkers. A group becomes a disc with
// the number of its markers.
void TFrameFirm::PaintMarkerGroups(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    // Where the map hides the markers' own pictures (their category is not
    // shown at this scale), a marker alone is a small disc of its own.
    const bool picturesShown = m_data.Karta().Map().IsCategoryVisible(category::kFirmBuilding);
    for (const TMarkerGroup& g : MarkerGroups()) {
        if (g.Markers.size() < 2) {
            if (picturesShown) continue;
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(QColor(0xC0, 0x1F, 0x2F, 235));
            p.drawEllipse(g.Centre, 6, 6);
            continue;
        }
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0xC0, 0x1F, 0x2F, 235));
        p.drawEllipse(g.Centre, g.Radius, g.Radius);
        p.setPen(Qt::white);
        p.drawText(QRectF(g.Centre.x() - g.Radius, g.Centre.y() - g.Radius, 2 * g.Radius, 2 * g.Radius), Qt::AlignCenter,
                   QString::number(g.Markers.size()));
    }
}

// Returns true only if the point hit a group, and eventFilter then keeps the press from the map.
// The singles passed over are the ones PaintMarkerGroups leaves out; a lone disc is drawn with
// radius 6 but answers within 8, which makes it easier to hit.
bool TFrameFirm::OpenMarkerGroupAt(QPointF client) {
    const bool picturesShown = m_data.Karta().Map().IsCategoryVisible(category::kFirmBuilding);
    for (const TMarkerGroup& g : MarkerGroups()) {
        // A marker alone opens too while it is only a disc.
        if ((g.Markers.size() < 2 && picturesShown) ||
            std::hypot(client.x() - g.Centre.x(), client.y() - g.Centre.y()) > (g.Markers.size() < 2 ? 8 : g.Radius))
            continue;
        TMapWidget& karta = m_data.Karta();
        const TMapView& view = karta.View();
        // Their own box, and at least twice as near: a group on one building opens no further than that.
        const TMarkersFit fit = FitMarkers(karta.Map(), view, g.Markers,
                                           std::max(m_focus.FindScale(), view.Scale() * 8));
        // At a scale of 3 with a FindScale of 10, FitMarkers is given max(10, 24) = 24 as its
        // limit; if the box then fits at 4, the view still goes to 6, twice the present scale.
        m_focus.BringIntoView(fit.X, fit.Y, std::max(fit.Scale, view.Scale() * 2));
        return true;
    }
    return false;
}

// Puts the markers of the listed firms on the map or takes them off. Old markers go first in both
// cases, so calling this with true again renews them and does not double them.
void TFrameFirm::ShowAddressMarkers(bool on) {
    TMapWidget& karta = m_data.Karta();
    TDataMap& map = karta.Map();
    if (m_markersShown || !on) RemoveMarkers();
    m_markersShown = false;
    if (on) {
        DM().ResultIDs.Assign(ListedFirmIds());
        // Made in the order of m_addresses, so that the building found for place i can be copied
        // back to address i below.
        std::vector<TMarkerAddress> places;
        places.reserve(m_addresses.size());
        for (const auto& ref : m_addresses) places.push_back({ref.Street, ref.House});
        const std::vector<int32_t> markers =
            PlaceAddressMarkers(map, places, {category::kFirmBuilding, "1", false});
        for (size_t i = 0; i < places.size(); ++i) m_addresses[i].BuildingIndex = places[i].BuildingIndex;
        m_markerObjects = markers;
        // Every marker in sight: their box fills the view, no nearer than
        // the scale for found objects, no farther than the whole city.
        if (!markers.empty()) {
            const TMarkersFit fit = FitMarkers(map, karta.View(), markers,
                                               DM().Project().FindScale);
            m_focus.BringIntoView(fit.X, fit.Y, fit.Scale);
        }
        // Set even when no address led to a building: the button then stays pressed, with no
        // markers and the view where it was.
        m_markersShown = true;
        // Done once only. Wrapping the overlay again at each showing would paint the groups
        // several times over.
        if (!m_watchedMap) {
            m_watchedMap = &karta;
            karta.installEventFilter(this);
            // Whatever else draws over the map (a planned journey) draws first.
            karta.OnPaintOverlay = [self = QPointer<TFrameFirm>(this), before = karta.OnPaintOverlay](QPainter& p) {
                if (before) before(p);
                // The map may outlive this panel. The pointer is then null, and only what was
                // drawn before the panel came is still drawn.
                if (self) self->PaintMarkerGroups(p);
            };
        }
    }
    // A click has already toggled the checkable button by itself, and RenewMarkers shows markers
    // without a click, so the button is set from the real state.
    m_showFirm->setChecked(m_markersShown);
    m_showFirm->setToolTip(m_markersShown ? HideMarkersHint() : ShowMarkersHint());
    karta.RequestRedraw();
    // Dropped whether the markers go on or off, so that later lookups find firms outside the last
    // filter.
    DM()[QStringLiteral("MainTable")].SetFiltered(false);
}

// Reads the firms from the headings in the grid, in the order shown; card rows, the message and
// the "more" row are left out.
std::vector<int32_t> TFrameFirm::ListedFirmIds() const {
    std::vector<int32_t> ids;
    for (const THtmlRow& row : m_grid->Rows().Rows())
        if (row.Data && row.Data->FirmRow) ids.push_back(row.Data->ID);
    return ids;
}

// ---- history --------------------------------------------------------------------------------------

void TFrameFirm::ResetHistory() {
    m_history.Clear();
    UpdateHistoryButtons();
}

// Call it once the grid is filled: the rows are taken as they stand, open cards among them.
// Favourites are not recorded.
void TFrameFirm::RecordHistory() {
    if (m_favourites) return;
    m_history.Record({m_grid->Rows().Rows(), m_firmCount});
    UpdateHistoryButtons();
}

bool TFrameFirm::CanGoBack() const { return !m_favourites && m_history.CanGoBack(); }
bool TFrameFirm::CanGoForward() const { return !m_favourites && m_history.CanGoForward(); }

// With no earlier list Back gives null and the grid stays as it is.
void TFrameFirm::HistoryBack() {
    if (!m_favourites)
        if (const THistoryItem* item = m_history.Back()) ShowHistoryItem(*item);
}

void TFrameFirm::HistoryForward() {
    if (!m_favourites)
        if (const THistoryItem* item = m_history.Forward()) ShowHistoryItem(*item);
}

// Puts the kept rows back without building them again, but reads the addresses anew, since the
// markers are placed from them. The markers on the map are not renewed here.
void TFrameFirm::ShowHistoryItem(const THistoryItem& item) {
    m_grid->Rows().SetRows(item.Rows);
    const std::vector<int32_t> ids = ListedFirmIds();
    DM().ResultIDs.Assign(ids);
    m_addresses = ReadFirmAddresses(DM(), ids);
    // Counted from the headings, so a kept "nothing found" message shows 0.
    ShowCount(static_cast<int>(ids.size()));
    DM()[QStringLiteral("MainTable")].SetFiltered(false);
    UpdateHistoryButtons();
}

void TFrameFirm::UpdateHistoryButtons() {
    m_back->setEnabled(CanGoBack());
    m_forward->setEnabled(CanGoForward());
}

// ---- favourites, comments, clipboard ---------------------------------------------------------------

void TFrameFirm::SetFavouritesMode(bool on) {
    // Governs the menu, the Delete key and the history; BuildFirmList looks at the data module's
    // own FavouritesMode instead, which is not changed here. The history is kept, and its buttons
    // come back when the mode ends.
    m_favourites = on;
    UpdateHistoryButtons();
}

void TFrameFirm::AddToFavourites(int row) {
    const int firmRow = FirmRowOf(row);
    if (firmRow < 0 || !LocateFirm(m_grid->RowData(firmRow)->ID)) return;
    // The user's own list, in the user database: the publisher's file stays as it came.
    DM().AddFavourite(m_grid->RowData(firmRow)->ID);
}

// The list is built anew without the firm, so cards that were open come back closed, except that a
// single firm left is opened.
void TFrameFirm::RemoveFromFavourites(int row) {
    const int firmRow = FirmRowOf(row);
    if (firmRow < 0 || !LocateFirm(m_grid->RowData(firmRow)->ID)) return;
    DM().RemoveFavourite(m_grid->RowData(firmRow)->ID);
    BuildFirmList(false);
}

// A row of -1, from a menu opened beside the rows, means the first firm. LocateFirm has to succeed
// before RemarksTable is read, because the comment found there is that of the current firm.
void TFrameFirm::EditComment(int row) {
    const int firmRow = FirmRowOf(std::max(row, 0));
    if (firmRow < 0 || !LocateFirm(m_grid->RowData(firmRow)->ID)) return;
    const int32_t id = m_grid->RowData(firmRow)->ID;
    data::TTableView& comments = DM()[QStringLiteral("RemarksTable")];
    comments.First();
    const bool existing = !comments.IsEmpty();
    QString text = existing ? comments.Text(QStringLiteral("Text")) : QString();
    bool remove = false;
    // OnEditComment, when set, replaces the window under the same terms: false changes nothing,
    // and remove set to true deletes.
    const bool accepted = OnEditComment ? OnEditComment(text, existing, remove) : CommentWindow(this, text, existing, remove);
    if (!accepted) return;
    if (remove) {
        if (existing) comments.Delete();
    } else {
        // Only a new comment needs its Link to the firm; an existing one already has it. The text
        // is set between Edit or Append and Post in both cases.
        if (existing) comments.Edit();
        else comments.Append(), comments.SetValue(QStringLiteral("Link"), id);
        comments.SetValue(QStringLiteral("Text"), text);
        comments.Post();
    }
    // Builds the card again with the new comment, and opens it if it was closed.
    OpenCard(firmRow);
}

// The chosen colour is packed with red in the lowest byte: red 255, green 128 and blue 0 give 255
// + 128 * 256 = 33023.
void TFrameFirm::ColourFirm(int row) {
    const int firmRow = FirmRowOf(std::max(row, 0));
    if (firmRow < 0) return;
    const int32_t id = m_grid->RowData(firmRow)->ID;
    const QColor current = RowColor(*m_grid->RowData(firmRow)).value_or(QColor(Qt::white));
    const QColor chosen = OnPickColour ? OnPickColour(current) : QColorDialog::getColor(current, this);
    // A cancelled colour dialog gives an invalid colour, and nothing is saved.
    if (!chosen.isValid()) return;
    // The user's colour, in the user database: the publisher's file stays as it came.
    if (!DM().SetFirmColour(id, chosen.red() | chosen.green() << 8 | chosen.blue() << 16))
        QMessageBox::warning(this, tr("Цвет фирмы"), tr("Не удалось сохранить цвет фирмы."));
    BuildFirmList(false);
}

// Passing no colour takes the user's own away; the rebuilt list then paints the row as
// BuildFirmList finds it.
void TFrameFirm::UncolourFirm(int row) {
    const int firmRow = FirmRowOf(std::max(row, 0));
    if (firmRow < 0) return;
    DM().SetFirmColour(m_grid->RowData(firmRow)->ID, std::nullopt);
    BuildFirmList(false);
}

// Opens a short card, put together here and not by FirmCardParts, under each closed firm and
// copies these texts. Cards already open are skipped, so when all are open the system clipboard
// keeps what it had.
void TFrameFirm::CopyCards() {
    m_clipboard.clear();
    data::TDM& dm = DM();
    for (int r = 0; r < m_grid->RowCount(); ++r) {
        const auto& d = m_grid->RowData(r);
        // LocateFirm is tested last, so the record moves only for firms that will be copied; the
        // goods and addresses below are read for that firm.
        if (!d || !d->FirmRow || d->CardOpen || !LocateFirm(d->ID)) continue;
        data::TTableView& goods = dm[QStringLiteral("TovarTable")];
        QString categories;
        for (goods.First(); !goods.Eof(); goods.Next()) categories += goods.Text(QStringLiteral("KATEGSTR"));
        const QString lower = categories.toLower();
        // untranslated: words matched in the firms' data
        const bool cashMachine = lower.contains(QStringLiteral("банкомат")) || lower.contains(QStringLiteral("терминал"));
        QStringList addresses;
        data::TTableView& a = dm[QStringLiteral("AddressTable")];
        for (a.First(); !a.Eof(); a.Next()) {
            QString text;
            if (!a.IsNull(QStringLiteral("OTDEL"))) text += a.Text(QStringLiteral("OTDEL"));
            if (const QString street = a.Text(QStringLiteral("StreetStr")); !street.isEmpty())
                text += street + QLatin1Char(' ') + a.Text(QStringLiteral("HOUSE")) + QLatin1Char(' ') + a.Text(QStringLiteral("OFFICE"));
            if (const QString phone = a.Text(QStringLiteral("PHONE")); !phone.isEmpty()) text += phone;
            if (const QString fax = a.Text(QStringLiteral("FAX")); !fax.trimmed().isEmpty()) text += QStringLiteral(", ") + fax;
            addresses << text;
        }
        data::TTableView& firm = dm[QStringLiteral("MainTable")];
        // For a firm whose categories name a cash machine or terminal the categories are left out
        // and the addresses run together without breaks.
        QString card = cashMachine ? addresses.join(QString()) : categories + QStringLiteral("<BR>") + addresses.join(QStringLiteral("<BR>")) + QStringLiteral("<BR>");
        card += firm.Text(QStringLiteral("WWW")) + firm.Text(QStringLiteral("EMAIL"));
        TFirmRowData data = *d;
        data.CardOpen = true;
        m_grid->Rows().SetRowData(r, data);
        // The whole text is escaped first and only the line breaks are turned back, so "a<b<BR>"
        // becomes "a&lt;b<BR>": other signs in the data show as text and do not act as markup.
        m_grid->Rows().InsertRows(r + 1, {THtmlRow{HtmlEscape(card).replace(QStringLiteral("&lt;BR&gt;"), QStringLiteral("<BR>")),
                                                   TFirmRowData{d->ID, true, kWhite, false, false}}});
        // Steps over the card row just inserted; the loop's own step then reaches the next row.
        ++r;
        m_clipboard += QString(card).replace(QStringLiteral("<BR>"), QStringLiteral("\n")) + QStringLiteral("; ");
        QApplication::clipboard()->setText(m_clipboard);
    }
}

// Gives one text for each open card, in list order. The card's rows are gathered by the same end
// test as in CloseCard, so the two have to change together.
QStringList TFrameFirm::OpenCardTexts() const {
    QStringList texts;
    for (int r = 0; r < m_grid->RowCount(); ++r) {
        const auto& d = m_grid->RowData(r);
        if (!d || !d->FirmRow || !d->CardOpen) continue;
        QStringList card;
        for (int c = r + 1; c < m_grid->RowCount(); ++c) {
            const auto& cd = m_grid->RowData(c);
            if (!cd || cd->FirmRow || cd->ID != d->ID) break;
            card << m_grid->Rows().Row(c).Html;
        }
        texts << CardPrintText(m_grid->Rows().Row(r).Html, card);
    }
    return texts;
}

// Prints only the open cards if there are any; with none open it offers to open the whole list
// first. The hooks OnAsk and OnPrintCards, when set, stand in for the question box and for the
// printer.
void TFrameFirm::PrintCards() {
    QStringList texts = OpenCardTexts();
    auto ask = [this](const QString& text) {
        if (OnAsk) return OnAsk(text);
        return QMessageBox::question(this, tr("Печать карточек"), text) == QMessageBox::Yes;
    };
    if (texts.isEmpty()) {
        if (m_firmCount == 0) return;  // nothing listed
        if (!ask(tr("Нет развернутых карточек организаций!\nРазвернуть все карточки (%1 шт.) и распечатать?")
                     .arg(m_firmCount)))
            return;
        OpenAllCards();
        texts = OpenCardTexts();
        // The question was answered yes, but no card could be opened, so there is nothing to
        // print.
        if (texts.isEmpty()) return;
    } else if (!ask(tr("Выбрано для печати  (%1 карточек организаций.)\nНапечатать их?").arg(texts.size()))) {
        return;
    }
    if (OnPrintCards) {
        OnPrintCards(texts);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrintDestination(printer, this, tr("Печать карточек"), tr("карточки.pdf"))) return;
    QString error;
    if (!PrintCardTexts(texts, m_grid->Delegate().Pictures(), printer, &error))
        QMessageBox::warning(this, tr("Печать карточек"), error);
}

bool TFrameFirm::eventFilter(QObject* watched, QEvent* event) {
    // The map is known by the pointer kept when the filter went on: asking
    // the host for it here would call into a window that may be going away.
    if (m_watchedMap && watched == m_watchedMap && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        // Returning true keeps the press from the map. A press that hits no group, or another
        // button, goes on as usual.
        if (press->button() == Qt::LeftButton && OpenMarkerGroupAt(press->position())) return true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseMove) {
        // Over the list, the map's card goes and the list takes the keys.
        m_focus.HideBuildingCard();
        if (!m_grid->hasFocus()) m_grid->setFocus();
    } else if (watched == m_grid && event->type() == QEvent::KeyPress && m_favourites &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Without a current row this is -1, for which RemoveFromFavourites does nothing.
        RemoveFromFavourites(m_grid->currentIndex().row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Reached by right clicks outside the grid, where no row is meant; -1 gives the menu without the
// entries for one firm.
void TFrameFirm::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu(event->globalPos(), -1);
}

void TFrameFirm::PopupMenu(QPoint globalPos, int row) {
    // A single row without data is the "nothing found" message, and then there is no menu at all.
    const bool listed = m_grid->RowCount() > 1 || (m_grid->RowCount() == 1 && m_grid->RowData(0));
    if (!listed) return;
    // Without a row the first firm is taken, as in EditComment, so the caption tells whether the
    // comment that would be edited exists.
    const int firmRow = FirmRowOf(row < 0 ? 0 : row);
    bool hasComment = false;
    if (firmRow >= 0 && LocateFirm(m_grid->RowData(firmRow)->ID)) {
        data::TTableView& comments = DM()[QStringLiteral("RemarksTable")];
        comments.First();
        hasComment = !comments.IsEmpty();
    }
    const QString commentCaption = hasComment ? tr("Изменить &коментарий") : tr("Добавить &коментарий");
    QMenu menu(this);
    QAction* comment = menu.addAction(commentCaption, this, [this, row] { EditComment(row); });
    comment->setVisible(row >= 0 || m_favourites);
    if (m_favourites) {
        menu.addAction(tr("Удалить из &избранного"), this, [this, row] { RemoveFromFavourites(row); });
    } else {
        // Without a row the entry stays visible but disabled.
        menu.addAction(tr("Добавить в &избранное"), this, [this, row] { AddToFavourites(row); })->setEnabled(row >= 0);
        menu.addAction(tr("Выделить &цветом..."), this, [this, row] { ColourFirm(row); })->setEnabled(row >= 0);
        // Offered only when the user has given this firm a colour of their own.
        if (row >= 0 && firmRow >= 0 && DM().FirmColours().count(m_grid->RowData(firmRow)->ID))
            menu.addAction(tr("Снять своё выделение цвето&м"), this, [this, row] { UncolourFirm(row); });
        menu.addSeparator();
        menu.addAction(tr("&Развернуть все карточки"), this, [this] { OpenAllCards(); });
        menu.addAction(tr("&Свернуть все карточки"), this, [this] { CloseAllCards(); });
        menu.addSeparator();
        menu.addAction(tr("Копировать карточки в &буфер"), this, [this] { CopyCards(); });
    }
    // The firm under the mouse shared: its card as text, its first address
    // as text and as a "geo:" link to its building.
    if (row >= 0 && firmRow >= 0) {
        // The card's text is read when its entry is chosen. Address and link are worked out now,
        // because whether they are empty decides if their entries are enabled.
        const int32_t id = m_grid->RowData(firmRow)->ID;
        const std::vector<TPlaceAddress> addresses = FirmAddresses(DM(), id);
        const TPlaceAddress address = addresses.empty() ? TPlaceAddress{} : addresses.front();
        const QString geoLink = GeoLinkAt(CityGeoReference(DM()), BuildingPoint(m_data.Karta(), address.Street, address.House));
        menu.addSeparator();
        menu.addAction(tr("Копиро&вать карточку"), this, [this, id] { CopyPlainText(FirmCardPlainText(DM(), id)); });
        const QString text = AddressPlainText(address);
        menu.addAction(tr("Копировать &адрес"), this, [text] { CopyPlainText(text); })->setEnabled(!text.isEmpty());
        menu.addAction(tr("Копировать ссылку &geo:"), this, [geoLink] { CopyLink(geoLink); })
            ->setEnabled(!geoLink.isEmpty());
    }
    // The hook gets the finished menu in place of showing it. The menu lives on the stack, so the
    // hook must not keep a reference to it.
    if (OnPopupMenu) return OnPopupMenu(menu);
    menu.exec(globalPos);
}

}  // namespace urbis::directory
