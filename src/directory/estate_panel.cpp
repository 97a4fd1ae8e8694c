/*
 * Builds a search form for real-estate offers, lists the results as HTML rows and marks them on
 * the map. The form's choices become a TEstateFilter, and each query ends in List, which fills the
 * grid and records history, then in AfterListing, which renews the markers. The grid rows,
 * m_addresses and m_offerCount describe one list and change together, because markers and history
 * both read them. MapLoaded has to run before markers are placed, and FillChoices before the
 * database-backed lists offer anything. Clicks in the grid open and close cards in place or follow
 * links by their prefix.
 */
#include "directory/estate_panel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/address_markers.h"
#include "directory/html_text.h"
#include "directory/photos.h"
#include "map/interact/map_widget.h"

namespace urbis::directory {

namespace {

// AnchorClick moves this view, and may lift its filter, to find the offer a flat photo belongs to.
const QString kOffers = QStringLiteral("Nedvigimost");

// NoInsert keeps typed text out of the list, so an entry such as "1700" is read only through
// currentText. The minimum contents length stops long street names from widening the panel. The
// object name is set from the same text as the member's name.
QComboBox* Choice(const char* name, bool editable) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    return box;
}

QToolButton* PanelButton(const QString& text, const QString& hint, const char* name) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    return b;
}

// The numbers typed or chosen in an editable list.
int64_t Amount(const QComboBox* box) { return ParseAmount(box->currentText()); }

}  // namespace

