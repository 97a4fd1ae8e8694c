/*
 * Shows the pictures of one icon library as a grid of cells and tracks which one is selected. A
 * picture's index is m_first plus its cell number, counted row by row, and painting, clicks and
 * scrolling share that rule. Keys and the setters go through Select, which clamps the index and
 * scrolls; a mouse press sets the selection itself, since its cell is already on screen. A library
 * must be set before a library or picture name is accepted.
 */
#include "map/interact/view_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "map/model/cp1251.h"

namespace urbis {

TMpxViewIcon::TMpxViewIcon(QWidget* parent) : QWidget(parent), m_color(palette().color(QPalette::Button)) {
    setFocusPolicy(Qt::StrongFocus);
}

// Detaching keeps the library from calling a callback that captured a widget which no longer
// exists.
TMpxViewIcon::~TMpxViewIcon() { SetMpxIcon(nullptr); }

void TMpxViewIcon::SetMpxIcon(TMpxIcon* icons) {
    if (m_icons) m_icons->Detach(this);
    m_icons = icons;
    if (m_icons)
        m_icons->Attach(this, [this](bool destroyed) {
            // The library is going away, so the pointer is dropped before anything can use it; the
            // widget then paints empty cells.
            if (destroyed) m_icons = nullptr;
            Rebuild();
        });
    Rebuild();
}

void TMpxViewIcon::SetOptions(const TMpxViewOptions& options) {
    m_options = options;
    Rebuild();
}

void TMpxViewIcon::SetColor(QColor color) {
    m_color = color;
    Rebuild();
}

int TMpxViewIcon::Columns() const {
    // With 30-pixel cells and a step of 1, a width of 100 gives 100 / 31 = 3 columns. The result
    // is at least 1, because Select divides by it.
    return std::max(1, width() / std::max(1, m_options.XSizeThumbnail + m_options.StepThumbnail));
}

int TMpxViewIcon::Rows() const {
    return std::max(1, height() / std::max(1, m_options.YSizeThumbnail + m_options.StepThumbnail));
}

int TMpxViewIcon::Count() const { return m_icons ? m_icons->PictureCount(m_nameLib) : 0; }

void TMpxViewIcon::Rebuild() { update(); }

void TMpxViewIcon::resizeEvent(QResizeEvent*) { Rebuild(); }

void TMpxViewIcon::SetNameLib(const std::string& name) {
    const std::string key = IconKey(name);
    // Names are compared as keys, so setting the current library again keeps the scroll position.
    if (key == m_nameLib || !m_icons) return;
    m_nameLib = key;
    m_first = 0;
    Rebuild();
}

void TMpxViewIcon::SetNamePic(const std::string& name) {
    if (!m_icons) return;
    const int index = m_icons->PictureIndex(m_nameLib, name);
    // An unknown picture name leaves the selection as it was.
    if (index >= 0) SetNomerSelect(index);
}

void TMpxViewIcon::SetNomerSelect(int index) { Select(index, true); }

void TMpxViewIcon::Select(int index, bool scroll) {
    const int count = Count();
    // For an empty library both bounds are 0: index 0 is selected with an empty name, and the host
    // is not called.
    index = std::clamp(index, 0, std::max(count - 1, 0));
    m_selected = index;
    const int cols = Columns(), rows = Rows();
    if (scroll) {
        // Keep the selected row in view: up by whole rows, or down until it is the last one shown.
        const int row = index / cols, firstRow = m_first / cols;
        // With 3 columns, 2 rows and m_first 0, index 7 is in row 2, so m_first becomes (2 - 2 +
        // 1) * 3 = 3. Rows 1 and 2 show, and the picture sits in cell 4: column 1, row 1.
        if (row < firstRow) m_first = row * cols;
        else if (row >= firstRow + rows) m_first = (row - rows + 1) * cols;
    }
    m_namePic = m_icons && index < count ? m_icons->PictureName(m_nameLib, index) : std::string();
    update();
    if (OnClickThumbnail && index < count) {
        const int cell = index - m_first;
        OnClickThumbnail(cell % cols, cell / cols, m_nameLib, m_namePic, index);
    }
}

void TMpxViewIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_color);
    const int X = m_options.XSizeThumbnail, Y = m_options.YSizeThumbnail, step = m_options.StepThumbnail;
    const int cols = Columns(), rows = Rows(), count = Count();
    const QColor light = Qt::white, dark = palette().color(QPalette::Shadow);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QRect cell(c * (X + step), r * (Y + step), X, Y);
            const QColor topLeft = m_options.Raised ? light : dark, bottomRight = m_options.Raised ? dark : light;
            p.setPen(topLeft);
            p.drawLine(cell.topLeft(), cell.topRight());
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            const int index = m_first + r * cols + c;
            const QRect inside(cell.left() + 2, cell.top() + 1, cell.width() - 3, cell.height() - 2);
            // The highlight is painted before the picture so that it lies behind it.
            if (index == m_selected && index < count)
                p.fillRect(inside, QBrush(m_options.ColorSelect, m_options.StyleBrushSelect));
            if (!m_icons || index >= count) continue;
            const QImage* picture = m_icons->PictureByIndex(m_nameLib, index);
            if (!picture) continue;
            // Stretched to the space inside the border, keeping its shape; never enlarged.
            const QRect space = cell.adjusted(m_options.SizeBorder, m_options.SizeBorder, -m_options.SizeBorder,
                                              -m_options.SizeBorder);
            // A 30-pixel cell with a border of 5 leaves 20 x 20: a 40 x 20 picture shrinks to 20 x
            // 10, while a 16 x 16 one keeps its size.
            QSize size = picture->size();
            if (size.width() > space.width() || size.height() > space.height())
                size.scale(space.size(), Qt::KeepAspectRatio);
            const QRect target(space.center().x() - size.width() / 2 + 1, space.center().y() - size.height() / 2 + 1,
                               size.width(), size.height());
            p.drawImage(target, *picture);
        }
}

