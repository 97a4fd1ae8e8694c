// The splash window: the program's face while the city opens — its picture,
// a twelve-step progress bar, the city and the data's date, four banners, and
// the enter button that shows the main window.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>

namespace urbis::shell {

class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget* parent = nullptr);

    void SetCity(const QString& city);
    void SetDate(const QString& date);
    // The attribution of the data, shown at the bottom.
    void SetAttribution(const QString& text);
    void SetBanner(int slot, const QImage& picture, int firmId);  // slot 0..3
    void SetProgressMaximum(int maximum);
    void SetProgress(int value);
    int Progress() const { return m_progress->value(); }
    // The enter button works only when armed; `ready` shows it as ready.
    void Arm(bool armed);
    bool Armed() const { return m_armed; }
    void SetReady();
    // A failure the user must know of, shown in red over the banners.
    void ShowProblem(const QString& text);

    QPushButton* EnterButton() const { return m_enter; }
    QLabel* CityLabel() const { return m_city; }
    QLabel* DateLabel() const { return m_date; }
    std::function<void()> OnEnter;
    std::function<void(int firmId)> OnBannerClick;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintBackground(QPainter& p);
    QLabel* m_city;
    QLabel* m_date;
    QLabel* m_attribution;
    QLabel* m_problem;
    std::array<QLabel*, 4> m_banners{};
    std::array<int, 4> m_bannerFirms{-1, -1, -1, -1};
    QProgressBar* m_progress;
    QPushButton* m_enter;
    bool m_armed = false;
    QPixmap m_background;  // drawn once: the bar's steps repaint the window often
};

}  // namespace urbis::shell
