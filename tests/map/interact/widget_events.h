// What the interaction tests do to a map control again and again: put an
// axis-aligned rectangle on its map, and move the mouse with buttons held.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "map/model/data_map.h"

namespace urbis::testing_support {

// The edit buffer's points: the corners of (x1, y1) .. (x2, y2), clockwise from the first.
inline void SetRectPoints(TDataMap& map, float x1, float y1, float x2, float y2) {
    const TMapPoint corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int32_t i = 0; i < 4; ++i) map.SetPoint(i, corners[i].X, corners[i].Y);
}

// A polygon of that rectangle, appended and posted; its index.
inline int32_t AddRect(TDataMap& map, float x1, float y1, float x2, float y2) {
    map.AppendObject();
    map.Buffer().Kind = cPolygon;
    SetRectPoints(map, x1, y1, x2, y2);
    map.PostObject();
    return map.CurrentIndex();
}

// A mouse move to a client point; QTest's own moves carry no buttons.
inline void SendMouseMove(QWidget& widget, QPoint to, Qt::MouseButtons buttons = Qt::NoButton,
                          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(&widget, &e);
}

}  // namespace urbis::testing_support