void TMpxViewIcon::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const int X = m_options.XSizeThumbnail + m_options.StepThumbnail, Y = m_options.YSizeThumbnail + m_options.StepThumbnail;
    // The strip right of the last full column counts as that column: at width 100, x = 95 gives 95
    // / 31 = 3, cut to 2.
    const int c = std::min(static_cast<int>(event->position().x()) / X, Columns() - 1);
    const int r = std::min(static_cast<int>(event->position().y()) / Y, Rows() - 1);
    const int index = m_first + r * Columns() + c;
    const int count = Count();
    // The index is not clamped here. A press on a cell past the last picture clears the name,
    // shows no highlight and does not call the host; the next key press brings the index back into
    // range through Select.
    m_selected = index;
    m_namePic = m_icons && index < count ? m_icons->PictureName(m_nameLib, index) : std::string();
    update();
    if (OnClickThumbnail && index < count) OnClickThumbnail(c, r, m_nameLib, m_namePic, index);
}

void TMpxViewIcon::keyPressEvent(QKeyEvent* event) {
    int index = m_selected;
    switch (event->key()) {
        case Qt::Key_Home: index = 0; break;
        // Out-of-range results are left to Select: End in an empty library gives -1, which becomes
        // 0, and Up from index 1 with 3 columns gives -2, also 0.
        case Qt::Key_End: index = Count() - 1; break;
        case Qt::Key_Left: index -= 1; break;
        case Qt::Key_Right: index += 1; break;
        case Qt::Key_Up: index -= Columns(); break;
        case Qt::Key_Down: index += Columns(); break;
        // Other keys go to the base class and must not reach Select, which would call the host
        // again for an unchanged selection.
        default: QWidget::keyPressEvent(event); return;
    }
    Select(index, true);
}

}  // namespace urbis
