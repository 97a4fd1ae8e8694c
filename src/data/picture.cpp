/*
 * Tells the format of a stored picture from its first bytes, then lets Qt read the size in just
 * that format and checks it against the limits.
 */
#include "data/picture.h"

#include <QBuffer>
#include <QImageReader>

namespace urbis::data {

const char* StoredPictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("GIF")) return "GIF";
    if (bytes.startsWith("\xFF\xD8\xFF")) return "JPEG";
    return "BMP";
}

QSize StoredPictureSize(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, StoredPictureFormat(bytes));
    // Detection is off, so the format chosen above decides and no other is tried.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxPictureSide ||
        size.height() > kMaxPictureSide)
        return {};
    return size;
}

}  // namespace urbis::data
