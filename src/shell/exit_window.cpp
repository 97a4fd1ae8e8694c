/*
 * Builds the farewell dialog and lets a single timer decide when it ends. Each tick advances a
 * counter and the bar, and accepts the dialog once the counter has run out or a close was
 * requested; Escape and a click on the title only set that request. Clicks on the title and the
 * picture arrive through the event filter, as both are plain labels. The visible texts are painted
 * on the window itself.
 */
#include "shell/exit_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "data/data_module.h"
#include "data/table_view.h"

namespace urbis::shell {

TFormExit::TFormExit(data::TDM* dm, QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FormExit"));
    setWindowTitle(tr("Урбис Талвера"));
    setFixedSize(250, 297);
    setModal(true);

    m_image2 = new QLabel(this);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setGeometry(6, 26, 237, 201);
    m_image2->setAlignment(Qt::AlignCenter);
    m_image2->setCursor(Qt::PointingHandCursor);
    m_image2->installEventFilter(this);

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("TeProgressBar1"));
    m_gauge->setGeometry(7, 233, 237, 2);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(48, 0, 169, 25);
    m_label1->setCursor(Qt::PointingHandCursor);
    m_label1->setToolTip(tr("Закрыть"));
    m_label1->installEventFilter(this);

    if (dm) {
        if (data::TTableView* banners = dm->View(QStringLiteral("EXITBANNER")); banners && banners->Active() && !banners->IsEmpty()) {
            banners->First();
            if (!banners->IsNull(QStringLiteral("BannerExit"))) {
                // A picture that cannot be decoded leaves the banner empty; the window still counts down.
                const QImage picture = data::DecodePicture(banners->Bytes(QStringLiteral("BannerExit")));
                if (!picture.isNull())
                    m_image2->setPixmap(QPixmap::fromImage(picture.scaled(m_image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                // Read only when the record has a picture; otherwise m_bannerFirm stays -1 and
                // Image2Click does nothing.
                m_bannerFirm = banners->Int(QStringLiteral("Link"));
            }
        }
    }

    m_timer1.setInterval(100);
    connect(&m_timer1, &QTimer::timeout, this, &TFormExit::Timer1Timer);
    m_timer1.start();
}

void TFormExit::Timer1Timer() {
    // The counter grows by 200 every 100 ms, twice real time. After 50 ticks it is 10000 and the
    // bar is full at 100; tick 51 makes it 10200, which passes the limit and closes the window
    // after about 5.1 seconds. The min holds the bar at 100 when the division gives 102.
    m_exitTicks += 200;
    m_gauge->setValue(std::min(100, m_exitTicks / 100));
    if (m_closeRequested || m_exitTicks > 10000) {
        m_timer1.stop();
        accept();
    }
}

void TFormExit::Image2Click() {
    if (m_bannerFirm >= 0 && OnBannerClick) OnBannerClick(m_bannerFirm);
}

void TFormExit::keyPressEvent(QKeyEvent* e) {
    // Escape asks to close; the next tick closes. Nothing else closes it by key.
    if (e->key() == Qt::Key_Escape) {
        m_closeRequested = true;
        return;
    }
    // QDialog's own key handler is not called, so its default handling of Enter does not apply
    // here.
    e->ignore();
}

void TFormExit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 128));
    p.setPen(QColor(120, 150, 220));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(0, 0, width(), 25), Qt::AlignCenter, tr("Урбис"));
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(0, 240, width(), 50), Qt::AlignCenter | Qt::TextWordWrap,
               tr("До свидания!\nEsc — закрыть сразу"));
}

bool TFormExit::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
    // Returning true keeps the label from handling the release as well.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_label1) {
            Label1Click();
            return true;
        }
        if (watched == m_image2) {
            Image2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace urbis::shell
