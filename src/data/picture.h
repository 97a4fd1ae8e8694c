// Pictures stored in the databases (banners, photos): GIF, JPEG or Windows
// bitmap, told apart by their first bytes, and a size no header may exceed.
#pragma once

#include <QByteArray>
#include <QSize>

namespace urbis::data {

// Sides above this are refused before any pixel is decoded.
inline constexpr int kMaxPictureSide = 8192;

// "GIF" first: "GIF"; FF D8 FF: "JPEG"; anything else is taken for "BMP".
const char* StoredPictureFormat(const QByteArray& bytes);
// The size the picture's header gives in its format; invalid when the header
// cannot be read or gives a side outside 1..kMaxPictureSide.
QSize StoredPictureSize(const QByteArray& bytes);

}  // namespace urbis::data
