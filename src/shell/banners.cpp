/*
 * Rotates banner pictures from database cursors through three labels, rolls the corner panel out
 * of the window and back, and puts banner objects on the map. Attach binds the cursors and shows
 * their first pictures, but leaves the timers stopped until StartTimers; each tick then advances
 * one cursor. A left click on a label reports the firm of that cursor's current record through
 * OnBannerClick. PlaceMapBanners works apart from the rotation and turns table rows into locked
 * map objects.
 */
#include "shell/banners.h"

#include <QBuffer>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

#include "data/data_module.h"
#include "data/table_view.h"
#include "map/model/categories.h"
#include "map/model/data_map.h"
#include "map/render/icon_library.h"

namespace urbis::shell {

namespace {

// Pictures are only ever scaled down, with their proportions kept; one that fits the label is
// shown at its own size.
void ShowPicture(QLabel* label, const QImage& picture) {
    if (picture.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap::fromImage(picture.size().width() > label->width() || picture.size().height() > label->height()
                                            ? picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                            : picture));
}

}  // namespace

// ---- one banner place -----------------------------------------------------------------------------

bool TBannerRotation::Usable() const { return m_cursor && m_cursor->Active() && !m_cursor->IsEmpty(); }

// With no usable cursor the label keeps whatever it shows.
void TBannerRotation::ShowCurrent() {
    if (!Usable()) return;
    if (m_cursor->IsNull(m_field)) {
        // The rotating banner keeps what it shows; the others go blank.
        if (!m_keepOnNull) m_label->clear();
        return;
    }
    const QImage picture = data::DecodePicture(m_cursor->Bytes(m_field));
    // A picture that cannot be decoded leaves the place as the decoder
    // leaves it: empty. The next tick tries the next record.
    ShowPicture(m_label, picture);
}

// Moves on before showing, so the first record appears at the start only because Attach calls
// ShowCurrent. Past the end it wraps round; a single record is simply shown again.
void TBannerRotation::Next() {
    if (!Usable()) return;
    m_cursor->Next();
    if (m_cursor->Eof()) m_cursor->First();
    ShowCurrent();
}

// -1 stands for no firm, and the click handler ignores negative values.
int32_t TBannerRotation::CurrentFirm() const {
    if (!Usable()) return -1;
    return m_cursor->Int(QStringLiteral("Link"));
}

// ---- the banners ------------------------------------------------------------------------------------

TBanners::TBanners(QLabel* vip, QLabel* rotator, QWidget* host, QWidget* mapArea)
    : QObject(host),
      m_host(host),
      m_mapArea(mapArea),
      m_vip(vip, QStringLiteral("VipBanner"), false),
      m_rotator(rotator, QStringLiteral("BannerRotator"), true),
      m_nedvi(nullptr, QStringLiteral("BannerNedvi"), false) {
    m_panel = new QWidget(host);
    m_panel->setObjectName(QStringLiteral("MapBannerPanel"));
    // The height is the sum of the roll button's 13 and the label's 202, as the column has no
    // margins or spacing.
    m_panel->setFixedSize(180, 215);
    m_panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rollButton = new QToolButton;
    m_rollButton->setObjectName(QStringLiteral("RollButton"));
    m_rollButton->setFixedSize(180, 13);
    m_rollButton->setArrowType(Qt::DownArrow);
    m_rollButton->setToolTip(tr("Убрать"));
    connect(m_rollButton, &QToolButton::clicked, this, &TBanners::RollButtonClick);
    column->addWidget(m_rollButton);
    m_nedviLabel = new QLabel;
    m_nedviLabel->setObjectName(QStringLiteral("NedviBanner"));
    m_nedviLabel->setFixedSize(180, 202);
    m_nedviLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_nedviLabel);
    // The member was constructed without a label because this one did not exist yet. It has to be
    // replaced before Attach draws into it or eventFilter compares against it.
    m_nedvi = TBannerRotation(m_nedviLabel, QStringLiteral("BannerNedvi"), false);
    m_panel->hide();  // until there is a picture to show

    for (QLabel* label : {vip, rotator, m_nedviLabel}) {
        label->setCursor(Qt::PointingHandCursor);
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
    }
    host->installEventFilter(this);

