// Writes seed maps for the fuzzers: small sample cities as streams and blobs.
#include <cstdio>
#include <fstream>
#include <string>

#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "sample_city.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds STREAM_DIR BLOB_DIR\n");
        return 2;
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