// Only the fixed lists are filled here; the lists read from the database wait for FillChoices.
// Widgets are created without a parent and get one when the layouts take them in.
TFrameSearshNedvig::TFrameSearshNedvig(TDataHost& data, TMapFocusHost& focus, QWidget* parent) : QWidget(parent), m_data(data), m_focus(focus) {
    setObjectName(QStringLiteral("TFrameSearshNedvig"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* form = new QGridLayout;
    form->setVerticalSpacing(2);
    form->setHorizontalSpacing(4);
    TypeNedvig = Choice("TypeNedvig", false);
    Rajon = Choice("Rajon", false);
    Street = Choice("Street", true);
    TypeSdanya = Choice("TypeSdanya", false);
    KomnatMin = Choice("KomnatMin", false);
    cena1 = Choice("cena1", true);
    cena2 = Choice("cena2", true);
    Smin = Choice("Smin", true);
    Smax = Choice("Smax", true);
    NovostroyCheck = new QCheckBox(tr("Новостройка"));
    NovostroyCheck->setObjectName(QStringLiteral("NovostroyCheck"));
    // The item index goes straight into TEstateFilter::Sort, so this order must match the numbers
    // there: "по цене" is index 1 and sorts by price.
    Sorted = Choice("Sorted", false);
    for (const char* s : {QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "по числу комнат"),
                          QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "по цене"),
                          QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "по площади"),
                          QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "по агентству"),
                          QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "по этажу")})
        Sorted->addItem(tr(s));
    // Filter takes index 0 as "any", so "Все" has to stay first. The last entry uses
    // MoreThanFourText so that ParseRooms meets the same translated text.
    KomnatMin->addItem(tr("Все"));
    for (const char* s : {"1", "2", "3", "4"}) KomnatMin->addItem(QString::fromLatin1(s));
    KomnatMin->addItem(MoreThanFourText());
    // The empty first item becomes the current one, so a new box sets no bound: ParseAmount turns
    // empty text into 0. lineEdit() exists only because these boxes were made editable.
    for (QComboBox* box : {cena1, cena2}) {
        box->addItem(QString());
        for (const char* s : {"1000", "3000", "5000", "10000", "20000", "50000"}) box->addItem(QString::fromLatin1(s));
        box->lineEdit()->setPlaceholderText(tr("т.р."));
    }
    for (QComboBox* box : {Smin, Smax}) {
        box->addItem(QString());
        for (const char* s : {"20", "40", "60", "80", "100", "150"}) box->addItem(QString::fromLatin1(s));
        box->lineEdit()->setPlaceholderText(tr("м²"));
    }
    // tr gets a variable here, so the literals are wrapped in QT_TRANSLATE_NOOP for the
    // translation tools to find them.
    auto label = [](const char* text) { return new QLabel(tr(text)); };
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Тип")), 0, 0);
    form->addWidget(TypeNedvig, 0, 1, 1, 3);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Район")), 1, 0);
    form->addWidget(Rajon, 1, 1, 1, 3);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Улица")), 2, 0);
    form->addWidget(Street, 2, 1, 1, 3);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Сдача")), 3, 0);
    form->addWidget(TypeSdanya, 3, 1);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Комнат")), 3, 2);
    form->addWidget(KomnatMin, 3, 3);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "Цена от")), 4, 0);
    form->addWidget(cena1, 4, 1);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "до")), 4, 2);
    form->addWidget(cena2, 4, 3);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "S от")), 5, 0);
    form->addWidget(Smin, 5, 1);
    form->addWidget(label(QT_TRANSLATE_NOOP("urbis::directory::TFrameSearshNedvig", "до")), 5, 2);
    form->addWidget(Smax, 5, 3);
    form->addWidget(NovostroyCheck, 6, 0, 1, 2);
    form->addWidget(Sorted, 6, 2, 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    SearchButton = new QPushButton(tr("Найти"));
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    ButtonShow = PanelButton(tr("На карте"), ShowMarkersHint(), "ButtonShow");
    ButtonShow->setCheckable(true);
    m_back = PanelButton(QStringLiteral("◀"), tr("Предыдущий список"), "BackButton");
    m_forward = PanelButton(QStringLiteral("▶"), tr("Следующий список"), "ForwardButton");
    buttons->addWidget(SearchButton);
    buttons->addWidget(ButtonShow);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    column->addLayout(buttons);

    m_grid = new THtmlGrid;
    m_grid->setObjectName(QStringLiteral("NedvigGrid"));
    column->addWidget(m_grid, 1);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("NedvigStatus"));
    m_status->setContentsMargins(4, 1, 4, 1);
    column->addWidget(m_status);

    // activated comes only from a user's choice, so filling Rajon in code does not reload the
    // streets.
    connect(Rajon, &QComboBox::activated, this, [this] { FillStreets(); });
    connect(SearchButton, &QPushButton::clicked, this, [this] { SearchCommand(); });
    connect(Street->lineEdit(), &QLineEdit::returnPressed, this, [this] { SearchCommand(); });
    // clicked, unlike toggled, is not emitted by setChecked, so ShowMarkers can correct the
    // button's state without calling itself again.
    connect(ButtonShow, &QToolButton::clicked, this, [this] { ShowMarkers(!m_markersShown); });
    connect(m_back, &QToolButton::clicked, this, [this] { HistoryBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { HistoryForward(); });
    connect(m_grid, &THtmlGrid::rowClicked, this, [this](int row) { RowClick(row); });
    connect(m_grid, &THtmlGrid::anchorClicked, this, [this](const QString& href, int) { AnchorClick(href); });
    UpdateButtons();
}

TFrameSearshNedvig::~TFrameSearshNedvig() = default;

// The count taken here is the boundary ShowMarkers passes on: with 12000 objects loaded, markers
// are those from index 12000 up. It must be taken while the map holds no offer markers, or they
// would count as part of the map.
void TFrameSearshNedvig::MapLoaded() { m_objectsAtStart = m_data.Karta().Map().ObjectCount(); }

// ---- choices ----------------------------------------------------------------------------------------

void TFrameSearshNedvig::FillCombo(QComboBox* box, const std::vector<TChoice>& choices) {
    // Clearing and refilling would otherwise report changes of the current index to listeners.
    // Each value is stored as item data, where Filter and FillStreets read it back; an empty list
    // leaves nothing selected.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const auto& c : choices) box->addItem(c.Text, c.Value);
    box->setCurrentIndex(choices.empty() ? -1 : 0);
}

// Streets come last because FillStreets reads the district just selected in Rajon.
void TFrameSearshNedvig::FillChoices() {
    data::TDM& dm = m_data.DM();
    FillCombo(TypeNedvig, ValueChoices(dm, QStringLiteral("Type_Nedvig"), true));
    FillCombo(Rajon, DistrictChoices(dm));
    FillCombo(TypeSdanya, ValueChoices(dm, QStringLiteral("TypeSdanya"), true));
    FillStreets();
}

