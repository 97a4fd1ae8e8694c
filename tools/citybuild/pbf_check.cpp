/*
 * Walks a PBF file blob by blob and repeats the additions and multiplications a decoder does on
 * its numbers, through overflow-checked builtins. CheckPbfNumbers reads the frames, Unpack yields
 * a block's bytes, and PrimitiveBlock settles the block's scale before handing its groups down to
 * the node, way and relation checks. Those share a const TBlock and keep nothing else between
 * calls. The first number out of range leaves through Refuse as std::runtime_error, while bad
 * framing or a protozero error ends the pass quietly.
 */
#include "pbf_check.h"

#include <protozero/pbf_reader.hpp>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace urbis::citybuild {

namespace {

using protozero::pbf_reader;
using protozero::pbf_wire_type;
using protozero::tag_and_type;

constexpr uint32_t kMaxBlobHeader = 64 * 1024;       // as the format allows
constexpr uint32_t kMaxBlob = 32 * 1024 * 1024;      // as libosmium allows, compressed or not
// 180 degrees is 1,800,000,000 of these units, which fits an int32_t; the largest count Coordinate
// accepts, 2,147,483,647, is about 214.7 degrees.
constexpr int64_t kResolution = 100;                 // nanodegrees per libosmium unit

// The defaults hold for a field the block leaves out, so each block needs a fresh TBlock, or one
// block's scale would carry over to the next. The index counts OSMData blobs from 1 and serves
// only the message in Refuse.
struct TBlock {
    int64_t granularity = 100, latOffset = 0, lonOffset = 0, dateGranularity = 1000;
    size_t index = 0;
};

[[noreturn]] void Refuse(const TBlock& block, const std::string& what) {
    throw std::runtime_error("data block " + std::to_string(block.index) + ": " + what +
                             " out of range (a damaged or hostile file)");
}

// The sum a delta decoder keeps, without overflow.
int64_t Add(const TBlock& block, int64_t sum, int64_t delta, const char* what) {
    int64_t result = 0;
    if (__builtin_add_overflow(sum, delta, &result)) Refuse(block, what);
    return result;
}

// As the decoder converts a coordinate: value * granularity + offset,
// then to a 32-bit count of 100 nanodegrees.
void Coordinate(const TBlock& block, int64_t value, int64_t offset, const char* what) {
    // Both steps stay in 64 bits and the range test comes last, so placed is read only once
    // neither step has overflowed. With granularity 100 and offset 0, a value of 557,500,000 is
    // placed at 55,750,000,000 and comes back as 557,500,000 units; a value of 3,000,000,000 gives
    // 3,000,000,000 units and is refused.
    int64_t scaled = 0, placed = 0;
    if (__builtin_mul_overflow(value, block.granularity, &scaled) || __builtin_add_overflow(scaled, offset, &placed) ||
        placed / kResolution > std::numeric_limits<int32_t>::max() ||
        placed / kResolution < std::numeric_limits<int32_t>::min())
        Refuse(block, what);
}

void Timestamp(const TBlock& block, int64_t value) {
    int64_t scaled = 0;
    if (__builtin_mul_overflow(value, block.dateGranularity, &scaled)) Refuse(block, "a timestamp");
}

// The reader is passed by value, so moving through the submessage leaves the caller's position
// alone. Protozero wants a field fetched or skipped before the next call to next(), hence the skip
// for all other fields.
void Info(const TBlock& block, pbf_reader info) {
    while (info.next())
        if (info.tag_and_type() == tag_and_type(2, pbf_wire_type::varint)) Timestamp(block, info.get_int64());
        else info.skip();
}

void DenseInfo(const TBlock& block, pbf_reader info) {
    while (info.next()) {
        switch (info.tag_and_type()) {
            case tag_and_type(2, pbf_wire_type::length_delimited): {
                // Deltas 1000, 5, -3 stand for 1000, 1005, 1002. The sum is checked first and the
                // scaled timestamp second, since a sum that fits may still overflow once
                // multiplied.
                int64_t sum = 0;
                for (int64_t delta : info.get_packed_sint64()) Timestamp(block, sum = Add(block, sum, delta, "a timestamp"));
                break;
            }
            case tag_and_type(3, pbf_wire_type::length_delimited): {
                int64_t sum = 0;
                for (int64_t delta : info.get_packed_sint64()) sum = Add(block, sum, delta, "a changeset");
                break;
            }
            default: info.skip();
        }
    }
}

void Node(const TBlock& block, pbf_reader node) {
    while (node.next()) {
        switch (node.tag_and_type()) {
            case tag_and_type(4, pbf_wire_type::length_delimited): Info(block, node.get_message()); break;
            case tag_and_type(8, pbf_wire_type::varint):
                Coordinate(block, node.get_sint64(), block.latOffset, "a latitude");
                break;
            case tag_and_type(9, pbf_wire_type::varint):
                Coordinate(block, node.get_sint64(), block.lonOffset, "a longitude");
                break;
            default: node.skip();
        }
    }
}

void DenseNodes(const TBlock& block, pbf_reader dense) {
    while (dense.next()) {
        switch (dense.tag_and_type()) {
            case tag_and_type(1, pbf_wire_type::length_delimited): {
                int64_t sum = 0;
                for (int64_t delta : dense.get_packed_sint64()) sum = Add(block, sum, delta, "a node ID");
                break;
            }
            case tag_and_type(5, pbf_wire_type::length_delimited): DenseInfo(block, dense.get_message()); break;
            case tag_and_type(8, pbf_wire_type::length_delimited):
            case tag_and_type(9, pbf_wire_type::length_delimited): {
                // Latitudes and longitudes share this branch. The sum stays in raw units and the
                // offset is added per node, not accumulated: with granularity 100 and offset 1000,
                // deltas 10 and 5 are placed at 2000 and 2500.
                const bool latitude = dense.tag() == 8;
                const char* what = latitude ? "a latitude" : "a longitude";
                int64_t sum = 0;
                for (int64_t delta : dense.get_packed_sint64())
                    Coordinate(block, sum = Add(block, sum, delta, what), latitude ? block.latOffset : block.lonOffset,
                               what);
                break;
            }
            default: dense.skip();
        }
    }
}

// Ways (refs 8, locations 9 and 10) and relations (member IDs 9).
void Members(const TBlock& block, pbf_reader object, bool way) {
    while (object.next()) {
        const uint32_t tag = object.tag();
        if (object.wire_type() == pbf_wire_type::length_delimited && tag == 4) {
            Info(block, object.get_message());
        } else if (object.wire_type() == pbf_wire_type::length_delimited && (tag == 8 || tag == 9 || tag == 10) &&
                   (way || tag == 9)) {
            // Field 9 means a latitude in a way but a member ID in a relation, so way is tested
            // first. A relation's fields 8 and 10 never get here.
            const char* what = !way ? "a member ID" : tag == 8 ? "a node reference" : tag == 9 ? "a latitude" : "a longitude";
            int64_t sum = 0;
            for (int64_t delta : object.get_packed_sint64()) {
                sum = Add(block, sum, delta, what);
                if (way && tag != 8) Coordinate(block, sum, tag == 9 ? block.latOffset : block.lonOffset, what);
            }
        } else {
            object.skip();
        }
    }
}

void Group(const TBlock& block, pbf_reader group) {
    while (group.next()) {
        if (group.wire_type() != pbf_wire_type::length_delimited) {
            group.skip();
            continue;
        }
        switch (group.tag()) {
            case 1: Node(block, group.get_message()); break;
            case 2: DenseNodes(block, group.get_message()); break;
            case 3: Members(block, group.get_message(), true); break;
            case 4: Members(block, group.get_message(), false); break;
            default: group.skip();
        }
    }
}

void PrimitiveBlock(TBlock& block, const std::string& bytes) {
    // The scale comes first: it may follow the groups it applies to.
    pbf_reader scale(bytes);
    while (scale.next()) {
        switch (scale.tag_and_type()) {
            case tag_and_type(17, pbf_wire_type::varint): block.granularity = scale.get_int32(); break;
            case tag_and_type(18, pbf_wire_type::varint): block.dateGranularity = scale.get_int32(); break;
            case tag_and_type(19, pbf_wire_type::varint): block.latOffset = scale.get_int64(); break;
            case tag_and_type(20, pbf_wire_type::varint): block.lonOffset = scale.get_int64(); break;
            default: scale.skip();
        }
    }
    // Both come from get_int32, so past these tests they lie between 1 and 2,147,483,647. The
    // offsets have no test of their own; they are checked as part of each coordinate.
    if (block.granularity <= 0) Refuse(block, "the granularity");
    if (block.dateGranularity <= 0) Refuse(block, "the date granularity");
    pbf_reader groups(bytes);
    while (groups.next())
        if (groups.tag_and_type() == tag_and_type(2, pbf_wire_type::length_delimited)) Group(block, groups.get_message());
        else groups.skip();
}

// The block's bytes, or false when the blob is not one this pass reads
// (libosmium then says what is wrong with it).
bool Unpack(const std::string& blob, std::string& out) {
    pbf_reader message(blob);
    int64_t rawSize = 0;
    protozero::data_view zlibData;
    while (message.next()) {
        switch (message.tag_and_type()) {
            case tag_and_type(1, pbf_wire_type::length_delimited): out = message.get_string(); return true;
            case tag_and_type(2, pbf_wire_type::varint): rawSize = message.get_int32(); break;
            case tag_and_type(3, pbf_wire_type::length_delimited): zlibData = message.get_view(); break;
            default: message.skip();
        }
    }
    // Size and data may come in either order, so they are judged after the loop. The limit must be
    // tested before resize, or the file's own number would decide how much memory is taken.
    if (zlibData.empty() || rawSize <= 0 || rawSize > kMaxBlob) return false;
    out.resize(static_cast<size_t>(rawSize));
    // size goes in as the room in out and comes back as the bytes written. A stream that claims
    // 1000 bytes and inflates to 900 still gives Z_OK, which is why the two sizes are compared.
    uLongf size = static_cast<uLongf>(rawSize);
    return uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(zlibData.data()),
                      static_cast<uLong>(zlibData.size())) == Z_OK &&
           size == static_cast<uLongf>(rawSize);
}

}  // namespace

