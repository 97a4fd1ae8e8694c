/*
 * Asks for a start, an end and a time, has the city's planner find journeys, lists them and draws
 * the selected one over the map. Fill reads stop and route names from the main database and drops
 * the loaded timetable, which Find loads again when next needed. Selecting a row calls
 * ShowJourney, which turns the journey's legs into map points in m_drawn; PaintJourney, hooked
 * into the map's overlay, only draws those. A top-level row's position is the index into
 * m_journeys, so the two must be kept in step.
 */
#include "directory/journey_panel.h"

#include <QCompleter>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "map/interact/map_widget.h"
#include "map/view/map_search.h"
#include "directory/transport_panel.h"

namespace urbis::directory {

namespace {

// A time of the query's day as the rows show it: "08:05", "00:20 (+1)" the day after.
QString Clock(int32_t seconds) {
    // 87600 seconds is one day and 1200 seconds, shown as "00:20 (+1)". A time before the day's
    // start is moved up by one day and gets no suffix: -600 becomes 85800, "23:50".
    const int days = seconds >= 0 ? seconds / 86400 : -1;
    const int32_t s = seconds - days * 86400;
    QString text = QStringLiteral("%1:%2").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
    if (days > 0) text += QStringLiteral(" (+%1)").arg(days);
    return text;
}

// Rounded up, so that a short walk does not read as 0: 61 seconds are 2 minutes, and only 0 stays
// 0.
int Minutes(int32_t seconds) { return (seconds + 59) / 60; }

// The colours rides are drawn in when the feed gives none, one for each
// route in turn, so that the rides of one journey tell apart.
constexpr uint32_t kRideColors[] = {0x1565C0, 0xE65100, 0x6A1B9A, 0x2E7D32, 0xC62828, 0x00838F};

}  // namespace

TFrameJourneys::TFrameJourneys(TDataHost& data, TMapFocusHost& focus, QWidget* parent) : QWidget(parent), m_data(data), m_focus(focus) {
    setObjectName(QStringLiteral("FrameJourneys"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    // Folded until asked for, so that the route search above keeps its room.
    Toggle = new QToolButton;
    Toggle->setObjectName(QStringLiteral("JourneyToggle"));
    Toggle->setText(tr("Как добраться"));
    Toggle->setCheckable(true);
    Toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Toggle->setArrowType(Qt::RightArrow);
    Toggle->setAutoRaise(true);
    outer->addWidget(Toggle);
    Body = new QWidget;
    Body->setObjectName(QStringLiteral("JourneyBody"));
    outer->addWidget(Body, 1);
    Body->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(Toggle, &QToolButton::toggled, this, [this](bool open) { Unfold(open); });
    auto* column = new QVBoxLayout(Body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    From = ChoiceList("JourneyFrom");
    To = ChoiceList("JourneyTo");
    From->lineEdit()->setPlaceholderText(tr("Адрес (улица, дом) или остановка"));
    To->lineEdit()->setPlaceholderText(tr("Адрес (улица, дом) или остановка"));
    FromOnMap = new QToolButton;
    FromOnMap->setObjectName(QStringLiteral("JourneyFromOnMap"));
    ToOnMap = new QToolButton;
    ToOnMap->setObjectName(QStringLiteral("JourneyToOnMap"));
    for (QToolButton* b : {FromOnMap, ToOnMap}) {
        b->setText(tr("На карте"));
        b->setToolTip(tr("Выбрать точку на карте"));
        b->setCheckable(true);
    }
    When = new QDateTimeEdit(QDateTime::currentDateTime());
    When->setObjectName(QStringLiteral("JourneyWhen"));
    When->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    When->setCalendarPopup(true);
    FindButton = new QToolButton;
    FindButton->setObjectName(QStringLiteral("JourneyFind"));
    FindButton->setText(tr("Найти"));
    FindButton->setToolTip(tr("Найти поездки, отправляясь в это время"));
    grid->addWidget(new QLabel(tr("Откуда:")), 0, 0);
    grid->addWidget(From, 0, 1);
    grid->addWidget(FromOnMap, 0, 2);
    grid->addWidget(new QLabel(tr("Куда:")), 1, 0);
    grid->addWidget(To, 1, 1);
    grid->addWidget(ToOnMap, 1, 2);
    grid->addWidget(new QLabel(tr("Когда:")), 2, 0);
    grid->addWidget(When, 2, 1);
    grid->addWidget(FindButton, 2, 2);
    grid->setColumnStretch(1, 1);
    column->addWidget(box);
    Status = new QLabel;
    Status->setObjectName(QStringLiteral("JourneyStatus"));
    Status->setWordWrap(true);
    Status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(Status);
    Results = new QTreeWidget;
    Results->setObjectName(QStringLiteral("JourneyResults"));
    Results->setHeaderHidden(true);
    Results->setColumnCount(1);
    Results->setWordWrap(true);
    column->addWidget(Results, 1);
    column->addStretch(0);  // the fields stay at the top while no journey is listed
    // Until there is something to show, the panel takes no more room than
    // its fields: the route search above keeps the section's height.
    Results->hide();
    Status->hide();

    connect(FindButton, &QToolButton::clicked, this, [this] { Find(); });
    // clicked, unlike toggled, is not emitted by setChecked, so PickOnMap can set both buttons
    // without being called again.
    connect(FromOnMap, &QToolButton::clicked, this, [this](bool on) { PickOnMap(on ? 1 : 0); });
    connect(ToOnMap, &QToolButton::clicked, this, [this](bool on) { PickOnMap(on ? 2 : 0); });
    // The rows of legs are children of a journey's row, so the climb to the top makes a click on a
    // leg show its whole journey. No current item gives -1, which clears the drawing.
    connect(Results, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        while (item && item->parent()) item = item->parent();
        ShowJourney(item ? Results->indexOfTopLevelItem(item) : -1);
    });
    for (QComboBox* list : {From, To})
        connect(list, &QComboBox::editTextChanged, this, [this, list] {
            // A typed text replaces a point picked before.
            const int target = list == From ? 0 : 1;
            // SetPoint writes this very text itself, so the text must not drop the point; any
            // other text does.
            if (m_points[target] && list->currentText() != tr("Точка на карте")) m_points[target].reset();
        });
    m_karta = &m_data.Karta();
    // A plain address for comparing with `watched` in eventFilter; calls go through m_karta, which
    // is checked first.
    m_kartaObject = m_karta.data();
    m_karta->installEventFilter(this);
    // Others draw over the map too (the firm list's markers): each keeps the one before.
    m_karta->OnPaintOverlay = [self = QPointer<TFrameJourneys>(this), before = m_karta->OnPaintOverlay](QPainter& p) {
        // The earlier handler paints first, so the journey lies on top of its marks. The closure
        // stays with the map after the panel is gone; `self` is then null and only the earlier
        // handler still runs.
        if (before) before(p);
        if (self) self->PaintJourney(p);
    };
}

TFrameJourneys::~TFrameJourneys() {
    if (m_karta) m_karta->removeEventFilter(this);
}

void TFrameJourneys::Fill() {
    m_stopNames.clear();
    m_routeTitles.clear();
    // The timetable came from the data read before; without it, the next Find loads one from the
    // current database.
    m_city.reset();
    From->clear();
    To->clear();
    if (data::TDatabase* db = m_data.DM().Database(data::TDatabaseId::Main)) {
        QSqlQuery q(db->Sql());
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Stop\" ORDER BY rowid")))
            while (q.next()) m_stopNames[q.value(0).toInt()] = q.value(1).toString();
        // The LEFT JOIN keeps routes whose type is not in the table; their title is the name
        // alone, with the joining space trimmed off.
        if (q.exec(QStringLiteral("SELECT t.\"ID\", k.\"Name\", t.\"Name\" FROM \"Transport\" t "
                                  "LEFT JOIN \"TypeTransport\" k ON k.\"ID\" = t.\"Typ\"")))
            while (q.next()) m_routeTitles[q.value(0).toInt()] = (q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString()).trimmed();
    }
    // Stops with a blank name stay out of the choice lists but remain in m_stopNames.
    std::vector<std::pair<QString, int32_t>> stops;
    for (const auto& [id, name] : m_stopNames)
        if (!name.trimmed().isEmpty()) stops.emplace_back(name, id);
    // Sorted without regard to case. The ID settles equal names, so namesakes keep a fixed order
    // and a search by name meets the lowest ID first.
    std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    for (QComboBox* list : {From, To}) {
        for (const auto& [name, id] : stops) list->addItem(name, id);
        // A combo box makes its first item current when items are added; without this, both fields
        // would start with a stop nobody chose.
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
    m_journeys.clear();
    Results->clear();
    ShowJourney(-1);
}

void TFrameJourneys::Unfold(bool open) {
    // When code calls this, setChecked emits toggled and enters Unfold again with the same value;
    // the comparison ends that round.
    if (Toggle->isChecked() != open) Toggle->setChecked(open);
    Toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    Body->setVisible(open);
    // Folded, the heading sits right under the route search; open, the journeys take the room below.
    setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

// An empty text hides the label as well, so it takes no room in the panel.
void TFrameJourneys::SetStatus(const QString& text) {
    Status->setText(text);
    Status->setVisible(!text.isEmpty());
}

// 1 waits for a click for the start, 2 for the end, 0 for none. Setting both buttons from one
// number keeps them from being down together.
void TFrameJourneys::PickOnMap(int target) {
    m_pickTarget = target;
    FromOnMap->setChecked(target == 1);
    ToOnMap->setChecked(target == 2);
    if (target) SetStatus(tr("Выберите точку на карте"));
}

void TFrameJourneys::SetPoint(int target, float x, float y) {
    if (target != 1 && target != 2) return;
    QComboBox* list = target == 1 ? From : To;
    list->setCurrentIndex(-1);
    list->setEditText(tr("Точка на карте"));
    // Stored after the text is set: resetting the index can empty the field, and the text handler
    // then drops the point held for it.
    m_points[target - 1] = QPointF(x, y);
    PickOnMap(0);
    SetStatus(QString());
}

void TFrameJourneys::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // hideEvent drops the drawn points but keeps m_shown, so the journey can be rebuilt here. This
    // also fits the map to it again.
    if (m_shown >= 0 && m_drawn.empty()) ShowJourney(m_shown);
}

void TFrameJourneys::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_drawn.empty()) return;
    m_drawn.clear();
    if (m_karta) m_karta->update();
}

