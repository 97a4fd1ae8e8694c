// Writes seeds for the fuzzers: small sample cities as streams and blobs, icon
// libraries, and a small OpenStreetMap city as .osm and .osm.pbf.
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/render/icon_file.h"
#include "sample_city.h"

namespace {

// A few tagged nodes, a building, a street and a bus route: enough for every
// pass of the city builder's reading.
const char* const kOsmCity = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="seed">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1300" lon="71.4310"/>
  <node id="3" lat="51.1306" lon="71.4310"/>
  <node id="4" lat="51.1306" lon="71.4300"/>
  <node id="10" lat="51.1303" lon="71.4305"><tag k="amenity" v="pharmacy"/><tag k="phone" v="+7 7172"/></node>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/><tag k="building" v="yes"/></way>
  <way id="200"><nd ref="1"/><nd ref="3"/><tag k="highway" v="secondary"/></way>
  <relation id="300"><member type="way" ref="100" role="outer"/><tag k="type" v="multipolygon"/><tag k="landuse" v="grass"/></relation>
  <relation id="500"><member type="node" ref="10" role="stop"/><member type="way" ref="200" role=""/>
    <tag k="type" v="route"/><tag k="route" v="bus"/></relation>
</osm>
)";

// The city as .osm, as uncompressed .osm.pbf, and as .osm.pbf whose string
// table has a zero byte inside a key.
void WriteOsmSeeds(const std::string& dir) {
    // The unnamed stream closes at the end of the statement, so the whole file is written before
    // the reader opens it.
    std::ofstream(dir + "/city.osm") << kOsmCity;
    const std::string pbf = dir + "/city.pbf";
    {
        osmium::io::Reader reader(dir + "/city.osm");
        // Compression must be off, since the key is found below by searching the raw bytes.
        osmium::io::Writer writer(osmium::io::File(pbf, "pbf,pbf_compression=none"), reader.header(),
                                  osmium::io::overwrite::allow);
        while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
        // Closing by hand finishes the file before it is read back, and lets a write error throw;
        // the destructor would swallow it.
        writer.close();
        reader.close();
    }
    std::ifstream in(pbf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t at = bytes.find("phone");
    // The zero replaces the letter o, giving ph, zero, ne. The key stays 5 bytes long, so the
    // lengths stored in the file still hold and only the content changes.
    if (at != std::string::npos) bytes[at + 2] = '\0';
    std::ofstream(dir + "/city-zero-in-key.pbf", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The sizes are fixed and each numbered file is named after its count, so another run writes over
// the same seeds. The directories must exist already, as the file streams do not create them.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_fuzz_seeds STREAM_DIR BLOB_DIR ICON_DIR [OSM_DIR]\n");
        return 2;
    }
    if (argc == 5) WriteOsmSeeds(argv[4]);
    // Icon libraries of a few small pictures.
    for (int n : {1, 3}) {
        std::vector<urbis::TIconEntry> entries;
        for (int i = 0; i < n; ++i) {
            // BMP pads its rows to 4 bytes. Widths 4, 5 and 6 take 12, 15 and 18 bytes a row,
            // stored as 12, 16 and 20, so the library of three has rows with and without padding.
            QImage image(4 + i, 3 + i, QImage::Format_RGB888);
            image.fill(QColor(40 * i, 200, 255 - 40 * i));
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            // The third value alternates, so the library of three holds both true and false. The
            // bytes are copied out, as bmp ends with this turn of the loop.
            entries.push_back({"p" + std::to_string(i), 0x00FFFF00, i % 2 == 0, {bmp.begin(), bmp.end()}});
        }
        auto lib = urbis::WriteIconLibrary("Znaki", entries);
        std::ofstream(std::string(argv[3]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(lib.data()), static_cast<std::streamsize>(lib.size()));
    }
    for (int n : {1, 3, 10, 40}) {
        urbis::TDataMap map;
        urbis::BuildSampleCity(map, {.ObjectCount = n, .Seed = static_cast<uint32_t>(n), .WithPictures = true});
        // One stream serves both outputs: written as it is for the stream reader, and deflated for
        // the blob reader.
        auto stream = urbis::WriteMapStream(map);
        auto blob = urbis::DeflateRaw(stream);
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        std::ofstream(std::string(argv[2]) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    }
    return 0;
}
