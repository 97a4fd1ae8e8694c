// TMpxViewIcon: the thumbnail grid in which a user picks a picture of an icon
// library (the note form uses it).
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "map/render/icon_library.h"

namespace urbis {

struct TMpxViewOptions {
    int XSizeThumbnail = 30;
    int YSizeThumbnail = 30;
    int StepThumbnail = 1;
    int SizeBorder = 5;
    QColor ColorSelect = QColor(0, 0, 128);  // navy
    Qt::BrushStyle StyleBrushSelect = Qt::SolidPattern;
    bool Raised = true;  // the cells' frames: raised or lowered
};

class TMpxViewIcon : public QWidget {
public:
    explicit TMpxViewIcon(QWidget* parent = nullptr);
    ~TMpxViewIcon() override;

    void SetMpxIcon(TMpxIcon* icons);
    void SetOptions(const TMpxViewOptions& options);
    const TMpxViewOptions& Options() const { return m_options; }
    void SetColor(QColor color);

    // Library and picture names in code page 1251, as the map stores them.
    void SetNameLib(const std::string& name);
    const std::string& NameLib() const { return m_nameLib; }
    void SetNamePic(const std::string& name);
    const std::string& NamePic() const { return m_namePic; }
    void SetNomerSelect(int index);
    int NomerSelect() const { return m_selected; }
    int FirstShown() const { return m_first; }
    int Columns() const;
    int Rows() const;

    // After every change of the selection: cell, library, picture, index.
    std::function<void(int column, int row, const std::string& nameLib, const std::string& picName, int position)>
        OnClickThumbnail;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void Select(int index, bool scroll);
    int Count() const;

    TMpxIcon* m_icons = nullptr;
    TMpxViewOptions m_options;
    QColor m_color;
    std::string m_nameLib, m_namePic;
    int m_selected = 0;
    int m_first = 0;
};

}  // namespace urbis
