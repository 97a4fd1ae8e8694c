// "Настройки программы": how the map looks and behaves — detail, the scales
// of 3-D and house numbers, the search scale, colours, blink time, smoothing,
// 3-D view and flights — with a small preview that follows some changes at once.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>

#include "data/data_module.h"
#include "map/render/render_job.h"

namespace urbis::shell {

class TMainWindow;

// The preview: the main map drawn through its own render settings with the
// dialog's options, centred on the project's home point.
class TSettingsPreview : public QWidget {
    Q_OBJECT
public:
    TSettingsPreview(TMainWindow& window, QWidget* parent = nullptr);
    TMapRenderSettings Settings() const;
    tMpxMapOptions Options;
    QColor Background;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TMainWindow& m_window;
};

// What the dialog stores, read from the project record and the user's settings.
struct TSettingsValues {
    int32_t ObjectView = 3;
    double FindScale = 500, MinScale3D = 299, MinScaleAddress = 299;
    int32_t View3DAngle = 0;
    bool Clues = false, Fly = false, View3D = false, Alias = false;
    int32_t ColorBackground = 0, ColorSelect = 0, ColorSearch = 0;
    int32_t TimeBlink = 3;
    int FlySpeed = 60;
};

class TFormConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfig(TMainWindow& window);

    // Fly-over speed and the speed bar's position: 60 ↔ 0, 30 ↔ 1, 15 ↔ 2.
    static int SpeedOfPosition(int position);
    static int PositionOfSpeed(int speed);

    // The dialog's values as they stand.
    TSettingsValues Values() const;
    // "Применить": stores every value and applies it to the window; false,
    // after telling the user, when something could not be stored.
    bool Apply();
    // Messages for the user; unset: a message box.
    std::function<void(const QString& text)> OnMessage;

    QSlider* Detalize = nullptr;
    QDoubleSpinBox* FindScaleEdit = nullptr;  // "Масштаб поиска"
    QDoubleSpinBox* MinScale3DEdit = nullptr;
    QSpinBox* View3DAngleEdit = nullptr;
    QDoubleSpinBox* MinScaleAddressEdit = nullptr;
    QCheckBox* cbClues = nullptr;
    QPushButton* ColorBackground = nullptr;
    QPushButton* ColorSelect = nullptr;
    QPushButton* ColorSearch = nullptr;
    QCheckBox* TeDBCheckBox1 = nullptr;  // flights
    QSlider* sTrackBar1 = nullptr;       // their speed
    QSlider* Timer = nullptr;            // blink time
    QLabel* Label7 = nullptr;
    QCheckBox* cb3D = nullptr;
    QCheckBox* cbAlias = nullptr;
    QTabWidget* Pages = nullptr;
    TSettingsPreview* DataMap1 = nullptr;
    // The colour dialog; tests answer it.
    std::function<QColor(QColor current)> OnPickColor;

private:
    void SetSwatch(QPushButton* swatch, QColor colour);
    void PickColour(QPushButton* swatch);
    void Message(const QString& text);

    TMainWindow& m_window;
};

}  // namespace urbis::shell