void TFrameSearshNedvig::FillStreets() {
    // With no district selected, currentData is invalid and toInt gives 0, which asks for the
    // streets of all districts. m_streets keeps the same order as the box, and refilling drops any
    // street typed before.
    m_streets = StreetChoices(m_data.DM(), Rajon->currentData().toInt());
    FillCombo(Street, m_streets);
}

TEstateFilter TFrameSearshNedvig::Filter() const {
    TEstateFilter f;
    // Index 0 is "Все" and -1 an empty list; both mean no condition.
    f.Kind = TypeNedvig->currentIndex() > 0 ? TypeNedvig->currentData().toInt() : 0;
    f.District = Rajon->currentIndex() > 0 ? Rajon->currentData().toInt() : 0;
    // The typed text picks the first street holding it; text no street
    // holds finds no offer.
    const int street = TypedChoice(m_streets, Street->currentText());
    // TypedChoice returns 0 when nothing is typed, even for an empty list, so emptiness is checked
    // before indexing. A result of -1 becomes kNoSuchStreet rather than 0, which would search
    // every street.
    f.Street = street < 0 ? kNoSuchStreet : m_streets.empty() ? 0 : m_streets[static_cast<size_t>(street)].Value;
    // Choosing "3" gives 3, and the last entry gives kMoreThanFourRooms.
    f.Rooms = KomnatMin->currentIndex() > 0 ? ParseRooms(KomnatMin->currentText()) : 0;
    f.PriceFrom = Amount(cena1);
    f.PriceTo = Amount(cena2);
    f.AreaFrom = Amount(Smin);
    f.AreaTo = Amount(Smax);
    f.NewOnly = NovostroyCheck->isChecked();
    // A box without a selection reports -1, which becomes 0, the order by rooms.
    f.Sort = std::max(0, Sorted->currentIndex());
    return f;
}

// ---- the list ---------------------------------------------------------------------------------------

void TFrameSearshNedvig::SearchCommand() {
    // List must come first: AfterListing decides on markers from the count and addresses that List
    // stores.
    List(SearchOffers(m_data.DM(), Filter()));
    AfterListing();
}

void TFrameSearshNedvig::OffersAtAddress(const QString& streetName, const QString& house) {
    // The qualifier is needed because the member of the same name hides the free function. An
    // unknown street leaves the current list, markers and history untouched, while a known address
    // without offers shows an empty list.
    auto offers = directory::OffersAtAddress(m_data.DM(), streetName, house);
    if (!offers) return;
    List(std::move(*offers));
    AfterListing();
}

void TFrameSearshNedvig::OffersOfAgent(int32_t agentId) {
    List(directory::OffersOfAgent(m_data.DM(), agentId));
    AfterListing();
}

void TFrameSearshNedvig::List(std::vector<TOfferSummary> offers) {
    m_grid->Delegate().ClearCache();
    std::vector<THtmlRow> rows;
    rows.reserve(offers.size());
    for (const auto& o : offers) {
        // The parity is read before the push, so the first row (size 0) gets kOddRow and the
        // second kEvenRow. The last two flags say that the card is closed and that this is an
        // offer row.
        TFirmRowData data{o.ID, true, rows.size() % 2 ? kEvenRow : kOddRow, false, true};
        rows.push_back({OfferRowHtml(o), data});
    }
    m_grid->Rows().SetRows(std::move(rows));
    m_addresses = OfferMarkerAddresses(offers);
    m_offerCount = static_cast<int>(offers.size());
    m_status->setText(OfferCountText() + QString::number(m_offerCount));
    // Comes last because it stores the rows, addresses and count set above.
    RecordHistory();
}

void TFrameSearshNedvig::AfterListing() {
    // A long list marks nothing, and the old markers go in every case.
    const bool flights = m_focus.FlightsOn();
    // Flights are off only while ShowMarkers runs, so a new listing does not use the user's flight
    // setting; the former value is put back afterwards.
    m_focus.SetFlightsOn(false);
    // 500 offers are still marked and 501 are not. An empty list passes too, so the button then
    // stays checked with no marker placed.
    ShowMarkers(EstateMarkersAllowed(m_offerCount));
    m_focus.SetFlightsOn(flights);
}