void CheckPbfNumbers(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    TBlock block;
    std::string header, blob, bytes;
    try {
        while (true) {
            unsigned char size[4];
            if (!in.read(reinterpret_cast<char*>(size), 4)) return;
            // The length is big-endian: bytes 0, 0, 1, 2 give 258. Widening to uint32_t first
            // keeps a top byte of 128 or more from shifting into a sign bit.
            const uint32_t headerSize = uint32_t{size[0]} << 24 | uint32_t{size[1]} << 16 | uint32_t{size[2]} << 8 | size[3];
            if (headerSize > kMaxBlobHeader) return;
            header.resize(headerSize);
            if (!in.read(header.data(), headerSize)) return;
            std::string type;
            int64_t dataSize = -1;
            pbf_reader fields(header);
            while (fields.next()) {
                switch (fields.tag_and_type()) {
                    case tag_and_type(1, pbf_wire_type::length_delimited): type = fields.get_string(); break;
                    case tag_and_type(3, pbf_wire_type::varint): dataSize = fields.get_int32(); break;
                    default: fields.skip();
                }
            }
            if (dataSize < 0 || dataSize > kMaxBlob) return;
            blob.resize(static_cast<size_t>(dataSize));
            if (!in.read(blob.data(), dataSize)) return;
            // The blob was read anyway so that the stream stands at the next frame; other types
            // are not counted in the index.
            if (type != "OSMData") continue;
            ++block.index;
            if (!Unpack(blob, bytes)) return;
            TBlock scale;
            scale.index = block.index;
            PrimitiveBlock(scale, bytes);
        }
    } catch (const protozero::exception&) {
        // Damaged otherwise: libosmium refuses it with its own words.
    }
}

}  // namespace urbis::citybuild
