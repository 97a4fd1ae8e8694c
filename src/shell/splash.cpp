/*
 * Builds and paints the frameless start window and forwards its clicks to the two callbacks its
 * owner sets. The constructor lays out every widget once; the setters then only change texts,
 * pictures and values on them, so the layout never has to be rebuilt. The start sequence fills it
 * from outside and runs the event loop between steps, so paints and clicks arrive while the city
 * is still loading. The enter button stays dead until Arm(true), and a banner stays dead until
 * SetBanner gives it a firm id of zero or more.
 */
#include "shell/splash.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace urbis::shell {

namespace {

const QColor kPale(0xdf, 0xe8, 0xf5);

// Fonts and colours set straight on the widgets: style sheets would cost the
// start a style of their own and a polish of every widget they touch.
QLabel* Caption(const QString& text, int pixelSize, bool bold, QColor color) {
    // The label has no parent yet: the caller must put it into a layout, which hands it to the
    // window.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

TSplash::TSplash(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Урбис"));
    setFixedSize(560, 480);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* title = Caption(tr("Урбис"), 30, true, Qt::white);
    top->addWidget(title);
    top->addStretch();
    auto* right = new QVBoxLayout;
    // Empty until the start reads the city: data that is missing or broken
    // leaves them so.
    m_city = Caption(QString(), 20, true, Qt::white);
    m_city->setAlignment(Qt::AlignRight);
    m_date = Caption(QString(), 13, false, kPale);
    m_date->setAlignment(Qt::AlignRight);
    right->addWidget(m_city);
    right->addWidget(m_date);
    top->addLayout(right);
    layout->addLayout(top);

    // Two banners of 264 and the gap of 8 make 536, just what the 12-pixel side margins leave of
    // the 560 width. Slot i goes to row i / 2, column i % 2, so slot 2 starts the second row.
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < 4; ++i) {
        auto* banner = new QLabel;
        banner->setFixedSize(264, 168);
        banner->setAlignment(Qt::AlignCenter);
        banner->setCursor(Qt::PointingHandCursor);
        // A plain QLabel has no click signal, so the window watches its events in eventFilter.
        banner->installEventFilter(this);
        grid->addWidget(banner, i / 2, i % 2);
        m_banners[static_cast<size_t>(i)] = banner;
    }
    layout->addLayout(grid);
    m_problem = Caption(QString(), 13, false, QColor(0xff, 0xd0, 0xd0));
    m_problem->setWordWrap(true);
    m_problem->setMargin(4);
    m_problem->setAutoFillBackground(true);
    // Changes a copy of the label's own palette, so the text colour set by Caption stays.
    QPalette alarm = m_problem->palette();
    alarm.setColor(QPalette::Window, QColor(120, 0, 0, 170));
    m_problem->setPalette(alarm);
    // Hidden explicitly, so showing the splash does not show it too; it takes no room until
    // ShowProblem.
    m_problem->hide();
    layout->addWidget(m_problem);
    layout->addStretch();

    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setRange(0, 12);
    // A new bar holds -1 until it is given a value, and Progress() would return that.
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* bottom = new QHBoxLayout;
    m_attribution = Caption(QString(), 11, false, kPale);
    bottom->addWidget(m_attribution);
    bottom->addStretch();
    m_enter = new QPushButton(tr("Подождите…"));
    m_enter->setMinimumWidth(140);
    m_enter->setEnabled(false);
    m_enter->setDefault(true);
    connect(m_enter, &QPushButton::clicked, this, [this] {
        // An unset OnEnter is tested first, since calling an empty std::function throws.
        if (m_armed && OnEnter) OnEnter();
    });
    bottom->addWidget(m_enter);
    layout->addLayout(bottom);
}

void TSplash::paintEvent(QPaintEvent*) {
    // The pixmap starts out empty, so the first paint finds 0x0 against 560x480 and draws it; the
    // size is fixed, so later paints only copy it.
    if (m_background.size() != size()) {
        m_background = QPixmap(size());
        QPainter b(&m_background);
        PaintBackground(b);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    // The banners' frames, under their pictures.
    p.setPen(QColor(255, 255, 255, 90));
    p.setBrush(QColor(255, 255, 255, 40));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1:
    // the frame ends on the banner's last pixel.
    for (const QLabel* banner : m_banners) p.drawRect(banner->geometry().adjusted(0, 0, -1, -1));
}

// The background: an evening sky over a city skyline.
void TSplash::PaintBackground(QPainter& p) {
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(18, 46, 96));
    sky.setColorAt(0.7, QColor(52, 104, 170));
    sky.setColorAt(1, QColor(230, 160, 90));
    p.fillRect(rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 28, 58, 200));
    const int base = height() - 60;
    const int heights[] = {60, 95, 70, 130, 85, 150, 100, 75, 120, 65, 90, 110, 70, 140, 80};
    int x = 0;
    // Houses are 28 to 51 pixels wide (28, 41, 30 for the first three) and run on until they pass
    // the right edge. With a base of 420 the first one, 60 high, is drawn from y 360 down 120
    // pixels to the bottom edge at 480.
    for (int i = 0; x < width(); ++i) {
        const int w = 28 + (i * 13) % 24;
        p.setBrush(QColor(12 + (i % 3) * 6, 28 + (i % 3) * 6, 58 + (i % 3) * 8, 220));
        p.drawRect(x, base - heights[i % 15], w, heights[i % 15] + 60);
        x += w;
    }
}

bool TSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 4; ++i)
            if (watched == m_banners[static_cast<size_t>(i)] && m_bannerFirms[static_cast<size_t>(i)] >= 0 && OnBannerClick)
                OnBannerClick(m_bannerFirms[static_cast<size_t>(i)]);
    // The click is not swallowed: the base class lets the event go on to the label.
    return QWidget::eventFilter(watched, event);
}

void TSplash::SetCity(const QString& city) { m_city->setText(city); }
void TSplash::SetDate(const QString& date) { m_date->setText(date); }
void TSplash::SetAttribution(const QString& text) { m_attribution->setText(text); }

// Fits the picture inside the label without distorting it: 528x168 becomes 264x84, centred by the
// label's alignment. The firm id is kept even when the picture is empty; a negative one makes the
// banner ignore clicks.
void TSplash::SetBanner(int slot, const QImage& picture, int firmId) {
    if (slot < 0 || slot > 3) return;
    QLabel* label = m_banners[static_cast<size_t>(slot)];
    label->setPixmap(QPixmap::fromImage(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_bannerFirms[static_cast<size_t>(slot)] = firmId;
}

void TSplash::SetProgressMaximum(int maximum) { m_progress->setMaximum(maximum); }
// QProgressBar ignores a value outside its range, so the maximum has to be set before values above
// the old one.
void TSplash::SetProgress(int value) { m_progress->setValue(value); }

void TSplash::Arm(bool armed) {
    m_armed = armed;
    m_enter->setEnabled(armed);
}

// Changes only the look. A disabled button cannot take the focus, so Arm(true) has to come before
// this for the focus to land.
void TSplash::SetReady() {
    m_enter->setText(tr("Войти"));
    m_enter->setFocus();
}

// Problems add up, one under the other in order of arrival, so a later one never hides an earlier
// one.
void TSplash::ShowProblem(const QString& text) {
    m_problem->setText(m_problem->text().isEmpty() ? text : m_problem->text() + QLatin1Char('\n') + text);
    m_problem->show();
}

}  // namespace urbis::shell
