// Writes seed maps for the fuzzers: small sample cities as streams and blobs.
#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>

#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/render/icon_file.h"
#include "sample_city.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds STREAM_DIR BLOB_DIR ICON_DIR\n");
        return 2;
    }
    // Icon libraries of a few small pictures.
    for (int n : {1, 3}) {
        std::vector<urbis::TIconEntry> entries;
        for (int i = 0; i < n; ++i) {
            QImage image(4 + i, 3 + i, QImage::Format_RGB888);
            image.fill(QColor(40 * i, 200, 255 - 40 * i));
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            entries.push_back({"p" + std::to_string(i), 0x00FFFF00, i % 2 == 0, {bmp.begin(), bmp.end()}});
        }
        auto lib = urbis::WriteIconLibrary("Znaki", entries);
        std::ofstream(std::string(argv[3]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(lib.data()), static_cast<std::streamsize>(lib.size()));
    }
    for (int n : {1, 3, 10, 40}) {
        urbis::TDataMap map;
        urbis::BuildSampleCity(map, {.ObjectCount = n, .Seed = static_cast<uint32_t>(n), .WithPictures = true});
        auto stream = urbis::WriteMapStream(map);
        auto blob = urbis::DeflateRaw(stream);
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        std::ofstream(std::string(argv[2]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    }
    return 0;
}
