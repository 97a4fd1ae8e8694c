// The panel of the selected object's properties: its kind, layer, category,
// pen, brush, address and (for a text) its words. Changes go through the
// editing commands SetProperty and SetAddress, so each is a step of the
// undo history like any menu command.
#pragma once

#include <QWidget>

#include "map/interact/edit_commands.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace urbis::mapedit {

class TColorField;

class TPropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyPanel(TMapEditor& editor, QWidget* parent = nullptr);

    // Shows the object in the edit buffer (or nothing, disabled).
    void Refresh();
    // Runs one command for each field that differs from the object; the
    // results, first refusal or error first. Done when nothing was refused.
    TEditResult Apply();

    QSpinBox& Layer() { return *m_layer; }
    QSpinBox& Category() { return *m_category; }
    TColorField& PenColor() { return *m_penColor; }
    QComboBox& PenStyle() { return *m_penStyle; }
    QDoubleSpinBox& PenWidth() { return *m_penWidth; }
    TColorField& BrushColor() { return *m_brushColor; }
    QComboBox& BrushStyle() { return *m_brushStyle; }
    QLineEdit& Street() { return *m_street; }
    QLineEdit& House() { return *m_house; }
    QLineEdit& Text() { return *m_text; }
    QLabel& Kind() { return *m_kind; }

signals:
    // After Apply ran commands, with what the last refused or failed one came to.
    void Applied(urbis::TEditResult result);

private:
    TMapEditor& m_editor;
    QLabel* m_kind;
    QSpinBox *m_layer, *m_category;
    TColorField *m_penColor, *m_brushColor;
    QComboBox *m_penStyle, *m_brushStyle;
    QDoubleSpinBox* m_penWidth;
    QLineEdit *m_street, *m_house, *m_text;
    QPushButton* m_apply;
};

// A colour as the map keeps it (0x00BBGGRR), shown as a swatch button that
// opens the colour dialog.
class TColorField : public QWidget {
    Q_OBJECT
public:
    explicit TColorField(QWidget* parent = nullptr);
    int32_t Value() const { return m_value; }
    void SetValue(int32_t value);

private:
    QPushButton* m_button;
    int32_t m_value = 0;
};

// The kind's caption, for the panel and the history list.
QString KindCaption(uint8_t kind);

}  // namespace urbis::mapedit
