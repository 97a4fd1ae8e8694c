/*
 * Runs the public transport panel: it lists routes and stops, finds trips between two stops and
 * shows both on the map. Fill reads the tables into two maps and the trip index, and fills the
 * lists from them. A stop gets into the start or end list by typing, by a pick on the map or by
 * the nearest stop to an address, and the search button works only while both name a known stop.
 * Results are written as HTML rows whose links carry ids; a click on one comes back through
 * AnchorClick and moves the map.
 */
#include "directory/transport_panel.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

#include "data/data_module.h"
#include "directory/address_lists.h"
#include "directory/directory_host.h"
#include "directory/html_text.h"
#include "directory/html_views.h"
#include "map/interact/map_widget.h"
#include "map/model/cp1251.h"
#include "map/view/map_search.h"

namespace urbis::directory {

QString TFrameTransport::FirstStopText() { return tr("Начальная остановка"); }
QString TFrameTransport::EndStopText() { return tr("Конечная остановка"); }

namespace {

QString HeadingText() {
    return QStringLiteral("<p align=\"Center\"><font color=\"#15317E\"><B>") + QCoreApplication::translate("urbis::directory::TFrameTransport", "Городской транспорт") + QStringLiteral(" </b></font></center><br>");
}
QString HelpText() {
    return QCoreApplication::translate("urbis::directory::TFrameTransport", "<p align=\"justify\"><font color=\"#347C2C\">1.\tДля поиска интересующего Вас маршрута воспользуйтесь вкладкой "
    "\"поиск маршрута\", выберите маршрут и нажмите кнопку \"показать\".<BR> <BR>2.\tДля поиска маршрута с "
    "пересадкой,нажмите кнопку \"1\" на панели и выберите на карте начальную остановку.  Нажмите кнопку \"2\" и "
    "выберите конечную остановку. После чего нажмите  кнопку \"найти проезд\".<BR> <BR>3.\t Выбор начальной и "
    "конечной остановки так же может осуществляться в автоматическом режиме.  Для этого достаточно указать начальный "
    "и конечный адрес, нажав кнопку с изображением дома рядом с кнопками \"1\" и \"2\", система автоматически "
    "определит ближайшую к введенным адресам остановку.<BR> <BR>Название остановок так же можно выбрать из "
    "списка.</font></p>");
}
QString NoDirectText() {
    return QStringLiteral("<P><B> ") + QCoreApplication::translate("urbis::directory::TFrameTransport", "Прямых маршрутов нет!") + QStringLiteral("</B></p>");
}
// The angle brackets are written as entities because the text goes into an HTML row, where bare
// ones would be taken for a tag.
QString RouteMissingText() { return QStringLiteral("&lt;") + QCoreApplication::translate("urbis::directory::TFrameTransport", "маршрут не найден") + QStringLiteral("&gt;"); }
QString StopMissingText() {
    return QStringLiteral(" &lt;") + QCoreApplication::translate("urbis::directory::TFrameTransport", "остановка пересадки не обнаружена") + QStringLiteral("&gt;");
}

QToolButton* Button(const QString& text, const QString& hint, const char* name) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}


// The scale at which an object's bounds just fill the view, and their centre.
double FillScale(const TMapView& view, const std::array<TMapPoint, 4>& b) {
    // Sides below 1 count as 1, so an object without width or height, such as a single point,
    // still gives a usable scale. The subtraction is done in double, where large coordinates
    // cannot overflow an integer.
    const double w = std::max(1.0, static_cast<double>(b[2].X) - b[0].X), h = std::max(1.0, static_cast<double>(b[2].Y) - b[0].Y);
    return view.FitScale(w, h);
}
TMapPoint CentreOf(const std::array<TMapPoint, 4>& b) { return {(b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2}; }

// The item the typed text names: the current one when it shows the text,
// else the first with that text; -1 when the text names none.
int ChosenItem(const QComboBox* list) {
    const QString text = list->currentText();
    // The index alone is not enough: setEditText changes the text and leaves the current index
    // where it was. The index is tried first because names can repeat. With "Рынок" at items 4 and
    // 5 and item 5 picked, the answer is 5; typing "рынок" fails this exact test, and the search
    // below, which ignores case, gives 4.
    if (list->currentIndex() >= 0 && list->itemText(list->currentIndex()) == text) return list->currentIndex();
    return list->findText(text, Qt::MatchFixedString);
}

}  // namespace

// An editable list whose typed text finds items anywhere in their names.
QComboBox* ChoiceList(const char* name) {
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(name));
    // Making the list editable creates its line edit and completer, which the lines below use, so
    // this has to come before them.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(20);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width follows a fixed number of characters and not the longest name, so long route and
    // stop names cannot push the panel wider. The tooltip shows the full text instead.
    list->setMinimumContentsLength(12);
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    list->completer()->setFilterMode(Qt::MatchContains);
    list->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Names are longer than the column is wide: the open list may be wider.
    list->view()->setMinimumWidth(280);
    list->setToolTip(QString());
    // The list is also the context of the connection, so the lambda cannot outlive the pointer it
    // captures.
    QObject::connect(list, &QComboBox::currentTextChanged, list, [list](const QString& text) {
        list->setToolTip(text);
        // The start of a long name, not its end.
        if (!list->lineEdit()->hasFocus()) list->lineEdit()->setCursorPosition(0);
    });
    return list;
}