    m_vipTimer.setInterval(30000);
    m_rotatorTimer.setInterval(10000);
    m_nedviTimer.setInterval(7000);
    m_rollTimer.setInterval(100);
    m_waitRollTimer.setInterval(20000);
    connect(&m_vipTimer, &QTimer::timeout, this, &TBanners::TimerVIPBannerTimer);
    connect(&m_rotatorTimer, &QTimer::timeout, this, &TBanners::TimerROTATORTimer);
    connect(&m_nedviTimer, &QTimer::timeout, this, &TBanners::NedviBannerTimerTimer);
    connect(&m_rollTimer, &QTimer::timeout, this, &TBanners::RollTimerTimer);
    connect(&m_waitRollTimer, &QTimer::timeout, this, &TBanners::WaitRollTimerTimer);
}

// A null dm detaches all three places: their cursors become null and the corner panel is hidden.
// Active views are rewound, so each rotation starts from its first record.
void TBanners::Attach(data::TDM* dm) {
    StopTimers();
    auto cursor = [dm](const char* name) -> data::TTableView* {
        if (!dm) return nullptr;
        data::TTableView* v = dm->View(QString::fromLatin1(name));
        if (v && v->Active()) v->First();
        return v;
    };
    m_vip.SetCursor(cursor("VIPBANNER"));
    m_rotator.SetCursor(cursor("ReklamaRotator"));
    m_nedvi.SetCursor(cursor("BANNERNEDVI"));
    m_vip.ShowCurrent();
    m_rotator.ShowCurrent();
    // The real-estate panel shows only when there are real-estate banners,
    // and with a picture from the start: an empty panel would look broken
    // for the seven seconds until its first tick.
    m_nedvi.ShowCurrent();
    data::TTableView* nedvi = m_nedvi.Cursor();
    m_panel->setVisible(nedvi && nedvi->Active() && !nedvi->IsEmpty());
    Relayout();
}

// Starts the rotations only; the two roll timers are started by the roll button and by each other.
void TBanners::StartTimers() {
    m_vipTimer.start();
    m_rotatorTimer.start();
    m_nedviTimer.start();
}

void TBanners::StopTimers() {
    for (QTimer* t : {&m_vipTimer, &m_rotatorTimer, &m_nedviTimer, &m_rollTimer, &m_waitRollTimer}) t->stop();
}

int TBanners::WindowHeight() const { return m_host->height(); }

void TBanners::Relayout() {
    if (QWidget* strip = m_vip.Label()->parentWidget())
        m_vip.Label()->move(strip->width() / 2 - 12, (strip->height() - m_vip.Label()->height()) / 2);
    // m_moving stays set from the click until the panel is back, the wait included. Without this
    // check a resize in between would snap the panel into its corner in mid-roll.
    if (m_moving) return;
    // mapTo needs m_host to be an ancestor of the map area.
    const QPoint bottomLeft = m_mapArea->mapTo(m_host, QPoint(0, m_mapArea->height()));
    m_panel->move(bottomLeft.x(), bottomLeft.y() - m_panel->height());
    m_panel->raise();
}

// The button stays disabled for the whole cycle, so a second click can't restart the roll.
void TBanners::RollButtonClick() {
    m_moving = true;
    m_rollTimer.start();
    m_rollButton->setEnabled(false);
}

// Moves the panel 40 pixels per tick, down while m_rolled is false and up while it is true. In a
// window 800 high, a 215-high panel starting at 585 goes down to 825, is parked at 800 and waits.
// It then climbs until its top is at most 800 - 215 - 24 = 561, stopping at 560; the next Relayout
// puts it back in the corner.
void TBanners::RollTimerTimer() {
    const int height = WindowHeight();
    const int top = m_panel->y();
    if (!m_rolled) {
        if (top < height - 2) {
            m_panel->move(m_panel->x(), top + 40);
            return;
        }
        m_rolled = true;
        m_rollTimer.stop();
        m_rollButton->setEnabled(false);
        m_waitRollTimer.start();
        m_panel->move(m_panel->x(), height);
        return;
    }
    if (top > height - m_panel->height() - 24) {
        m_panel->move(m_panel->x(), top - 40);
        return;
    }
    m_rolled = false;
    m_moving = false;
    m_rollTimer.stop();
    m_rollButton->setEnabled(true);
}

// The timer repeats by default, so it is stopped here to make the wait happen once per roll.
void TBanners::WaitRollTimerTimer() {
    if (m_rolled) m_rollTimer.start();
    m_waitRollTimer.stop();
}

