// Help file bytes as the database may hold them: the structure check decides,
// and whatever it lets through is opened and read whole by chmlib.
#include <cstddef>
#include <cstdint>

#include "directory/chm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    urbis::directory::TChmFile file;
    if (!file.Open(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) return 0;
    for (const QString& object : file.Objects()) (void)file.Read(object);
    return 0;
}
