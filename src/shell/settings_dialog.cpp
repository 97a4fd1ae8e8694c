/*
 * Lets the user change how the map looks and behaves, with a small live preview. The constructor
 * builds the widgets, connects them, then fills them from the stored project record. Some edits
 * change only the preview's own copy of the options and background, so closing without applying
 * leaves the main map as it was. Applying collects the widgets' values, stores them through the
 * data module and, once that has succeeded, hands them to the main window and its map. Colours are
 * stored as integers with red in the lowest byte and are converted on the way in and out.
 */
#include "shell/settings_dialog.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "map/model/categories.h"
#include "shell/main_window.h"

namespace urbis::shell {

namespace {

// Red sits in the low byte, green in the next, blue in the third: 33023 gives red 255, green 128,
// blue 0. Bits above the third byte are ignored.
QColor FromStored(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of FromStored: 255, 128, 0 gives 255 + 128 * 256 = 33023. Alpha is dropped.
int32_t ToStored(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// A scale typed by the user: above zero, below what any map is drawn at.
QDoubleSpinBox* ScaleEdit(const char* name) {
    auto* edit = new QDoubleSpinBox;
    edit->setObjectName(QString::fromLatin1(name));
    // setValue clamps to this range, so a stored 0 shows as 1 and is written back as 1 by the next
    // Apply.
    edit->setRange(1, 100000);
    edit->setDecimals(0);
    return edit;
}

QSlider* Bar(const char* name, int from, int to) {
    auto* bar = new QSlider(Qt::Horizontal);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(from, to);
    // Qt's default page step of 10 would jump across the whole of a 0 to 2 or 1 to 5 bar with one
    // click in the groove.
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

}  // namespace

// ---- the preview ---------------------------------------------------------------------------------

TSettingsPreview::TSettingsPreview(TMainWindow& window, QWidget* parent) : QWidget(parent), m_window(window) {
    setFixedSize(233, 201);
    // Copies, not references: the dialog's handlers change these freely while the main map keeps
    // its own options until Apply.
    Options = window.Karta().Map().Options;
    Background = window.Karta().Painter().BackgroundColor;
}

// Starts from the main painter's settings and replaces what must differ here: size, scale,
// position, options and background. The position comes from the window's project record, so the
// view stays on the home point wherever the main map has been moved.
TMapRenderSettings TSettingsPreview::Settings() const {
    TMapRenderSettings s = m_window.Karta().Painter().Settings();
    const data::TProjectRecord& p = m_window.Project();
    s.Size = size();
    // The scale divides below, so zero or a negative value falls back to 100.
    s.Scale = p.Scale > 0 ? p.Scale : 100;
    // A pixel covers 100 / Scale map units, so half the width is width * 50 / Scale. At scale 100
    // the 233 pixel width puts the left edge 116.5 units before PointX; the height works the same
    // way, 100.5 units for 201 pixels.
    s.XWind = static_cast<float>(p.PointX - width() * 50.0 / s.Scale);
    s.YWind = static_cast<float>(p.PointY - height() * 50.0 / s.Scale);
    s.OutputFactor = 1;
    s.Options = Options;
    s.BackgroundColor = Background;
    s.Blink.clear();
    // Route lines and the advertisers' pictures are not part of how the map looks.
    s.ObjectFilter = [filter = s.ObjectFilter](const TMpxMapObjectMem& rec, bool& visible) {
        // These two categories are hidden without asking the main map's filter; all others still
        // go through it. The capture copies that filter before the assignment replaces it, and it
        // may be empty, hence the test before the call.
        if (rec.Category == category::kRouteLine || rec.Category == category::kMapBanner) visible = false;
        else if (filter) filter(rec, visible);
    };
    return s;
}

void TSettingsPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The settings are built anew on each paint, so after changing Options or Background a call to
    // update() is enough to show the change.
    TMapRenderJob(m_window.Karta().Map(), Settings(), &m_window.Karta().Painter().Icons()).Render(p);
}

// ---- the dialog ----------------------------------------------------------------------------------

int TFormConfig::SpeedOfPosition(int position) { return position == 2 ? 15 : position == 1 ? 30 : 60; }

// A speed other than 15 or 30 lands on position 0, so a speed of 45 would come back from
// SpeedOfPosition as 60.
int TFormConfig::PositionOfSpeed(int speed) { return speed == 15 ? 2 : speed == 30 ? 1 : 0; }

// The order matters: the preview exists before the handlers that write to it, and the handlers are
// connected before the stored values are set, so setting those values already runs them.
TFormConfig::TFormConfig(TMainWindow& window) : QDialog(&window), m_window(window) {
    setObjectName(QStringLiteral("FormConfig"));
    setWindowTitle(tr("Настройки программы"));
    auto* column = new QVBoxLayout(this);
    Pages = new QTabWidget;
    Pages->setTabPosition(QTabWidget::East);
    column->addWidget(Pages);

    // "Детализация": the preview, the four scales, the detail bar, tips at start.
    auto* detail = new QWidget;
    auto* detailRow = new QHBoxLayout(detail);
    DataMap1 = new TSettingsPreview(window);
    DataMap1->setObjectName(QStringLiteral("DataMap1"));
    detailRow->addWidget(DataMap1, 0, Qt::AlignTop);
    auto* detailForm = new QFormLayout;
    FindScaleEdit = ScaleEdit("sDBEdit1");
    MinScale3DEdit = ScaleEdit("sDBEdit2");
    View3DAngleEdit = new QSpinBox;
    View3DAngleEdit->setObjectName(QStringLiteral("sDBEdit3"));
    View3DAngleEdit->setRange(0, 90);
    MinScaleAddressEdit = ScaleEdit("sDBEdit4");
    detailForm->addRow(tr("Масштаб поиска"), FindScaleEdit);
    detailForm->addRow(tr("Масштаб показа 3D"), MinScale3DEdit);
    detailForm->addRow(tr("Угол 3D проекции"), View3DAngleEdit);
    detailForm->addRow(tr("Масштаб показа адреса"), MinScaleAddressEdit);
    Detalize = Bar("Detalize", 0, 10);
    auto* detailBar = new QHBoxLayout;
    detailBar->addWidget(new QLabel(QStringLiteral("MIN")));
    detailBar->addWidget(Detalize, 1);
    detailBar->addWidget(new QLabel(QStringLiteral("MAX")));
    detailForm->addRow(detailBar);
    cbClues = new QCheckBox(tr("Показывать советы при запуске"));
    cbClues->setObjectName(QStringLiteral("cbClues"));
    auto* tips = new QPushButton(tr("Советы"));
    tips->setObjectName(QStringLiteral("tefxSpeedButton3"));
    // Over this modal dialog the tips window must take the keys and clicks itself.
    connect(tips, &QPushButton::clicked, this, [this] { m_window.ShowTips(true); });
    auto* cluesRow = new QHBoxLayout;
    cluesRow->addWidget(cbClues, 1);
    cluesRow->addWidget(tips);
    detailForm->addRow(cluesRow);
    detailRow->addLayout(detailForm, 1);
    Pages->addTab(detail, tr("Детализация"));

    // "Оформление": colours, flights, smoothing, 3-D, blink time.
    auto* look = new QWidget;
    auto* lookForm = new QFormLayout(look);
    // Captures by reference because it is called only inside this constructor. The click handler
    // it connects lives longer and therefore captures the button pointer by value.
    auto swatch = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(48, 22);
        b->setToolTip(caption);
        lookForm->addRow(caption, b);
        connect(b, &QPushButton::clicked, this, [this, b] { PickColour(b); });
        return b;
    };
    ColorBackground = swatch("ColorBackground", tr("Цвет фона схемы"));
    ColorSelect = swatch("ColorSelect", tr("Цвет фона выделенного объекта"));
    ColorSearch = swatch("ColorSearch", tr("Цвет поиска"));
    auto* flights = new QGroupBox;
    auto* flightsColumn = new QVBoxLayout(flights);
    TeDBCheckBox1 = new QCheckBox(tr("Перелет между объектами"));
    TeDBCheckBox1->setObjectName(QStringLiteral("TeDBCheckBox1"));
    sTrackBar1 = Bar("sTrackBar1", 0, 2);
    auto* speedLabels = new QHBoxLayout;
    QList<QLabel*> labels;
    for (const char* text : {QT_TRANSLATE_NOOP("urbis::shell::TFormConfig", "Быстро"), QT_TRANSLATE_NOOP("urbis::shell::TFormConfig", "Норма"), QT_TRANSLATE_NOOP("urbis::shell::TFormConfig", "Медленно")}) {
        labels << new QLabel(tr(text));
        speedLabels->addWidget(labels.back());
        // Stretches go only between the labels, which puts the three under the left end, middle
        // and right end of the bar.
        if (labels.size() < 3) speedLabels->addStretch();
    }
    flightsColumn->addWidget(TeDBCheckBox1);
    flightsColumn->addWidget(sTrackBar1);
    flightsColumn->addLayout(speedLabels);
    lookForm->addRow(flights);
    // The speed matters only while flights are on.
    auto speedFollows = [this, labels](bool on) {
        sTrackBar1->setEnabled(on);
        for (QLabel* l : labels) l->setEnabled(on);
    };
    // The labels are captured by value, since the local list is gone by the time the box is
    // toggled.
    connect(TeDBCheckBox1, &QCheckBox::toggled, this, speedFollows);
    cbAlias = new QCheckBox(tr("Включить сглаживание"));
    cbAlias->setObjectName(QStringLiteral("cbAlias"));
    cb3D = new QCheckBox(tr("Включить 3D вид"));
    cb3D->setObjectName(QStringLiteral("cb3D"));
    lookForm->addRow(cbAlias);
    lookForm->addRow(cb3D);
    auto* blink = new QGroupBox;
    auto* blinkRow = new QHBoxLayout(blink);
    Timer = Bar("Timer", 1, 5);
    Label7 = new QLabel;
    Label7->setObjectName(QStringLiteral("Label7"));
    blinkRow->addWidget(Timer, 1);
    blinkRow->addWidget(Label7);
    lookForm->addRow(blink);
    connect(Timer, &QSlider::valueChanged, this, [this](int seconds) { Label7->setText(QString::number(seconds) + tr(" сек.")); });
    Pages->addTab(look, tr("Оформление"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(tr("Применить"));
    apply->setObjectName(QStringLiteral("sButton1"));
    // Makes Enter apply the settings unless another button has the focus.
    apply->setDefault(true);
    auto* close = new QPushButton(tr("Закрыть"));
    buttons->addWidget(apply);
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] {
        // After a failed store the dialog stays open with the values as entered, so the user can
        // try again.
        if (Apply()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The preview follows what only looks different.
    connect(Detalize, &QSlider::valueChanged, this, [this](int level) {
        DataMap1->Options.ObjectView = level;
        DataMap1->update();
    });
    connect(MinScale3DEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        DataMap1->Options.MinScale3D = static_cast<float>(v);
        DataMap1->update();
    });
    connect(View3DAngleEdit, &QSpinBox::valueChanged, this, [this](int v) {
        DataMap1->Options.SetView3DAngle(v);
        DataMap1->update();
    });
    connect(MinScaleAddressEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        DataMap1->Options.MinScaleAddress = static_cast<int32_t>(v);
        DataMap1->update();
    });

    // What is stored now.
    data::TDM* dm = window.DataModule();
    // Without a data module the window's own copy of the record fills the dialog; Apply then
    // refuses to store.
    const data::TProjectRecord p = dm ? dm->Project() : window.Project();
    Detalize->setValue(DataMap1->Options.ObjectView);
    FindScaleEdit->setValue(p.FindScale);
    MinScale3DEdit->setValue(p.MinScale3D);
    View3DAngleEdit->setValue(p.View3DAngle);
    MinScaleAddressEdit->setValue(p.MinScaleAddress);
    cbClues->setChecked(p.Clues);
    SetSwatch(ColorBackground, DataMap1->Background);
    SetSwatch(ColorSelect, FromStored(p.ColorSelect));
    SetSwatch(ColorSearch, FromStored(p.ColorSearch));
    TeDBCheckBox1->setChecked(p.Fly);
    // Called directly because setChecked(false) on a box that is already clear emits no toggled
    // signal, and the speed bar would stay enabled.
    speedFollows(p.Fly);
    // The speed is read from the window, not from the project record; Apply likewise gives it to
    // the window through SetFlight and leaves it out of the stored settings.
    sTrackBar1->setValue(PositionOfSpeed(window.FlySpeed()));
    // The bar already stands at 1, its lower limit, so setting 1 directly would emit no change.
    // Going through 5 first makes the label's handler run whatever the stored time is.
    Timer->setValue(5);
    // A stored 0 becomes 1 and a 9 becomes 5; Apply then writes the limited value.
    Timer->setValue(std::clamp(p.TimeBlink, 1, 5));
    Label7->setText(QString::number(Timer->value()) + tr(" сек."));
    cb3D->setChecked(p.View3D);
    cbAlias->setChecked(dm && dm->Alias());
    // The edits round and clamp what they are given, so a MinScale3D of 0 would have reached the
    // preview as 1. Copying the options again makes the preview open exactly as the main map is
    // set.
    DataMap1->Options = window.Karta().Map().Options;  // the bars above set it on the way
}

// The property is the swatch's real value, read back by PickColour and Values; the style sheet
// only shows it. Both must change together, so set swatch colours through here.
void TFormConfig::SetSwatch(QPushButton* swatch, QColor colour) {
    swatch->setProperty("colour", colour);
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

void TFormConfig::PickColour(QPushButton* swatch) {
    const QColor current = swatch->property("colour").value<QColor>();
    const QColor chosen = OnPickColor ? OnPickColor(current) : QColorDialog::getColor(current, this);
    // A cancelled colour dialog returns an invalid colour, and the swatch keeps its old one.
    if (!chosen.isValid()) return;
    SetSwatch(swatch, chosen);
    // Only the background has a place in the preview; the other two colours take effect through
    // Apply.
    if (swatch == ColorBackground) {
        DataMap1->Background = chosen;
        DataMap1->update();
    }
}

void TFormConfig::Message(const QString& text) {
    if (OnMessage) OnMessage(text);
    else QMessageBox::warning(this, windowTitle(), text);
}

// Reads the widgets alone, so it also reflects edits that have not been applied. Colours come from
// the swatches' properties, and the speed bar's position is turned back into a speed.
TSettingsValues TFormConfig::Values() const {
    TSettingsValues v;
    v.ObjectView = Detalize->value();
    v.FindScale = FindScaleEdit->value();
    v.MinScale3D = MinScale3DEdit->value();
    v.View3DAngle = View3DAngleEdit->value();
    v.MinScaleAddress = MinScaleAddressEdit->value();
    v.Clues = cbClues->isChecked();
    v.Fly = TeDBCheckBox1->isChecked();
    v.View3D = cb3D->isChecked();
    v.Alias = cbAlias->isChecked();
    v.ColorBackground = ToStored(ColorBackground->property("colour").value<QColor>());
    v.ColorSelect = ToStored(ColorSelect->property("colour").value<QColor>());
    v.ColorSearch = ToStored(ColorSearch->property("colour").value<QColor>());
    v.TimeBlink = Timer->value();
    v.FlySpeed = SpeedOfPosition(sTrackBar1->value());
    return v;
}

// Stores first and touches the window only afterwards: both early returns leave the window and its
// map unchanged.
bool TFormConfig::Apply() {
    const TSettingsValues v = Values();
    data::TDM* dm = m_window.DataModule();
    if (!dm) {
        Message(tr("Не удалось сохранить настройки: данные города не открыты."));
        return false;
    }
    // The user's own values, in the user's database, all or none: the
    // publisher's city files are never written.
    QString why;
    const bool stored = dm->SetUserSettings({{QStringLiteral("ObjectView"), v.ObjectView},
                                             {QStringLiteral("FindScale"), v.FindScale},
                                             {QStringLiteral("MinScale3D"), v.MinScale3D},
                                             {QStringLiteral("View3DAngle"), v.View3DAngle},
                                             {QStringLiteral("MinScaleAddress"), v.MinScaleAddress},
                                             {QStringLiteral("Clues"), v.Clues},
                                             {QStringLiteral("Fly"), v.Fly},
                                             {QStringLiteral("View3D"), v.View3D},
                                             {QStringLiteral("ColorBackground"), v.ColorBackground},
                                             {QStringLiteral("ColorSelect"), v.ColorSelect},
                                             {QStringLiteral("ColorSearch"), v.ColorSearch},
                                             {QStringLiteral("TimeBlink"), v.TimeBlink},
                                             {QStringLiteral("Alias"), v.Alias}},
                                            &why);
    if (!stored) {
        Message(tr("Не удалось сохранить настройки: ") + why);
        return false;
    }

    // The window takes the values now; the detail level waits for the next start.
    m_window.SetFlight(v.Fly, v.FlySpeed);
    // The record is read again after the store, so the window gets it with the new values and not
    // the copy it held before.
    m_window.SetProject(dm->Project());
    TMapWidget& karta = m_window.Karta();
    karta.Painter().SetBackgroundColor(FromStored(v.ColorBackground));
    // Works on a copy of the current options, so fields not set here, ObjectView among them, keep
    // their running values.
    tMpxMapOptions o = karta.Map().Options;
    o.View3D = v.View3D;
    o.MinScale3D = static_cast<float>(v.MinScale3D);
    o.MinScaleAddress = static_cast<int32_t>(v.MinScaleAddress);
    o.SetView3DAngle(v.View3DAngle);
    // One check box drives three things that must agree: this smoothing mode, UseGDIPlus and the
    // window's smooth drawing.
    o.AntiAliasing = v.Alias ? data::kSmoothingHighQuality : data::kSmoothingNone;
    o.UseGDIPlus = v.Alias;
    karta.Map().SetOptions(o);
    m_window.SetSmoothDrawing(v.Alias);
    // Comes last so that the redraw sees the new background, options and smoothing together.
    karta.RequestRedraw();
    return true;
}

}  // namespace urbis::shell