bool TFrameJourneys::eventFilter(QObject* watched, QEvent* event) {
    // The map's own pointer, not the host's: the window may be going while its widgets still send events.
    if (m_pickTarget && event->type() == QEvent::MouseButtonPress && watched == m_kartaObject && m_karta) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const TMapPoint at = m_karta->ToMap(mouse->position());
            SetPoint(m_pickTarget, at.X, at.Y);
            // The press is consumed, so the map does not also act on the click that picks the
            // point. Other buttons pass through, and picking goes on.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tries a picked point, then a stop of the list, then free text. Find must have loaded m_city
// before, since free text is resolved there; *why is written only when nothing is returned.
std::optional<transit::TPlace> TFrameJourneys::PlaceOf(const QComboBox* list, QString* why) const {
    const int target = list == From ? 0 : 1;
    const QString text = list->currentText().trimmed();
    if (m_points[target] && text == tr("Точка на карте"))
        return transit::TPlace::AtPoint(m_points[target]->x(), m_points[target]->y());
    if (text.isEmpty()) {
        *why = target == 0 ? tr("Укажите, откуда ехать.") : tr("Укажите, куда ехать.");
        return std::nullopt;
    }
    // A stop of the list by its name.
    int item = list->currentIndex();
    // The current index can lag behind a typed text, so it counts only while its item still reads
    // the same. That check also keeps the chosen one of several stops with equal names, where
    // findText would take the first.
    if (item < 0 || list->itemText(item) != text) item = list->findText(text, Qt::MatchFixedString);
    if (item >= 0) return transit::TPlace::AtStop(list->itemData(item).toInt());
    // An address as "street, house", a feed's stop ID, or a stop's number.
    std::string reason;
    if (auto place = m_city->Resolve(text.toStdString(), m_data.Karta().Search(), &reason)) return place;
    *why = tr("Не найдено: %1").arg(text);
    return std::nullopt;
}

// True means the search ran, even if it found no journey. False means the transport data could not
// be read or one of the ends was not understood.
bool TFrameJourneys::Find() {
    Results->clear();
    Results->hide();
    m_journeys.clear();
    // The old list and drawing go before anything is checked, so a failed search does not leave an
    // earlier journey beside its message.
    ShowJourney(-1);
    if (!m_city) {
        m_city = std::make_unique<TCityJourneys>();
        data::TDatabase* db = m_data.DM().Database(data::TDatabaseId::Main);
        if (!db || !m_city->Load(*db, m_data.Karta().Map())) {
            // A failed load leaves no half-read object behind, and the next Find tries again from
            // the start.
            m_city.reset();
            SetStatus(tr("Городской транспорт не прочитан."));
            return false;
        }
    }
    QString why;
    const auto from = PlaceOf(From, &why);
    // The end is resolved only after the start succeeded, so `why` keeps the message about the
    // first field that failed.
    const auto to = from ? PlaceOf(To, &why) : std::nullopt;
    if (!from || !to) {
        SetStatus(why);
        return false;
    }
    // Kept for ShowJourney, which needs both ends for legs that begin or finish away from a
    // platform.
    m_from = *from;
    m_to = *to;
    const QDateTime when = When->dateTime();
    const QDate day = when.date();
    // The date is packed into decimal digits, 5 March 2024 giving 20240305, and the time goes in
    // as seconds of the day: 08:05 is 29100.
    const int32_t date = day.year() * 10000 + day.month() * 100 + day.day();
    m_journeys = m_city->Planner()->Plan(m_from, m_to, date, when.time().msecsSinceStartOfDay() / 1000);
    ShowResults();
    if (m_journeys.empty()) {
        SetStatus(tr("Поездок не найдено."));
        return true;
    }
    SetStatus(m_city->FromFeed() ? tr("По расписанию.") : tr("По порядку остановок маршрутов, без расписания."));
    // Making the first row current fires currentItemChanged, which draws that journey; m_journeys
    // and the rows must be complete by now.
    Results->setCurrentItem(Results->topLevelItem(0));
    return true;
}

QString TFrameJourneys::StopName(int32_t stop) const {
    auto it = m_stopNames.find(stop);
    return it == m_stopNames.end() ? QString::number(stop) : it->second;
}

// `platform` is an index into the timetable's platforms, not a stop ID; the stop it belongs to
// supplies the name. Needs a loaded m_city unless the index is negative.
QString TFrameJourneys::PlatformName(int32_t platform) const {
    if (platform < 0) return QString();
    return StopName(m_city->Planner()->Timetable().Platforms[static_cast<size_t>(platform)].Stop);
}

QString TFrameJourneys::RouteTitle(int32_t route) const {
    auto it = m_routeTitles.find(route);
    return it == m_routeTitles.end() ? QString::number(route) : it->second;
}

// Adds rows in the order of m_journeys and does not clear old ones, so the list has to be empty
// before the call, as Find leaves it.
void TFrameJourneys::ShowResults() {
    Results->setVisible(!m_journeys.empty());
    for (const transit::TJourney& j : m_journeys) {
        auto* row = new QTreeWidgetItem(Results);
        // Transfers are one fewer than rides, held at 0 for a journey made wholly on foot, where
        // the subtraction would give -1.
        row->setText(0, tr("%1 – %2, поездок: %3, пересадок: %4, пешком %5 мин")
                            .arg(Clock(j.Depart), Clock(j.Arrive))
                            .arg(j.Rides)
                            .arg(std::max(0, j.Rides - 1))
                            .arg(Minutes(j.WalkSeconds())));
        for (const transit::TLeg& leg : j.Legs) {
            auto* item = new QTreeWidgetItem(row);
            // A leg's end without a platform is the journey's own start or end, so it is named by
            // what the field says.
            const QString from = leg.From >= 0 ? PlatformName(leg.From) : From->currentText();
            const QString to = leg.To >= 0 ? PlatformName(leg.To) : To->currentText();
            if (leg.Ride)
                item->setText(0, tr("%1 %2: %3 → %4 %5").arg(Clock(leg.Depart), RouteTitle(leg.Route), from, Clock(leg.Arrive), to));
            else
                item->setText(0, tr("Пешком %1 мин: %2 → %3").arg(Minutes(leg.Arrive - leg.Depart)).arg(from, to));
            item->setToolTip(0, item->text(0));
        }
        row->setToolTip(0, row->text(0));
    }
}

void TFrameJourneys::ShowJourney(int index) {
    m_drawn.clear();
    // An index outside the list becomes -1, so callers may pass -1 simply to clear the map.
    m_shown = index >= 0 && index < static_cast<int>(m_journeys.size()) ? index : -1;
    TMapWidget& karta = m_data.Karta();
    if (m_shown < 0 || !m_city) {
        karta.update();
        return;
    }
    const transit::TTimetable& t = m_city->Planner()->Timetable();
    // Finds the map position of a leg's end: the platform if there is one, otherwise the picked
    // point or the first platform of the chosen stop.
    auto where = [&](int32_t platform, const transit::TPlace& end) {
        if (platform >= 0) return QPointF(t.Platforms[static_cast<size_t>(platform)].X, t.Platforms[static_cast<size_t>(platform)].Y);
        if (!end.IsStop()) return QPointF(end.X, end.Y);
        const auto& platforms = m_city->Planner()->PlatformsOf(end.Stop);
        return platforms.empty() ? QPointF() : QPointF(t.Platforms[static_cast<size_t>(platforms[0])].X,
                                                      t.Platforms[static_cast<size_t>(platforms[0])].Y);
    };
    for (const transit::TLeg& leg : m_journeys[static_cast<size_t>(m_shown)].Legs) {
        TDrawnLeg drawn;
        drawn.Ride = leg.Ride;
        if (leg.Ride) {
            // The fallback depends on the route alone, so a route keeps its colour in each
            // journey: with six colours, route 8 takes index 2.
            drawn.Color = m_city->RouteColor(leg.Route).value_or(
                kRideColors[static_cast<size_t>(leg.Route) % std::size(kRideColors)]);
            // Through the trip's stops from where one boards to where one leaves.
            const auto& calls = t.Trips[static_cast<size_t>(leg.Trip)].Calls;
            bool aboard = false;
            for (const transit::TStopTime& c : calls) {
                if (!aboard && c.Platform == leg.From) aboard = true;
                if (aboard) drawn.Points.push_back(where(c.Platform, m_to));
                // Calls at platforms 4, 7, 9, 12 with a ride from 7 to 12 give three points.
                // Asking for more than one point keeps a round trip, boarded and left at the same
                // platform, from ending at the boarding call.
                if (aboard && c.Platform == leg.To && drawn.Points.size() > 1) break;
            }
        } else {
            drawn.Points = {where(leg.From, m_from), where(leg.To, m_to)};
        }
        // Shorter legs have no line to draw. PaintJourney relies on this when it takes the first
        // and last points without checking.
        if (drawn.Points.size() >= 2) m_drawn.push_back(std::move(drawn));
    }
    // The map fitted to the journey, with a margin.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const TDrawnLeg& leg : m_drawn)
        for (const QPointF& p : leg.Points) {
            x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        }
    // The bounds start inside out, so this fails when no leg was drawn, and the map then stays
    // where it is.
    if (x0 <= x1) {
        // The floor of 100 map units keeps a very short journey from demanding an extreme zoom,
        // and the factor 0.8 leaves the margin around it. The scale asked for is at least 0.5.
        const double w = std::max(100.0, x1 - x0), h = std::max(100.0, y1 - y0);
        const double scale = 0.8 * karta.View().FitScale(w, h);
        m_focus.BringIntoView(static_cast<float>((x0 + x1) / 2), static_cast<float>((y0 + y1) / 2), std::max(scale, 0.5));
    }
    karta.update();
}

void TFrameJourneys::PaintJourney(QPainter& p) const {
    if (m_drawn.empty()) return;
    const TMapWidget& karta = m_data.Karta();
    p.setRenderHint(QPainter::Antialiasing);
    auto path = [&](const TDrawnLeg& leg) {
        QPainterPath line;
        for (size_t i = 0; i < leg.Points.size(); ++i) {
            // Converted at each paint, because m_drawn holds map coordinates; the line therefore
            // follows when the map is moved or zoomed.
            const QPointF at = karta.ToClient({static_cast<float>(leg.Points[i].x()), static_cast<float>(leg.Points[i].y())});
            if (i == 0) line.moveTo(at);
            else line.lineTo(at);
        }
        return line;
    };
    for (const TDrawnLeg& leg : m_drawn) {
        const QPainterPath line = path(leg);
        if (leg.Ride) {
            // A dark edge keeps a pale route colour visible on the map.
            p.setPen(QPen(QColor(40, 40, 40), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The same path is drawn twice, 8 wide and then 5 wide in the route's colour, which
            // leaves a dark edge of 1.5 on each side.
            p.drawPath(line);
            p.setPen(QPen(QColor::fromRgb(leg.Color | 0xFF000000u), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            p.setPen(QPen(QColor(60, 60, 60), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.drawPath(line);
    }
    // The start and the end.
    const QPointF start = karta.ToClient({static_cast<float>(m_drawn.front().Points.front().x()),
                                          static_cast<float>(m_drawn.front().Points.front().y())});
    const QPointF end = karta.ToClient({static_cast<float>(m_drawn.back().Points.back().x()),
                                        static_cast<float>(m_drawn.back().Points.back().y())});
    // The dots come after all the legs, so no line covers them: green where the journey starts,
    // red where it ends.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(46, 125, 50));
    p.drawEllipse(start, 7, 7);
    p.setBrush(QColor(198, 40, 40));
    p.drawEllipse(end, 7, 7);
}

}  // namespace urbis::directory