// ---- the address window -------------------------------------------------------------------------

TFormAdres::TFormAdres(const TDataMap& map, QWidget* parent) : QDialog(parent), m_map(map) {
    setWindowTitle(tr("Выберите адрес"));
    auto* form = new QFormLayout(this);
    STREET = ChoiceList("STREET");
    STREET->addItems(MapStreetNames(map, {}));
    // Adding items to an empty list selects the first one, so the text is cleared to let the
    // window open with no street chosen.
    STREET->setEditText(QString());
    House_ = ChoiceList("House");
    auto* streetRow = new QHBoxLayout;
    streetRow->addWidget(STREET, 1);
    QToolButton* fill = Button(QStringLiteral("…"), tr("Дома улицы"), "SpeedButton1");
    streetRow->addWidget(fill);
    form->addRow(tr("Улица:"), streetRow);
    form->addRow(tr("Дом:"), House_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Выбрать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fill, &QToolButton::clicked, this, &TFormAdres::FillHouses);
    fill->setFocusPolicy(Qt::NoFocus);  // Tab goes from the street to the house
    connect(STREET, &QComboBox::activated, this, [this] { FillHouses(); });
    // Leaving the street field refills the houses only if there are none or the street has
    // changed. Otherwise just passing through the field would wipe the house already chosen.
    connect(STREET->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (House_->count() == 0 || m_housesOf != Street()) FillHouses();
    });
    for (QComboBox* c : {STREET, House_}) c->installEventFilter(this);
    // The window is not visible yet, so this first fill opens no popup.
    FillHouses();
    resize(420, sizeHint().height());
}

void TFormAdres::FillHouses() {
    // The street is remembered even if it has no houses, so the check made on leaving the field
    // compares with the latest attempt.
    m_housesOf = Street();
    const QStringList houses = MapHouseNames(m_map, m_housesOf);
    House_->clear();
    House_->addItems(houses);
    House_->setEditText(QString());
    if (!isVisible()) return;
    // Houses ready: the street list has done its work; no street yet: let the user pick one.
    if (houses.isEmpty() && STREET->hasFocus()) STREET->showPopup();
    else STREET->hidePopup();
}

