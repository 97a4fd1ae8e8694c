// The directory's own pictures: the list icons the firm cards name and the
// rubricator's group folders, drawn from the library's SVG artwork at the
// screen's pixel ratio.
#pragma once

#include <QImage>
#include <QString>

#include <map>

namespace urbis::directory {

// The highest pixel ratio among the screens (1 without a GUI application).
qreal ScreenPixelRatio();

// Adds the fixed list pictures ("timework", "phone", "fax", "web", "home",
// "mail", "page", "comment", "photo", "Further", and the tips' "clue1" to
// "clue15") to `pictures`, replacing
// pictures of the same names. The data module's list picture set starts as a
// copy of this set.
void LoadBasePictures(std::map<QString, QImage>& pictures);

// The tree's group pictures.
QImage GroupPicture(bool open);

}  // namespace urbis::directory
