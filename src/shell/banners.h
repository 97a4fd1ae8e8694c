// The paid banners of the shell: the VIP banner in the map's tool strip, the
// rotating banner over the directory column, the real-estate banner that
// rolls away at the bottom left of the map, and the advertising pictures
// placed on the map itself. Each banner points to a firm; a click on one
// lists that firm and opens its article.
#pragma once

#include <QLabel>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace urbis {
class TDataMap;
class TMpxIcon;
}  // namespace urbis

namespace urbis::data {
class TDM;
class TTableView;
}  // namespace urbis::data

namespace urbis::shell {

// One banner place that changes its picture: a filtered cursor of adverts,
// the field holding the picture and the label that shows it.
class TBannerRotation {
public:
    TBannerRotation(QLabel* label, QString pictureField, bool keepPictureOnNull)
        : m_label(label), m_field(std::move(pictureField)), m_keepOnNull(keepPictureOnNull) {}

    void SetCursor(data::TTableView* cursor) { m_cursor = cursor; }
    data::TTableView* Cursor() const { return m_cursor; }
    // Shows the cursor's current record (the first, after opening).
    void ShowCurrent();
    // One record on, from the last back to the first, and its picture.
    void Next();
    // The advertised firm of the record shown; -1 without records.
    int32_t CurrentFirm() const;
    QLabel* Label() const { return m_label; }

private:
    bool Usable() const;

    QLabel* m_label;
    QString m_field;
    bool m_keepOnNull;
    data::TTableView* m_cursor = nullptr;
};

class TBanners : public QObject {
    Q_OBJECT
public:
    // `vip`, `rotator`: the labels of the tool strip and of the column;
    // `host`: the window the real-estate panel lies on, at the bottom left
    // of `mapArea`.
    TBanners(QLabel* vip, QLabel* rotator, QWidget* host, QWidget* mapArea);

    // Binds the cursors of the opened data and shows the first pictures of
    // the VIP and rotating banners. Without data the banners stay empty.
    void Attach(data::TDM* dm);
    // The timers run once the start is over.
    void StartTimers();
    void StopTimers();

    // Timer handlers, callable directly (the tests step them).
    void TimerVIPBannerTimer() { m_vip.Next(); }
    void TimerROTATORTimer() { m_rotator.Next(); }
    void NedviBannerTimerTimer() { m_nedvi.Next(); }
    void RollButtonClick();
    void RollTimerTimer();
    void WaitRollTimerTimer();

    // Puts the real-estate panel back at the bottom left of the map, when it
    // is not away or moving, and the VIP banner in the middle of its strip.
    void Relayout();

    bool Rolled() const { return m_rolled; }
    QWidget* MapBannerPanel() const { return m_panel; }
    QToolButton* RollButton() const { return m_rollButton; }
    QLabel* NedviBanner() const { return m_nedviLabel; }
    QTimer& RollTimer() { return m_rollTimer; }
    QTimer& WaitRollTimer() { return m_waitRollTimer; }
    const TBannerRotation& Vip() const { return m_vip; }
    const TBannerRotation& Rotator() const { return m_rotator; }
    const TBannerRotation& Nedvi() const { return m_nedvi; }

    // A click on a banner with a firm behind it: the firm to list.
    std::function<void(int32_t firmId)> OnBannerClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The height the panel's rolling measures against: the whole window's.
    int WindowHeight() const;

    QWidget* m_host;
    QWidget* m_mapArea;
    QWidget* m_panel = nullptr;
    QToolButton* m_rollButton = nullptr;
    QLabel* m_nedviLabel = nullptr;
    TBannerRotation m_vip, m_rotator, m_nedvi;
    QTimer m_vipTimer, m_rotatorTimer, m_nedviTimer, m_rollTimer, m_waitRollTimer;
    bool m_rolled = false;
    bool m_moving = false;  // rolling out, away or rolling in
};

// The map banners as locked objects of their own category: a picture of an
// icon library "REKLAMA" at the rectangle's middle (type 1) or a picture
// stretched over the rectangle (type 2). Returns how many were placed.
int PlaceMapBanners(data::TDM& dm, TDataMap& map, TMpxIcon& icons);

}  // namespace urbis::shell