// Enter in either list accepts the window with whatever the two fields hold, matched or not.
// Escape only empties the field it was pressed in and does not close the window.
bool TFormAdres::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        if (auto* list = qobject_cast<QComboBox*>(watched)) list->setEditText(QString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the panel ----------------------------------------------------------------------------------

TFrameTransport::TFrameTransport(TDataHost& data, TMapFocusHost& focus, QWidget* parent) : QWidget(parent), m_data(data), m_focus(focus) {
    setObjectName(QStringLiteral("FrameTransport"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);

    auto* box = new QGroupBox(tr("Поиск маршрута"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(new QLabel(tr("Выберите маршрут:")));
    Marshrut = ChoiceList("Marshrut");
    TeEffectSpeedButton1 = Button(tr("Показать"), tr("Показать маршрут на карте"), "TeEffectSpeedButton1");
    auto* routeRow = new QHBoxLayout;
    routeRow->addWidget(Marshrut, 1);
    routeRow->addWidget(TeEffectSpeedButton1);
    boxColumn->addLayout(routeRow);
    column->addWidget(box);

    // Stop mode buttons beside the address buttons, then each stop list.
    Image5 = Button(QStringLiteral("1"), tr("Выбирать на карте начальную остановку"), "Image5");
    Image6 = Button(QStringLiteral("2"), tr("Выбирать на карте конечную остановку"), "Image6");
    const QIcon home(QStringLiteral(":/urbis/directory/home.svg"));
    Image4 = Button(QString(), tr("Начальная остановка у адреса"), "Image4");
    Image7 = Button(QString(), tr("Конечная остановка у адреса"), "Image7");
    for (QToolButton* b : {Image4, Image7}) {
        b->setIcon(home);
        if (home.isNull()) b->setText(tr("Дом"));
    }
    for (QToolButton* b : {Image5, Image6}) {
        b->setCheckable(true);
        // The two buttons stand for one choice, the list a stop picked on the map goes to, so
        // exactly one of them is to be down.
        b->setAutoExclusive(true);
        b->setFixedWidth(24);
    }
    FirstStop = ChoiceList("FirstStop");
    EndStop = ChoiceList("EndStop");
    TeEffectSpeedButton2 = Button(tr("Показать"), tr("Показать остановку на карте"), "TeEffectSpeedButton2");
    TeEffectSpeedButton3 = Button(tr("Показать"), tr("Показать остановку на карте"), "TeEffectSpeedButton3");
    auto stopRow = [&](QToolButton* mode, QToolButton* address, QComboBox* list, QToolButton* show) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(mode);
        row->addWidget(address);
        row->addWidget(list, 1);
        row->addWidget(show);
        column->addLayout(row);
    };
    stopRow(Image5, Image4, FirstStop, TeEffectSpeedButton2);
    stopRow(Image6, Image7, EndStop, TeEffectSpeedButton3);
    SearchButton = Button(tr("Найти проезд"), tr("Найти маршруты от начальной до конечной остановки"), "SearchButton");
    SearchButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(SearchButton, 0, Qt::AlignRight);

    m_grid = new THtmlGrid;
    m_grid->setObjectName(QStringLiteral("TransportGrid"));
    m_grid->setMinimumWidth(280);
    column->addWidget(m_grid, 1);

    connect(TeEffectSpeedButton1, &QToolButton::clicked, this, [this] { ShowChosenRoute(); });
    connect(TeEffectSpeedButton2, &QToolButton::clicked, this, [this] { ShowStopOnMap(ChosenStop(FirstStop)); });
    connect(TeEffectSpeedButton3, &QToolButton::clicked, this, [this] { ShowStopOnMap(ChosenStop(EndStop)); });
    connect(SearchButton, &QToolButton::clicked, this, [this] { FindTrips(ChosenStop(FirstStop), ChosenStop(EndStop)); });
    connect(Image5, &QToolButton::clicked, this, [this] { SetStartMode(true); });
    connect(Image6, &QToolButton::clicked, this, [this] { SetStartMode(false); });
    connect(Image4, &QToolButton::clicked, this, [this] { PickStopByAddress(1); });
    connect(Image7, &QToolButton::clicked, this, [this] { PickStopByAddress(2); });
    // Keys and focus come to the list itself, which hands them to its edit.
    for (QComboBox* list : {FirstStop, EndStop}) {
        // Any change of text can make or break a match with a stop, so the search button is
        // checked again each time, whether the user or the code changed it.
        connect(list, &QComboBox::currentTextChanged, this, [this] { UpdateSearchButton(); });
        list->installEventFilter(this);
    }
    Marshrut->installEventFilter(this);
    connect(m_grid, &THtmlGrid::anchorClicked, this, [this](const QString& href, int) { AnchorClick(href); });
    // Both calls come last because they use the buttons and lists made above. The panel starts by
    // picking the start stop, with the search button disabled until two stops are named.
    SetStartMode(true);
    UpdateSearchButton();
}

// Can be called again: the lists and both maps are emptied first. Without a database they stay
// empty, and the prompts and the help are shown all the same.
void TFrameTransport::Fill() {
    Marshrut->clear();
    FirstStop->clear();
    EndStop->clear();
    m_routes.clear();
    m_stopNames.clear();
    data::TDatabase* db = m_data.DM().Database(data::TDatabaseId::Main);
    if (db) {
        QSqlQuery q(db->Sql());
        q.setForwardOnly(true);
        // The left join keeps a route whose type is missing; its title is then just a space and
        // the route's name. Each entry of m_routes leads from the route's id to its title and its
        // map object id, two different numbers that must not be mixed up.
        if (q.exec(QStringLiteral("SELECT t.\"ID\", k.\"Name\", t.\"Name\", t.\"IdMap\" FROM \"Transport\" t "
                                  "LEFT JOIN \"TypeTransport\" k ON k.\"ID\" = t.\"Typ\" ORDER BY t.rowid")))
            while (q.next())
                m_routes[q.value(0).toInt()] = {q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString(), q.value(3).toInt()};
        if (q.exec(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Stop\" ORDER BY rowid")))
            while (q.next()) m_stopNames[q.value(0).toInt()] = q.value(1).toString();
        // Read without asking whether the tables changed, unlike in FindTrips, so the index
        // matches the maps just filled.
        m_index.Load(*db);
    }
    std::vector<std::pair<QString, int32_t>> routes, stops;
    for (const auto& [id, route] : m_routes) routes.emplace_back(route.first, route.second);
    // Stops with a blank name are left out of the lists, where nobody could pick them, but they
    // stay in m_stopNames and count as known.
    for (const auto& [id, name] : m_stopNames)
        if (!name.trimmed().isEmpty()) stops.emplace_back(name, id);
    auto byName = [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        // Equal names are ordered by id, which keeps their places the same from one fill to the
        // next. Two stops called "Рынок" with ids 12 and 40 appear in that order, and typing the
        // name finds 12.
        return c != 0 ? c < 0 : a.second < b.second;
    };
    std::sort(routes.begin(), routes.end(), byName);
    std::sort(stops.begin(), stops.end(), byName);
    // A route item carries the map object id, while a stop item carries the stop's own id.
    // ChosenRouteMap and ChosenStop return these values as they are.
    for (const auto& [title, mapId] : routes) Marshrut->addItem(title, mapId);
    for (QComboBox* list : {FirstStop, EndStop})
        for (const auto& [name, id] : stops) list->addItem(name, id);
    Marshrut->setEditText(QString());
    // The prompts are ordinary text and not items, so until they are replaced ChosenStop finds no
    // match and the search button stays off.
    FirstStop->setEditText(FirstStopText());
    EndStop->setEditText(EndStopText());
    ShowHelp();
    UpdateSearchButton();
}

void TFrameTransport::ShowHelp() {
    m_grid->Rows().Clear();
    m_grid->AddRow(HeadingText());
    m_grid->AddRow(HelpText());
}

int32_t TFrameTransport::ChosenStop(const QComboBox* list) const {
    const int item = ChosenItem(list);
    return item < 0 ? -1 : list->itemData(item).toInt();
}

int32_t TFrameTransport::ChosenRouteMap() const {
    const int item = ChosenItem(Marshrut);
    return item < 0 ? -1 : Marshrut->itemData(item).toInt();
}

// An id of -1 means that the text names no stop. The same stop in both lists is accepted here.
void TFrameTransport::UpdateSearchButton() { SearchButton->setEnabled(ChosenStop(FirstStop) >= 0 && ChosenStop(EndStop) >= 0); }

void TFrameTransport::SelectStop(QComboBox* list, int32_t stopId) {
    // A stop that is not in the list gives -1, which clears the selection. The text is emptied as
    // well, so that the name of the previous stop does not stay behind.
    const int item = list->findData(stopId);
    list->setCurrentIndex(item);
    if (item < 0) list->setEditText(QString());
    UpdateSearchButton();
}

void TFrameTransport::SetStartMode(bool start) {
    m_startMode = start;
    Image5->setChecked(start);
    Image6->setChecked(!start);
}

// The picked stop's routes are shown in either mode; the mode only decides which list takes the
// stop. It does not change here, so another pick replaces the same stop until the other button is
// pressed.
void TFrameTransport::StopPicked(int32_t stopId) {
    ShowStopRoutes(stopId);
    SelectStop(m_startMode ? FirstStop : EndStop, stopId);
}

void TFrameTransport::ShowChosenRoute() {
    const int32_t mapId = ChosenRouteMap();
    if (mapId < 0) return;
    m_focus.SetSelectedRoute(mapId);
    ShowRouteOnMap(mapId);
}

// The title comes back escaped and ready for an HTML row. Callers take an empty one as a sign that
// the route is unknown.
QString TFrameTransport::RouteTitle(int32_t routeId) const {
    auto it = m_routes.find(routeId);
    return it == m_routes.end() ? QString() : HtmlEscape(it->second.first);
}

QString TFrameTransport::StopName(int32_t stopId) const {
    auto it = m_stopNames.find(stopId);
    return it == m_stopNames.end() ? QString() : HtmlEscape(it->second);
}

void TFrameTransport::ShowRouteOnMap(int32_t mapId) {
    TMapWidget& karta = m_data.Karta();
    TDataMap& map = karta.Map();
    // The map is asked for a position in its object list by id. The check below ends the call if
    // the map holds no such object, before anything on the map is touched.
    const int32_t index = map.FindByID(mapId, false);
    if (!map.InList(index)) return;
    m_focus.BlinkObjects({});
    map.EditObject(index);
    // A little closer than the scale at which the object just fills the view.
    const auto b = BoundsCorners(map.Object(index));
    // The smaller of the two scales is taken and never goes below 1. A fill scale of 10 and a find
    // scale of 6 give min(8, 6) = 6; a fill scale of 2.5 gives 0.5, which is raised to 1.
    const double scale = std::min(FillScale(karta.View(), b) - 2, m_focus.FindScale());
    const TMapPoint c = CentreOf(b);
    m_focus.BringIntoView(c.X, c.Y, std::max(scale, 1.0));
    m_focus.BlinkObjects({});
}

void TFrameTransport::ShowStopOnMap(int32_t stopId) {
    TMapWidget& karta = m_data.Karta();
    TDataMap& map = karta.Map();
    const int32_t index = map.FindByID(stopId, false);
    if (!map.InList(index)) return;
    m_focus.BlinkObjects({});
    const auto b = BoundsCorners(map.Object(index));
    // A stop is small, so the find scale is preferred to one that fits its bounds. Only a find
    // scale below 2 makes the object's own size decide.
    const double scale = m_focus.FindScale() >= 2 ? m_focus.FindScale() : FillScale(karta.View(), b);
    const TMapPoint c = CentreOf(b);
    m_focus.BringIntoView(c.X, c.Y, scale);
    map.EditObject(index);
    m_focus.BlinkObjects({index});
}

void TFrameTransport::ShowStopRoutes(int32_t stopId) {
    // The index works with places in its own stop array, so the stop's id is translated first. A
    // stop missing from the index or from the names leaves the grid as it was.
    const int32_t place = m_index.StopPlace(stopId);
    if (place < 0 || !m_stopNames.count(stopId)) return;
    QString row = QStringLiteral("<p><b>") + tr("Остановка:") + StopName(stopId) + QStringLiteral("</b></p>");
    for (int32_t route : m_index.Stops()[static_cast<size_t>(place)].Routes) {
        const QString title = RouteTitle(route);
        // The links carry the route's id, not its map id; AnchorClick makes the change. A route
        // without a title still gets its link, around a space.
        row += QStringLiteral("<A href=\"#M_") + QString::number(route) + QStringLiteral("\"><p><b>") +
               (title.isEmpty() ? QStringLiteral(" ") : title) + QStringLiteral("</b></p>");
    }
    m_grid->Rows().Clear();
    m_grid->AddRow(row);
}

// The result is kept in m_trips, which ShowTrips reads, so the search has to come first.
void TFrameTransport::FindTrips(int32_t fromStop, int32_t toStop) {
    // The index is kept between searches and read again only after the tables changed.
    if (data::TDatabase* db = m_data.DM().Database(data::TDatabaseId::Main)) m_index.LoadIfChanged(*db);
    m_trips = m_index.FindTrips(fromStop, toStop);
    ShowTrips(fromStop, toStop);
}

void TFrameTransport::ShowTrips(int32_t fromStop, int32_t toStop) {
    m_grid->Rows().Clear();
    m_grid->AddRow(tr("От:") + QStringLiteral(" <A href=\"#O_") + QString::number(fromStop) + QStringLiteral("\"> <b>") + StopName(fromStop) +
                   QStringLiteral("</b></a> ") + tr("До:") + QStringLiteral(" <A href=\"#O_") + QString::number(toStop) + QStringLiteral("\"> <b>") +
                   StopName(toStop) + QStringLiteral("</B></a>"));
    // Both legs of a transfer use this helper. A route missing from the table becomes a plain
    // remark without a link, so the rest of the variant can still be read.
    auto routeLink = [this](int32_t route) {
        const QString title = RouteTitle(route);
        if (title.isEmpty()) return RouteMissingText();
        return QStringLiteral("<A href=\"#M_") + QString::number(route) + QStringLiteral("\"> <b>") + title + QStringLiteral("</b></a>");
    };
    if (m_trips.DirectRoutes.empty()) {
        m_grid->AddRow(NoDirectText());
    } else {
        m_grid->AddRow(QStringLiteral("<P><B> ") + tr("Прямые маршруты:") + QStringLiteral("</B></p>"));
        QString row;
        // Each link ends with its paragraph.
        for (int32_t route : m_trips.DirectRoutes)
            if (const QString title = RouteTitle(route); !title.isEmpty())
                row += QStringLiteral("<p><A href=\"#M_") + QString::number(route) + QStringLiteral("\"><b>") + title +
                       QStringLiteral("</b></p>");
        m_grid->AddRow(row);
    }
    if (!m_trips.Transfers.empty()) {
        m_grid->AddRow(QStringLiteral("<P><B> ") +
                       tr("Маршруты с пересадкой (вариантов:%1)").arg(m_trips.Transfers.size()) + QStringLiteral("</B></p>"));
        for (const TTransferVariant& v : m_trips.Transfers) {
            const QString stop = StopName(v.Stop);
            // Asked of the map and not of the name, because a known stop may have a blank name and
            // should still get its link.
            const bool stopKnown = m_stopNames.count(v.Stop) > 0;
            m_grid->AddRow(QStringLiteral("<p>") + routeLink(v.FirstRoute) +
                           QStringLiteral("</p><p> ") + tr("остановка пересадки:") + QStringLiteral(" ") +
                           (stopKnown ? QStringLiteral("<A href=\"#O_") + QString::number(v.Stop) + QStringLiteral("\"> <b>") + stop +
                                            QStringLiteral("</B></a>")
                                      : StopMissingText()) +
                           QStringLiteral("</p><p>") + tr("на маршрут:") + QStringLiteral(" ") + routeLink(v.SecondRoute) +
                           QStringLiteral("</p><p></p>"));
        }
    }
    m_grid->AddRow(QString());
}

void TFrameTransport::AnchorClick(const QString& href) {
    if (const auto route = LinkId(href, u"#M_")) {
        auto it = m_routes.find(*route);
        if (it == m_routes.end()) return;
        // The link "#M_7" names route 7. If m_routes holds map id 530 for it, 530 is what gets
        // selected and shown. A route that is no longer in the table is ignored.
        m_focus.SetSelectedRoute(it->second.second);
        ShowRouteOnMap(it->second.second);
    } else if (const auto stop = LinkId(href, u"#O_")) {
        // A stop's id is also its object id on the map, so it needs no translation. The stop is
        // framed the way a route is, and the selected route does not change.
        ShowRouteOnMap(*stop);
    }
}

bool TFrameTransport::PickStopNear(int target, const QString& street, const QString& house) {
    TMapWidget& karta = m_data.Karta();
    // The search is given the stops read from the table, so that a stop drawn on the map but
    // absent from the lists is not chosen.
    std::vector<int32_t> known;
    known.reserve(m_stopNames.size());
    for (const auto& entry : m_stopNames) known.push_back(entry.first);
    const TStopNearAddress near = NearestStopToAddress(karta.Search(), cp1251::FromUtf8(street.trimmed().toStdString()),
                                                       cp1251::FromUtf8(house.trimmed().toStdString()), &known);
    if (near.Stop < 0) return false;
    // The search returns a position in the map's object list, so the object's ID is read from
    // there before the stop is selected. Any target other than 1 means the end stop.
    SelectStop(target == 1 ? FirstStop : EndStop, karta.Map().Object(near.Stop).ID);
    return true;
}

void TFrameTransport::PickStopByAddress(int target) {
    QString street, house;
    // A handler, if one is set, takes the place of the window and returns false when the user
    // gives up. In both cases giving up leaves the stop lists unchanged.
    if (OnAskAddress) {
        if (!OnAskAddress(street, house)) return;
    } else {
        TFormAdres form(m_data.Karta().Map(), this);
        if (form.exec() != QDialog::Accepted) return;
        street = form.Street();
        house = form.House();
    }
    // If no stop is found near the address, the list simply keeps its present choice.
    PickStopNear(target, street, house);
}

bool TFrameTransport::eventFilter(QObject* watched, QEvent* event) {
    auto* list = qobject_cast<QComboBox*>(watched);
    if (!list || (list != FirstStop && list != EndStop && list != Marshrut)) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && list != Marshrut) {
        // The prompt goes when the user comes to type.
        const QString prompt = list == FirstStop ? FirstStopText() : EndStopText();
        // Only the untouched prompt is removed; a stop's name stays when the field gets the focus.
        // The event is then passed on, so the list still receives its focus.
        if (list->currentText().compare(prompt, Qt::CaseInsensitive) == 0) list->setEditText(QString());
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter shows the named route or stop on the map and does not start the trip search,
            // which has its own button. Text that names nothing gives -1: a route stops there,
            // while a stop is still looked up on the map under that id.
            if (list == Marshrut) ShowChosenRoute();
            else ShowStopOnMap(ChosenStop(list));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            list->setEditText(QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace urbis::directory
