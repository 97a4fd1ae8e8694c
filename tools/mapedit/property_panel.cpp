/*
 * Keeps a form in step with the object in the editor's buffer. Refresh copies the buffer into the
 * widgets; Apply compares the widgets with the buffer, gathers a command for what differs, runs
 * the commands through the editor and calls Refresh again, so the form ends up showing what the
 * commands left. The panel itself never writes to the buffer. Text is cp1251 on the map's side and
 * Unicode in the widgets, and colours pass through helpers that swap between the map's byte order
 * and QColor.
 */
#include "property_panel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <string>
#include <vector>

#include "map/model/cp1251.h"

namespace urbis::mapedit {

namespace {

QString FromMap(const std::string& text) { return QString::fromStdString(cp1251::ToUtf8(text)); }
// Spaces at both ends are cut before the conversion, so " 12 " typed as a house goes to the map as
// "12".
std::string ToMap(const QString& text) { return cp1251::FromUtf8(text.trimmed().toStdString()); }

// Red sits in the low byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the low 24 are
// ignored.
QColor ColorOfValue(int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
int32_t ValueOfColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

// A kind with no case of its own still gets a caption, made from its number. The strings are
// looked up in TPropertyPanel's translation context, as a free function has none.
QString KindCaption(uint8_t kind) {
    switch (kind) {
        case cPolygon: return TPropertyPanel::tr("Многоугольник");
        case cLine: return TPropertyPanel::tr("Линия");
        case cPixel: return TPropertyPanel::tr("Точка");
        case cText: return TPropertyPanel::tr("Текст");
        case cBitmap: return TPropertyPanel::tr("Рисунок");
        case cBezier: return TPropertyPanel::tr("Кривая Безье");
        case cEllipse: return TPropertyPanel::tr("Эллипс");
        case cZametka: return TPropertyPanel::tr("Заметка");
        case cGroup: return TPropertyPanel::tr("Группа");
        case cBezierFill: return TPropertyPanel::tr("Фигура Безье");
        default: return TPropertyPanel::tr("Вид %1").arg(kind);
    }
}

TColorField::TColorField(QWidget* parent) : QWidget(parent), m_button(new QPushButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an invalid colour, and the old value then stays.
        const QColor chosen = QColorDialog::getColor(ColorOfValue(m_value), this, tr("Цвет"));
        if (chosen.isValid()) SetValue(ValueOfColor(chosen));
    });
    // Gives the button its first text and colours, which are set nowhere but in SetValue.
    SetValue(0);
}

// Keeps only the low 24 bits, which is why Apply masks the record's colours the same way before it
// compares them. The caption turns white on a dark colour and black on a light one, to stay
// readable.
void TColorField::SetValue(int32_t value) {
    m_value = value & 0xFFFFFF;
    const QColor c = ColorOfValue(m_value);
    m_button->setText(c.name());
    m_button->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

// The panel holds the editor by reference, so the editor has to outlive it. The closing Refresh
// brings the fields and the enabled state in line with the buffer before the panel is first shown.
TPropertyPanel::TPropertyPanel(TMapEditor& editor, QWidget* parent)
    : QWidget(parent),
      m_editor(editor),
      m_kind(new QLabel(this)),
      m_layer(new QSpinBox(this)),
      m_category(new QSpinBox(this)),
      m_penColor(new TColorField(this)),
      m_brushColor(new TColorField(this)),
      m_penStyle(new QComboBox(this)),
      m_brushStyle(new QComboBox(this)),
      m_penWidth(new QDoubleSpinBox(this)),
      m_street(new QLineEdit(this)),
      m_house(new QLineEdit(this)),
      m_text(new QLineEdit(this)),
      m_apply(new QPushButton(tr("Применить"), this)) {
    m_layer->setRange(-64, 64);
    m_category->setRange(0, kMaxCategory);
    m_penWidth->setRange(0, 1000);
    // One decimal here goes with the 0.05 tolerance in Apply; change them together.
    m_penWidth->setDecimals(1);
    // The map's style numbers, in order.
    for (const QString& s : {tr("Сплошная"), tr("Штрих"), tr("Пунктир"), tr("Штрих-пунктир"), tr("Штрих-пунктир-пунктир"),
                             tr("Нет"), tr("Внутри рамки")})
        m_penStyle->addItem(s);
    // An item's index is the brush style number itself: Refresh selects by it and Apply sends it
    // back, so reordering the items would change what is stored. The two lists differ: "no line"
    // is pen style 5, "no fill" is brush style 1.
    for (const QString& s : {tr("Сплошная"), tr("Нет"), tr("Горизонтальная"), tr("Вертикальная"), tr("Диагональ вниз"),
                             tr("Диагональ вверх"), tr("Клетка"), tr("Косая клетка")})
        m_brushStyle->addItem(s);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Вид:"), m_kind);
    form->addRow(tr("Слой:"), m_layer);
    form->addRow(tr("Категория:"), m_category);
    form->addRow(tr("Цвет линии:"), m_penColor);
    form->addRow(tr("Стиль линии:"), m_penStyle);
    form->addRow(tr("Толщина линии:"), m_penWidth);
    form->addRow(tr("Цвет заливки:"), m_brushColor);
    form->addRow(tr("Стиль заливки:"), m_brushStyle);
    form->addRow(tr("Улица:"), m_street);
    form->addRow(tr("Дом:"), m_house);
    form->addRow(tr("Текст:"), m_text);
    form->addRow(m_apply);
    // The result is dropped here because the Applied signal carries it to whoever listens.
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { Apply(); });
    Refresh();
}

// Overwrites whatever was typed but not applied, so it has to run after the buffer changes and not
// while the user's input is still wanted. With no object the text fields are emptied, while the
// numbers and colours keep their last values, greyed out.
void TPropertyPanel::Refresh() {
    const bool has = m_editor.HasObject();
    setEnabled(has);
    if (!has) {
        m_kind->setText(tr("нет выбранного объекта"));
        m_street->clear();
        m_house->clear();
        m_text->clear();
        return;
    }
    TDataMap& map = m_editor.Map();
    const TMpxMapObjectMem& rec = map.Buffer();
    m_kind->setText(rec.Locked ? tr("%1 (закреплён)").arg(KindCaption(rec.Kind)) : KindCaption(rec.Kind));
    m_layer->setValue(rec.Layer);
    m_category->setValue(rec.Category);
    m_penColor->SetValue(rec.Pen.Color);
    m_penStyle->setCurrentIndex(std::min<int>(rec.Pen.Style, m_penStyle->count() - 1));
    m_penWidth->setValue(rec.Pen.Width);
    m_brushColor->SetValue(rec.Brush.Color);
    m_brushStyle->setCurrentIndex(std::min<int>(rec.Brush.Style, m_brushStyle->count() - 1));
    const TAdres& a = map.BufferAddress();
    m_street->setText(FromMap(a.Street));
    m_house->setText(FromMap(a.House));
    TMpxMapText text;
    // For other kinds the field is emptied and disabled; Apply makes the same test of the kind, so
    // the empty field is not taken for a change.
    const bool isText = rec.Kind == cText && map.GetText(text);
    m_text->setEnabled(isText);
    m_text->setText(isText ? FromMap(text.Text) : QString());
}

// Works in two passes: first compare and collect, then run. Without an object it returns before
// the signal; otherwise Applied is emitted even when nothing differed, with Done.
TEditResult TPropertyPanel::Apply() {
    if (!m_editor.HasObject()) return TEditResult::NoObject;
    // What to run, read before the first command changes the buffer.
    std::vector<std::vector<std::string>> setProperty;
    std::vector<std::string> address;
    {
        TDataMap& map = m_editor.Map();
        const TMpxMapObjectMem& rec = map.Buffer();
        if (m_layer->value() != rec.Layer) setProperty.push_back({"layer", std::to_string(m_layer->value())});
        if (m_category->value() != rec.Category) setProperty.push_back({"category", std::to_string(m_category->value())});
        const double width = m_penWidth->value();
        // Colour, width and style travel in one command, so a change of one sends all three. The
        // spin box rounds the width: 1.23 is shown as 1.2, and the difference of 0.03 is not taken
        // for an edit.
        if (m_penColor->Value() != (rec.Pen.Color & 0xFFFFFF) || m_penStyle->currentIndex() != rec.Pen.Style ||
            std::abs(width - rec.Pen.Width) > 0.05)
            setProperty.push_back({"pen", std::to_string(m_penColor->Value()), QString::number(width).toStdString(),
                                   std::to_string(m_penStyle->currentIndex())});
        if (m_brushColor->Value() != (rec.Brush.Color & 0xFFFFFF) || m_brushStyle->currentIndex() != rec.Brush.Style)
            setProperty.push_back(
                {"brush", std::to_string(m_brushColor->Value()), std::to_string(m_brushStyle->currentIndex())});
        TMpxMapText text;
        // An emptied field sends no command, and the Refresh at the end puts the old words back.
        if (rec.Kind == cText && map.GetText(text) && !m_text->text().trimmed().isEmpty() &&
            ToMap(m_text->text()) != text.Text)
            setProperty.push_back({"text", ToMap(m_text->text())});
        const TAdres& a = map.BufferAddress();
        const std::string street = ToMap(m_street->text()), house = ToMap(m_house->text());
        if (street != a.Street || house != a.House) {
            // The town and the second address stay as they are.
            address = {street, house};
            if (!a.Town.empty() || !a.Street1.empty()) address.push_back(a.Town);
            if (!a.Street1.empty() || !a.House1.empty()) {
                address.push_back(a.Street1);
                address.push_back(a.House1);
            }
        }
    }
    TEditResult worst = TEditResult::Done;
    // Keeps the first result that is not Done, and a refusal does not stop the commands after it.
    auto run = [&](std::string_view name, const std::vector<std::string>& args) {
        const TEditResult r = m_editor.Run(name, args);
        if (r != TEditResult::Done && worst == TEditResult::Done) worst = r;
    };
    for (const auto& args : setProperty) run("SetProperty", args);
    // An empty list means that the address is unchanged. Clearing both fields gives a list of two
    // empty strings, so the command still runs.
    if (!address.empty()) run("SetAddress", address);
    // Comes before the signal so that listeners find the form already matching the buffer; a
    // refused field is back at its old value by then.
    Refresh();
    emit Applied(worst);
    return worst;
}

}  // namespace urbis::mapedit