int TFrameSearshNedvig::OfferRowOf(int row) const {
    // Walks up to the nearest offer row, so a card row leads to its offer: with offers in rows 0
    // and 1 and a card in row 2, row 2 gives 1. A row past the end starts from the last one; a
    // negative row gives -1.
    for (int r = std::min(row, m_grid->RowCount() - 1); r >= 0; --r)
        if (const auto& data = m_grid->RowData(r); data && data->FirmRow) return r;
    return -1;
}

void TFrameSearshNedvig::RowClick(int row) {
    if (row < 0 || row >= m_grid->RowCount() || !m_grid->RowData(row)) return;
    const TFirmRowData data = *m_grid->RowData(row);
    if (!data.FirmRow) return;  // a card row carries no offer of its own
    if (data.CardOpen) CloseCard(row);
    else OpenCard(row);
}

void TFrameSearshNedvig::OpenCard(int row) {
    const int offerRow = OfferRowOf(row);
    if (offerRow < 0) return;
    // A copy, changed and written back once the row below is in place. CardOpen set means that the
    // card sits directly under its offer, which CloseCard relies on.
    TFirmRowData data = *m_grid->RowData(offerRow);
    const QString card = OfferCardHtml(m_data.DM(), data.ID);
    if (card.isEmpty()) return;
    const TFirmRowData cardData{data.ID, true, kWhite, false, false};
    // An offer whose card is already open gets its text replaced, so it never has two card rows.
    if (data.CardOpen) m_grid->Rows().SetRow(offerRow + 1, {card, cardData});
    else m_grid->Rows().InsertRows(offerRow + 1, {{card, cardData}});
    data.CardOpen = true;
    m_grid->Rows().SetRowData(offerRow, data);
}

void TFrameSearshNedvig::CloseCard(int row) {
    const int offerRow = OfferRowOf(row);
    if (offerRow < 0) return;
    TFirmRowData data = *m_grid->RowData(offerRow);
    if (!data.CardOpen) return;
    if (offerRow + 1 < m_grid->RowCount()) {
        const auto& below = m_grid->RowData(offerRow + 1);
        // The row below is removed only if it is a card, so a neighbouring offer is not lost.
        if (below && !below->FirmRow) m_grid->Rows().RemoveRows(offerRow + 1, 1);
    }
    data.CardOpen = false;
    m_grid->Rows().SetRowData(offerRow, data);
}

void TFrameSearshNedvig::ShowPhotos(data::TTableView& photos, const QString& title) {
    // The window lives only for this call, so OnShowPhotos must not keep a reference to it.
    // Without that callback, exec blocks until the window closes, and AnchorClick goes on only
    // then.
    TFormPhoto window(this);
    window.Load(photos, title);
    if (OnShowPhotos) OnShowPhotos(window);
    else window.exec();
}

