// Pictures that ship inside the program: the built-in icon library "Default"
// (62 pictures "0" ... "61") and the "Error!" picture drawn for a note whose
// picture cannot be found.
#pragma once

#include <QImage>

#include "map/render/icon_library.h"

namespace urbis {

// A fresh component holding the built-in library, for a map to own.
void LoadBuiltinIcons(TMpxIcon& icons);

// 32 x 32: a red square in a white, then a black one-pixel frame, "Error!" in yellow.
const QImage& ErrorPicture();

}  // namespace urbis
