#include "shell/splash.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace urbis::shell {

TSplash::TSplash(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Урбис"));
    setFixedSize(560, 480);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Урбис"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: bold;"));
    top->addWidget(title);
    top->addStretch();
    auto* right = new QVBoxLayout;
    m_city = new QLabel(QStringLiteral("City"));
    m_city->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
    m_city->setAlignment(Qt::AlignRight);
    m_date = new QLabel(QStringLiteral("Date"));
    m_date->setStyleSheet(QStringLiteral("color: #dfe8f5; font-size: 13px;"));
    m_date->setAlignment(Qt::AlignRight);
    right->addWidget(m_city);
    right->addWidget(m_date);
    top->addLayout(right);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < 4; ++i) {
        auto* banner = new QLabel;
        banner->setFixedSize(264, 168);
        banner->setAlignment(Qt::AlignCenter);
        banner->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: 1px solid rgba(255,255,255,90);"));
        banner->setCursor(Qt::PointingHandCursor);
        banner->installEventFilter(this);
        grid->addWidget(banner, i / 2, i % 2);
        m_banners[static_cast<size_t>(i)] = banner;
    }
    layout->addLayout(grid);
    m_problem = new QLabel;
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #ffd0d0; background: rgba(120,0,0,170); padding: 4px;"));
    m_problem->hide();
    layout->addWidget(m_problem);
    layout->addStretch();

    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setRange(0, 12);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* bottom = new QHBoxLayout;
    m_attribution = new QLabel;
    m_attribution->setStyleSheet(QStringLiteral("color: #dfe8f5; font-size: 11px;"));
    bottom->addWidget(m_attribution);
    bottom->addStretch();
    m_enter = new QPushButton(QStringLiteral("Подождите…"));
    m_enter->setMinimumWidth(140);
    m_enter->setEnabled(false);
    m_enter->setDefault(true);
    connect(m_enter, &QPushButton::clicked, this, [this] {
        if (m_armed && OnEnter) OnEnter();
    });
    bottom->addWidget(m_enter);
    layout->addLayout(bottom);
}

void TSplash::paintEvent(QPaintEvent*) {
    if (m_background.size() != size()) {
        m_background = QPixmap(size());
        QPainter b(&m_background);
        PaintBackground(b);
    }
    QPainter(this).drawPixmap(0, 0, m_background);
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
    return QWidget::eventFilter(watched, event);
}

void TSplash::SetCity(const QString& city) { m_city->setText(city); }
void TSplash::SetDate(const QString& date) { m_date->setText(date); }
void TSplash::SetAttribution(const QString& text) { m_attribution->setText(text); }

void TSplash::SetBanner(int slot, const QImage& picture, int firmId) {
    if (slot < 0 || slot > 3) return;
    QLabel* label = m_banners[static_cast<size_t>(slot)];
    label->setPixmap(QPixmap::fromImage(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_bannerFirms[static_cast<size_t>(slot)] = firmId;
}

void TSplash::SetProgressMaximum(int maximum) { m_progress->setMaximum(maximum); }
void TSplash::SetProgress(int value) { m_progress->setValue(value); }

void TSplash::Arm(bool armed) {
    m_armed = armed;
    m_enter->setEnabled(armed);
}

void TSplash::SetReady() {
    m_enter->setText(QStringLiteral("Войти"));
    m_enter->setFocus();
}

void TSplash::ShowProblem(const QString& text) {
    m_problem->setText(m_problem->text().isEmpty() ? text : m_problem->text() + QLatin1Char('\n') + text);
    m_problem->show();
}

}  // namespace urbis::shell