void TFrameSearshNedvig::AnchorClick(const QString& href) {
    if (href.contains(QLatin1String("#O"))) return;
    // Address links return before the selection is cleared below; one without exactly three parts
    // does nothing.
    if (const auto parts = LinkParts(href, u"#A_")) {
        if (parts->size() == 3) m_focus.ShowAddress((*parts)[0], (*parts)[1], (*parts)[2]);
        return;
    }
    m_focus.ClearSelectedAddress();
    data::TDM& dm = m_data.DM();
    if (const auto photoId = LinkId(href, u"#P_")) {
        data::TTableView& photos = dm[QStringLiteral("Photo")];
        // The first filter finds the clicked photo to learn its street and house, which are read
        // before the second filter widens the view to the whole building. After the window closes,
        // the view returns to the clicked photo.
        photos.SetFilter(QStringLiteral("ID=?"), {*photoId});
        photos.SetFiltered(true);
        if (photos.IsEmpty()) return;
        const int32_t street = photos.Int(QStringLiteral("Street"));
        const QString streetName = photos.Text(QStringLiteral("StreetSTR")).trimmed();
        const QString house = photos.Text(QStringLiteral("House")).trimmed();
        photos.SetFilter(QStringLiteral("Street=? and House=?"), {street, house});
        ShowPhotos(photos, tr("Фотографии здания по адресу:") + streetName + tr(" д.") + house);
        photos.SetFilter(QStringLiteral("ID=?"), {*photoId});
        return;
    }
    if (const auto photoId = LinkId(href, u"#M_")) {
        // The photo names its offer: the window shows every photo of that offer.
        data::TTableView& one = dm[QStringLiteral("KvartPhoto1")];
        one.SetFilter(QStringLiteral("ID=?"), {*photoId});
        one.SetFiltered(true);
        if (one.IsEmpty()) return;
        const int32_t offerId = one.Int(QStringLiteral("Link"));
        data::TTableView& offers = dm[kOffers];
        // The last search may have filtered this offer out, so a failed lookup is repeated with
        // the filter off. Locate also moves the view to the offer, from which the title below is
        // read.
        if (!offers.Locate(QStringLiteral("ID"), offerId)) {
            offers.SetFiltered(false);
            if (!offers.Locate(QStringLiteral("ID"), offerId)) return;
        }
        const QString title = tr("Фотографии квартиры по адресу:") + offers.Text(QStringLiteral("StreetStr")).trimmed() +
                              tr(" д.") + offers.Text(QStringLiteral("House")).trimmed();
        one.SetFilter(QStringLiteral("Link=?"), {offerId});
        ShowPhotos(one, title);
        return;
    }
    if (const auto agent = LinkId(href, u"#R_")) {
        OffersOfAgent(*agent);
        return;
    }
    if (const auto agent = LinkId(href, u"#S_")) {
        if (OnShowArticle) OnShowArticle(*agent);
        return;
    }
    // Other links starting with # are ignored; what remains is taken as an outside URL and opened
    // only if SystemMayOpen accepts it.
    if (href.startsWith(QLatin1Char('#'))) return;
    const QUrl url(href);
    if (SystemMayOpen(url)) QDesktopServices::openUrl(url);
}

// ---- the map ----------------------------------------------------------------------------------------

void TFrameSearshNedvig::ShowMarkers(bool on) {
    TMapWidget& karta = m_data.Karta();
    TDataMap& map = karta.Map();
    // Old markers go even when `on` is false. The indexes returned replace m_markers, since the
    // former ones no longer apply.
    m_markers = RenewEstateMarkers(map, m_addresses, m_objectsAtStart, on);
    // Repeats the size rule, so asking for markers on 501 offers leaves this false and the button
    // unchecked.
    m_markersShown = on && EstateMarkersAllowed(m_offerCount);
    if (!m_markers.empty())
        m_focus.FlyToFound(m_markers, MarkersFitScale(map, karta.View(), m_markers, m_focus.FindScale()));
    ButtonShow->setChecked(m_markersShown);
    ButtonShow->setToolTip(m_markersShown ? HideMarkersHint() : ShowMarkersHint());
    karta.RequestRedraw();
}

// ---- history ----------------------------------------------------------------------------------------

void TFrameSearshNedvig::RecordHistory() {
    // The item holds all that ShowHistoryItem needs, so going back runs no query.
    m_history.Record({m_grid->Rows().Rows(), m_addresses, m_offerCount});
    UpdateButtons();
}

void TFrameSearshNedvig::HistoryBack() {
    // A null item means there is no earlier list, and the current one stays.
    if (const THistoryItem* item = m_history.Back()) ShowHistoryItem(*item);
}

void TFrameSearshNedvig::HistoryForward() {
    if (const THistoryItem* item = m_history.Forward()) ShowHistoryItem(*item);
}

void TFrameSearshNedvig::ShowHistoryItem(const THistoryItem& item) {
    // Does not go through List, which would record the step as a new entry.
    m_grid->Rows().SetRows(item.Rows);
    m_addresses = item.Addresses;
    m_offerCount = item.Count;
    m_status->setText(OfferCountText() + QString::number(m_offerCount));
    // Needs the addresses and count set above. Hidden markers stay hidden, and stepping to a list
    // above the limit removes the markers and switches them off.
    if (m_markersShown) ShowMarkers(true);
    UpdateButtons();
}

void TFrameSearshNedvig::UpdateButtons() {
    m_back->setEnabled(CanGoBack());
    m_forward->setEnabled(CanGoForward());
}

}  // namespace urbis::directory
