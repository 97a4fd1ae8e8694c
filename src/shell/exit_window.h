// The exit window: every way of closing the program passes through it. It
// shows the exit banner for about five seconds under a thin progress bar;
// Escape or a click on its title closes it sooner, and a click on the banner
// opens the advertised firm's article without closing it.
#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <functional>

namespace urbis::data {
class TDM;
}

namespace urbis::shell {

class TFormExit : public QDialog {
    Q_OBJECT
public:
    // Takes the first exit banner of the data, when there is one.
    explicit TFormExit(data::TDM* dm, QWidget* parent = nullptr);

    void Timer1Timer();
    void Label1Click() { m_closeRequested = true; }
    void Image2Click();

    int ExitTicks() const { return m_exitTicks; }
    bool CloseRequested() const { return m_closeRequested; }
    int32_t BannerFirm() const { return m_bannerFirm; }
    QLabel* Banner() const { return m_image2; }
    QLabel* CloseArea() const { return m_label1; }
    QProgressBar* Gauge() const { return m_gauge; }
    QTimer& Timer() { return m_timer1; }

    // The banner's firm, to open its article.
    std::function<void(int32_t firmId)> OnBannerClick;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_image2 = nullptr;
    QLabel* m_label1 = nullptr;
    QProgressBar* m_gauge = nullptr;
    QTimer m_timer1;
    int m_exitTicks = 0;
    bool m_closeRequested = false;
    int32_t m_bannerFirm = -1;
};

}  // namespace urbis::shell