bool TBanners::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host) {
        // Relayout is put off to the next pass of the event loop, when the host's layout has had
        // the chance to place the map area whose position it reads.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, &TBanners::Relayout);
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const TBannerRotation* banner : {&m_vip, &m_rotator, &m_nedvi})
            if (watched == banner->Label()) {
                // Nothing behind an empty cursor.
                const int32_t firm = banner->CurrentFirm();
                // The release counts as handled even when there is no firm to report.
                if (firm >= 0 && OnBannerClick) OnBannerClick(firm);
                return true;
            }
    }
    return false;
}

// ---- banners on the map -----------------------------------------------------------------------------

namespace {

// Icons and map pictures are read as Windows bitmaps or JPEG; a GIF (or a
// bitmap of another kind) is made a bitmap once, here.
std::vector<uint8_t> AsBitmap(const QByteArray& bytes) {
    // Data already marked as a bitmap passes through byte for byte. Other data is decoded and
    // saved again without an alpha channel, and what can't be decoded gives an empty result.
    if (bytes.startsWith("BM")) return {bytes.begin(), bytes.end()};
    const QImage picture = data::DecodePicture(bytes);
    if (picture.isNull()) return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return {out.begin(), out.end()};
}

}  // namespace

// Returns the number of banners placed, 0 without an active table. It doesn't look for banners
// from an earlier call, so calling it twice on one map appends them twice.
int PlaceMapBanners(data::TDM& dm, TDataMap& map, TMpxIcon& icons) {
    data::TTableView* banners = dm.View(QStringLiteral("MapBannersTable"));
    if (!banners || !banners->Active()) return 0;
    map.SetCategoryClickable(category::kMapBanner, true);
    if (!icons.Library("REKLAMA")) icons.AddEmptyLibrary("REKLAMA");
    TMpxIconList* library = icons.Library("REKLAMA");

    // The banners are the program's own objects: placed although the city's map is locked.
    const bool locked = map.Options.mpLocked;
    map.Options.mpLocked = false;
    int placed = 0;
    const QStringList fields = {QStringLiteral("ID"), QStringLiteral("Link"), QStringLiteral("Typ"), QStringLiteral("X"),
                                QStringLiteral("Y"),  QStringLiteral("X1"),   QStringLiteral("Y1"),  QStringLiteral("Picture")};
    // The values in v follow the order of fields, so the two have to be changed together.
    banners->ForEach(fields, [&](const std::vector<QVariant>& v) {
        const int32_t id = v[0].toInt(), link = v[1].toInt(), type = v[2].toInt();
        const float x = v[3].toFloat(), y = v[4].toFloat(), x1 = v[5].toFloat(), y1 = v[6].toFloat();
        const QByteArray picture = v[7].toByteArray();
        if (type != 1 && type != 2) return;
        // Rows are rejected before AppendObject, so a skipped one leaves no half-filled object in
        // the edit buffer.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        // Names the picture in the library and in the note that refers to it. A 32-bit number
        // takes at most 11 characters, so the limit of 30 never cuts one.
        const std::string name = std::to_string(id).substr(0, 30);
        map.AppendObject();
        TMpxMapObjectMem& b = map.Buffer();
        b.ID = link + category::kBannerIdBase;
        b.Layer = 32;
        b.Category = category::kMapBanner;
        if (type == 1) {
            if (library) library->AddPicture(name, 0xFF00FF, true, AsBitmap(picture));
            b.Kind = cZametka;
            TMpxMapZametka note;
            // Half the rectangle's width from its first corner, whichever side the second lies.
            note.X = x + std::fabs(x - x1) / 2;
            note.Y = y + std::fabs(y - y1) / 2;
            note.NameLib = "REKLAMA";
            note.NamePic = name;
            map.SetZametka(note);
        } else {
            b.Kind = cBitmap;
            TMapBitmapData data;
            // The corners run round the rectangle's edge starting from the first point, so
            // neighbours in the list share a side.
            data.Corners = {TMapPoint{x, y}, TMapPoint{x1, y}, TMapPoint{x1, y1}, TMapPoint{x, y1}};
            // The map reads JPEG as JPEG and everything else as a bitmap.
            if (picture.startsWith("\xFF\xD8\xFF")) {
                data.Format = 1;
                data.Image.assign(picture.begin(), picture.end());
            } else {
                data.Image = AsBitmap(picture);
            }
            map.SetBitmapData(data);
        }
        // This locks the single object, apart from the map-wide lock lifted above.
        map.Buffer().Locked = 1;
        map.PostObject();
        ++placed;
    });
    // Puts back the earlier value, so a map that was unlocked stays unlocked.
    map.Options.mpLocked = locked;
    return placed;
}

}  // namespace urbis::shell
