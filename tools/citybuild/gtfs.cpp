/*
 * Reads a GTFS feed, a folder or a zip archive, into one TGtfsFeed. The overload taking a path
 * builds an opener that hands out a byte reader per table; the other streams each table through
 * libcsv and gets rows back in the column order it asked for. Stops and routes are read before
 * trips, and trips before stop times, because each row's references are looked up at once and
 * turned into vector indices. Routes with trips and the stops they call at are then numbered anew,
 * and the timetable is built on those numbers. Malformed rows throw, while trips with unusable
 * times are only left out.
 */
#include "gtfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <csv.h>

#include "data/database.h"
#include "regular_file.h"

namespace urbis::citybuild {

namespace {

// libcsv keeps the field being read in one growing buffer; a field this long
// is no stop name or time but a damaged file (an unclosed quote, say), and
// reading on would only fill the memory.
constexpr size_t kMaxFieldBytes = 1 << 20;
// Bounds how far the list of fields can grow when a damaged file never ends its record.
constexpr size_t kMaxColumns = 1000;

// A refusal makes libcsv stop with CSV_ENOMEM, which Check words as an overlong field, since
// memory itself has not run out. As with realloc, the old block stays valid and is left for
// csv_free.
void* BoundedRealloc(void* p, size_t size) { return size > kMaxFieldBytes + 64 ? nullptr : std::realloc(p, size); }

// What the parser's callbacks collect for one file. The callbacks are called
// from C code and must not throw: the first fault is kept and reported after
// the parser returns.
struct TCsvState {
    // The four pointers are borrowed from the arguments of ReadGtfsTable, which outlive the state.
    const std::string* FileName = nullptr;
    const std::vector<std::string>* Columns = nullptr;
    const std::vector<std::string>* Required = nullptr;
    const std::function<void(const std::vector<std::string_view>&, size_t)>* Row = nullptr;
    // The strings are reused from record to record to spare allocations; only the first FieldCount
    // of them belong to the current one.
    std::vector<std::string> Fields;  // the record being read
    size_t FieldCount = 0;
    // For a file with stop_name, zone, stop_id and wanted columns stop_id, stop_name this holds 1,
    // -1, 0.
    std::vector<int> Place;           // per file column: its place in Columns, or -1
    size_t HeaderWidth = 0;
    size_t Record = 0;                // records read, the header being the first
    size_t Line = 1;                  // where the parser is, for messages
    size_t RecordLine = 1;            // where the record being read began
    std::string Error;
    std::exception_ptr RowError;      // thrown by `Row`, passed on after the parser returns
    // The row as the caller sees it, one view per wanted column. The views point into Fields, so
    // they hold only until the next record is read.
    std::vector<std::string_view> Out;
};

std::string Where(const TCsvState& s, size_t line) { return *s.FileName + ", line " + std::to_string(line) + ": "; }

// Copies the field, because libcsv uses its own buffer again for the next one.
void OnField(void* field, size_t size, void* data) {
    auto& s = *static_cast<TCsvState*>(data);
    // libcsv goes on calling back to the end of the piece it was given, so after the first fault
    // the rest is ignored here.
    if (!s.Error.empty() || s.RowError) return;
    if (s.FieldCount >= kMaxColumns) {
        s.Error = Where(s, s.RecordLine) + "more than " + std::to_string(kMaxColumns) + " fields in a record";
        return;
    }
    // Grows only when a record is wider than all before it.
    if (s.Fields.size() <= s.FieldCount) s.Fields.emplace_back();
    std::string& text = s.Fields[s.FieldCount++];
    text.assign(static_cast<const char*>(field), field ? size : 0);
    // No name or code holds a zero byte, and text ends at one downstream.
    std::erase(text, '\0');
}

// Matches the file's columns to the wanted ones. Columns nobody asked for keep -1 and are skipped
// in each row, so feeds may carry extra ones.
void Header(TCsvState& s) {
    // Catches a byte order mark that ReadGtfsTable left because its first read gave fewer than
    // three bytes.
    if (s.FieldCount > 0 && s.Fields[0].rfind("\xEF\xBB\xBF", 0) == 0) s.Fields[0].erase(0, 3);
    s.HeaderWidth = s.FieldCount;
    s.Place.assign(s.FieldCount, -1);
    for (size_t i = 0; i < s.FieldCount; ++i) {
        const std::string& name = s.Fields[i];
        for (size_t c = 0; c < s.Columns->size(); ++c)
            if ((*s.Columns)[c] == name) {
                // Two columns for one place would overwrite each other in each row. Repeats among
                // columns nobody wants do no harm and pass.
                if (std::find(s.Place.begin(), s.Place.end(), static_cast<int>(c)) != s.Place.end()) {
                    s.Error = *s.FileName + ": the column " + name + " appears twice";
                    return;
                }
                s.Place[i] = static_cast<int>(c);
            }
    }
    for (const std::string& r : *s.Required) {
        // A required name must also be among the wanted columns: otherwise the index found is one
        // past their end, which no place holds, and the column is reported missing.
        const auto c = static_cast<int>(std::find(s.Columns->begin(), s.Columns->end(), r) - s.Columns->begin());
        if (std::find(s.Place.begin(), s.Place.end(), c) == s.Place.end()) {
            s.Error = *s.FileName + ": the required column " + r + " is missing";
            return;
        }
    }
}

// Called by libcsv after the last field of a record. The first record becomes the header, later
// ones are put in the wanted order and handed to the caller's row function.
void OnRecordEnd(int, void* data) {
    auto& s = *static_cast<TCsvState*>(data);
    if (!s.Error.empty() || s.RowError) return;
    ++s.Record;
    if (s.Record == 1) {
        Header(s);
    } else if (s.FieldCount != s.HeaderWidth) {
        // Equal widths also keep the index into Place below within range.
        s.Error = Where(s, s.RecordLine) + std::to_string(s.FieldCount) + " fields where the header has " +
                  std::to_string(s.HeaderWidth);
    } else {
        // A wanted column the file lacks stays an empty view, so the row function cannot tell it
        // from an empty field.
        s.Out.assign(s.Columns->size(), std::string_view());
        for (size_t i = 0; i < s.FieldCount; ++i)
            if (s.Place[i] >= 0) s.Out[static_cast<size_t>(s.Place[i])] = s.Fields[i];
        // An exception must not unwind through libcsv's C frames, so it is kept here and rethrown
        // by Check.
        try {
            (*s.Row)(s.Out, s.RecordLine);
        } catch (...) {
            s.RowError = std::current_exception();
        }
    }
    s.FieldCount = 0;
}

// Owns libcsv's buffers and frees them when reading ends by an exception too. Copying is barred
// because two copies would free the same buffer.
struct TCsvParser {
    csv_parser P{};
    TCsvParser() {
        // Strict mode makes a stray quote an error instead of text, and the second flag does the
        // same for a quoted field still open at the end.
        if (csv_init(&P, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::runtime_error("out of memory");
        csv_set_realloc_func(&P, BoundedRealloc);
    }
    ~TCsvParser() { csv_free(&P); }
    TCsvParser(const TCsvParser&) = delete;
    TCsvParser& operator=(const TCsvParser&) = delete;
};

// `atEnd`: the parser failed at the end of the file, where the one fault
// left is a quoted field never closed, best told where its record began.
void Check(TCsvState& s, csv_parser& p, bool failed, bool atEnd) {
    // Faults of the callbacks come before the parser's own and are looked at even when the parser
    // reports success, for it knows nothing of them. The row function's exception keeps its type.
    if (s.RowError) std::rethrow_exception(s.RowError);
    if (!s.Error.empty()) throw std::runtime_error(s.Error);
    if (!failed) return;
    const int e = csv_error(&p);
    if (e == CSV_EPARSE && atEnd) throw std::runtime_error(Where(s, s.RecordLine) + "a quoted field never closed");
    throw std::runtime_error(Where(s, s.Line) + (e == CSV_EPARSE  ? "a quote out of place"
                                                 : e == CSV_ENOMEM ? "a field longer than " +
                                                                         std::to_string(kMaxFieldBytes) + " bytes"
                                                                   : std::string(csv_strerror(e))));
}

}  // namespace

// Streams the table in buffers, so its size does not matter to memory. `row` gets the fields in
// the order of `columns` and the line where the record began; it must copy what it wants to keep.
void ReadGtfsTable(const std::string& fileName, TGtfsChunkReader& read, const std::vector<std::string>& columns,
                   const std::vector<std::string>& required,
                   const std::function<void(const std::vector<std::string_view>&, size_t)>& row) {
    TCsvState s;
    s.FileName = &fileName;
    s.Columns = &columns;
    s.Required = &required;
    s.Row = &row;
    TCsvParser parser;
    std::vector<char> buffer(1 << 16);
    bool first = true;
    while (true) {
        // The reader may give fewer bytes than asked for; only 0 means the end.
        size_t n = read(buffer.data(), buffer.size());
        if (n == 0) break;
        size_t at = 0;
        if (first) {
            // The byte order mark some editors put first; a file read in
            // pieces too small to hold it is not worth the care.
            first = false;
            // The mark has to go before parsing: in front of a quoted first column name it would
            // make the quote stand inside an unquoted field, which strict mode refuses.
            if (n >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) at = 3;
        }
        // Pieces of at most one line each, so that a message can say where.
        while (at < n) {
            const char* start = buffer.data() + at;
            const void* nl = std::memchr(start, '\n', n - at);
            // The piece includes its newline. A line longer than the buffer comes in several
            // pieces, and Line moves on only with the one that ends it.
            const size_t size = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : n - at;
            // A record spans lines only inside a quoted field; one that
            // begins here has no field begun yet.
            if (s.FieldCount == 0 && parser.P.pstate == 0) s.RecordLine = s.Line;
            const size_t done = csv_parse(&parser.P, start, size, OnField, OnRecordEnd, &s);
            // csv_parse returns a smaller count when it stops on a fault. The check comes before
            // Line is advanced, so the message names the line at fault.
            Check(s, parser.P, done != size, false);
            at += size;
            if (nl) ++s.Line;
        }
    }
    // Hands over a last record that has no newline after it, so the callbacks may run once more
    // here.
    const bool failed = csv_fini(&parser.P, OnField, OnRecordEnd, &s) != 0;
    Check(s, parser.P, failed, true);
    // A header without rows is accepted; only a table without even a header is refused.
    if (s.Record == 0) throw std::runtime_error(fileName + ": the file is empty");
}

namespace {

// Narrows the view without copying. A carriage return is cut only at the end, where a line ending
// could leave one.
std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

// One table of the feed with the checks its fields need. Read notes the line of the current row,
// and the field methods use it through Fail, so they are meant to be called from inside the row
// function.
class TFileReader {
public:
    // Opens by m_name, not by the parameter, which has been moved from by then; this needs m_name
    // declared before m_read.
    TFileReader(const TGtfsOpener& open, std::string name) : m_name(std::move(name)), m_read(open(m_name)) {}
    bool Present() const { return m_read != nullptr; }
    // The stream is used up by one call, so a table is read only once per TFileReader.
    void Read(const std::vector<std::string>& columns, const std::vector<std::string>& required,
              const std::function<void(const std::vector<std::string_view>&)>& row) {
        if (!m_read) throw std::runtime_error("the feed has no " + m_name);
        ReadGtfsTable(m_name, *m_read, columns, required,
                      [&](const std::vector<std::string_view>& fields, size_t line) {
                          // Set before the row function runs, so that a Fail inside it names this
                          // row.
                          m_line = line;
                          row(fields);
                      });
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(m_name + ", line " + std::to_string(m_line) + ": " + what);
    }
    // The whole field must be a number from 0 up: "7a", "1.0", "-1" and values beyond 64 bits all
    // fail. An empty field fails too, so callers test optional fields first.
    int64_t Integer(std::string_view field, const char* column) const {
        field = Trimmed(field);
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
        if (field.empty() || ec != std::errc() || end != field.data() + field.size() || v < 0)
            Fail(std::string(column) + " is \"" + std::string(field) + "\", not a whole number");
        return v;
    }
    double Degrees(std::string_view field, const char* column, double limit) const {
        field = Trimmed(field);
        double v = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
        // from_chars accepts "nan" and "inf" as numbers. The finite test is needed for nan, which
        // compares false with the limit and would pass it.
        if (field.empty() || ec != std::errc() || end != field.data() + field.size() || !std::isfinite(v) ||
            std::fabs(v) > limit)
            Fail(std::string(column) + " is \"" + std::string(field) + "\", not a number of degrees within ±" +
                 std::to_string(static_cast<int>(limit)));
        return v;
    }
    // Returns a copy, because the view dies with the row while IDs are kept as map keys.
    std::string Id(std::string_view field, const char* column) const {
        field = Trimmed(field);
        if (field.empty()) Fail(std::string(column) + " is empty");
        return std::string(field);
    }
    // A time of day as H:MM:SS, hours past 23 for a trip that runs on past
    // midnight; -1 when the field is empty.
    int32_t Time(std::string_view field, const char* column) const {
        field = Trimmed(field);
        if (field.empty()) return -1;
        int parts[3] = {};
        size_t part = 0, digits = 0;
        // A colon closes a part that has digits, and at most two are taken; hours may have three
        // digits, the other parts two.
        for (char c : field) {
            if (c == ':' && part < 2 && digits > 0) {
                ++part;
                digits = 0;
            } else if (c >= '0' && c <= '9' && digits < (part == 0 ? 3 : 2)) {
                parts[part] = parts[part] * 10 + (c - '0');
                ++digits;
            } else {
                // A part number no valid time reaches, so the test below fails for a stray
                // character.
                part = 9;
                break;
            }
        }
        if (part != 2 || digits != 2 || parts[1] > 59 || parts[2] > 59)
            Fail(std::string(column) + " is \"" + std::string(field) + "\", not a time as H:MM:SS");
        // Seconds from midnight: 25:10:05 gives 90000 + 600 + 5 = 90605. The largest, 999:59:59,
        // fits easily in 32 bits.
        return parts[0] * 3600 + parts[1] * 60 + parts[2];
    }
    // A date as YYYYMMDD.
    int32_t Date(std::string_view field, const char* column) const {
        const int64_t v = Integer(field, column);
        // Month and day are cut out by division: 20240315 / 100 is 202403, whose last two digits
        // give month 3, and the remainder by 100 gives day 15. Kept as plain numbers, dates
        // compare in calendar order.
        if (v < 10000101 || v > 99991231 || v / 100 % 100 < 1 || v / 100 % 100 > 12 || v % 100 < 1 || v % 100 > 31)
            Fail(std::string(column) + " is \"" + std::string(Trimmed(field)) + "\", not a date as YYYYMMDD");
        return static_cast<int32_t>(v);
    }

private:
    std::string m_name;
    // Null when the opener found no such table, which is what Present tells.
    std::unique_ptr<TGtfsChunkReader> m_read;
    size_t m_line = 0;
};

struct TCall {
    int64_t Sequence = 0;
    // Index among all stops of stops.txt, not among those of the finished feed; `served`
    // translates between the two.
    uint32_t Stop = 0;
    int32_t Arrival = -1, Departure = -1;  // -1: not given
};

struct TTrip {
    uint32_t Route = 0;
    std::string Shape, Service;
    // In file order at first; ReadGtfs sorts them by Sequence before anything depends on it.
    std::vector<TCall> Calls;
};

// Any row of stops.txt, stations included. Parent stays an ID until all rows are read, since a
// station may be listed after its platforms.
struct TAnyStop {
    std::string Name, Parent;
    TLonLat At;
    // When false, At holds no position, and a trip calling here is refused.
    bool Located = false;
};

// A trip's times with the gaps the feed leaves between two given times
// shared out evenly; false when its first or last time is missing or times
// run backwards.
bool FillTimes(std::vector<TCall>& calls) {
    // Where only one of the two times is given, it stands for both, as a stop without waiting.
    for (TCall& c : calls) {
        if (c.Arrival < 0) c.Arrival = c.Departure;
        if (c.Departure < 0) c.Departure = c.Arrival;
    }
    // Gaps are filled only between two given times, so both ends must be there.
    if (calls.empty() || calls.front().Departure < 0 || calls.back().Arrival < 0) return false;
    // Index of the last call with a time, from which the next gap is measured.
    size_t known = 0;
    for (size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].Arrival < 0) continue;
        // With a departure at 1000 from call 0 and an arrival at 1300 at call 3, calls 1 and 2 get
        // 1100 and 1200. The arithmetic is in 64 bits so that the product cannot overflow.
        const int64_t from = calls[known].Departure, to = calls[i].Arrival;
        for (size_t k = known + 1; k < i; ++k)
            calls[k].Arrival = calls[k].Departure =
                static_cast<int32_t>(from + (to - from) * static_cast<int64_t>(k - known) / static_cast<int64_t>(i - known));
        known = i;
    }
    // Equal times are allowed, as feeds in whole minutes give neighbouring stops the same one. On
    // false the calls have already been changed, and the caller drops the trip.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].Departure < calls[i].Arrival || (i > 0 && calls[i].Arrival < calls[i - 1].Departure)) return false;
    return true;
}

// Six hex digits in either case, read from the highest down: "FF8000" gives 0xFF8000. Empty or
// malformed text gives -1 rather than an error, since a colour is not worth losing a feed for.
int64_t HexColor(std::string_view v) {
    v = Trimmed(v);
    if (v.size() != 6) return -1;
    int64_t c = 0;
    for (char ch : v) {
        const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) return -1;
        c = c * 16 + d;
    }
    return c;
}

// The services, the trips with their times, and the transfers of a feed
// whose routes and stops are read.
void ReadTimetable(const TGtfsOpener& open, std::vector<TTrip>& trips,
                   const std::unordered_map<std::string, uint32_t>& tripIndex, const std::vector<TGtfsRoute>& routes,
                   const std::vector<std::vector<uint32_t>>& tripsOfRoute,
                   const std::unordered_map<std::string, uint32_t>& stopIndex, const std::vector<uint32_t>& served,
                   const std::unordered_map<std::string, std::vector<uint32_t>>& platformsOf, TGtfsFeed& feed) {
    std::unordered_map<std::string, uint32_t> serviceIndex;
    // Finds a service or adds one without days, so either calendar table may be the first to name
    // it. The reference holds only until the next service is added, for the vector may move.
    auto service = [&](const std::string& id) -> TGtfsService& {
        auto [it, added] = serviceIndex.try_emplace(id, static_cast<uint32_t>(feed.Services.size()));
        if (added) feed.Services.push_back({id, 0, 0, 0, {}});
        return feed.Services[it->second];
    };
    TFileReader calendar(open, "calendar.txt");
    if (calendar.Present()) {
        const std::vector<std::string> columns = {"service_id", "monday", "tuesday", "wednesday", "thursday", "friday",
                                                  "saturday", "sunday", "start_date", "end_date"};
        // The column list serves as the required list too: a calendar lacking any of them is
        // refused.
        calendar.Read(columns, columns, [&](const std::vector<std::string_view>& f) {
            TGtfsService& s = service(calendar.Id(f[0], "service_id"));
            for (int d = 0; d < 7; ++d)
                if (calendar.Integer(f[static_cast<size_t>(d) + 1], columns[static_cast<size_t>(d) + 1].c_str()) > 0)
                    s.Days |= static_cast<uint8_t>(1 << d);
            s.StartDate = calendar.Date(f[8], "start_date");
            s.EndDate = calendar.Date(f[9], "end_date");
        });
    }
    // A feed may describe its services by single dates alone; those then exist with no weekdays,
    // only exceptions.
    TFileReader dates(open, "calendar_dates.txt");
    if (dates.Present())
        dates.Read({"service_id", "date", "exception_type"}, {"service_id", "date", "exception_type"},
                   [&](const std::vector<std::string_view>& f) {
                       TGtfsService& s = service(dates.Id(f[0], "service_id"));
                       const int32_t date = dates.Date(f[1], "date");
                       const int64_t type = dates.Integer(f[2], "exception_type");
                       if (type != 1 && type != 2) dates.Fail("exception_type is " + std::to_string(type) + ", not 1 or 2");
                       s.Exceptions.emplace_back(date, static_cast<int8_t>(type));
                   });
    // The routes kept, by their place among all the feed's routes.
    std::vector<uint32_t> routeOut(routes.size(), UINT32_MAX);
    // Has to skip the same routes in the same order as the loop that filled feed.Routes. Of routes
    // A, B and C where B has no trips, A gets 0 and C gets 1. Only the size of `routes` counts
    // here, for the kept ones have been moved out.
    for (uint32_t r = 0, out = 0; r < routes.size(); ++r)
        if (!tripsOfRoute[r].empty()) routeOut[r] = out++;
    std::vector<std::string> tripIds(trips.size());
    // Turns the index round, from ID to place into place to ID, since a trip does not hold its own
    // ID.
    for (const auto& [id, index] : tripIndex) tripIds[index] = id;
    for (uint32_t i = 0; i < trips.size(); ++i) {
        TTrip& trip = trips[i];
        if (trip.Calls.size() < 2 || routeOut[trip.Route] == UINT32_MAX) continue;
        auto s = serviceIndex.find(trip.Service);
        // A trip of an unknown service or with unusable times is left out of the timetable without
        // an error. Its stops still count for the route, which was put together before.
        if (s == serviceIndex.end() || !FillTimes(trip.Calls)) continue;
        TGtfsTrip out{tripIds[i], routeOut[trip.Route], s->second, {}};
        // Each stop here has a number in `served`: ReadGtfs numbers the stops of all trips with
        // two calls or more.
        for (const TCall& c : trip.Calls) out.Calls.push_back({served[c.Stop], c.Arrival, c.Departure});
        feed.Trips.push_back(std::move(out));
    }
    TFileReader transfers(open, "transfers.txt");
    if (!transfers.Present()) return;
    // A stop's served platforms: itself, or a station's platforms.
    auto platforms = [&](const std::string& id) {
        std::vector<uint32_t> out;
        auto s = stopIndex.find(id);
        if (s == stopIndex.end()) transfers.Fail("stop " + id + " is not in stops.txt");
        // A stop no kept trip calls at has no number and adds nothing, so a transfer to it
        // vanishes quietly, while an ID absent from stops.txt is a fault.
        if (served[s->second] != UINT32_MAX) out.push_back(served[s->second]);
        if (auto p = platformsOf.find(id); p != platformsOf.end()) out.insert(out.end(), p->second.begin(), p->second.end());
        return out;
    };
    transfers.Read({"from_stop_id", "to_stop_id", "transfer_type", "min_transfer_time"},
                   {"from_stop_id", "to_stop_id"}, [&](const std::vector<std::string_view>& f) {
                       const std::vector<uint32_t> from = platforms(transfers.Id(f[0], "from_stop_id"));
                       const std::vector<uint32_t> to = platforms(transfers.Id(f[1], "to_stop_id"));
                       // An absent type or time counts as 0, because Integer would refuse an empty
                       // field.
                       const int64_t type = Trimmed(f[2]).empty() ? 0 : transfers.Integer(f[2], "transfer_type");
                       const int64_t seconds = Trimmed(f[3]).empty() ? 0 : transfers.Integer(f[3], "min_transfer_time");
                       // A transfer between stations is spread over their platforms: two platforms
                       // to three make six entries. A platform paired with itself is skipped. Type
                       // 3, no transfer possible, becomes -1, and times are capped at a day, 86400
                       // seconds, before narrowing to 32 bits.
                       for (uint32_t a : from)
                           for (uint32_t b : to)
                               if (a != b)
                                   feed.Transfers.push_back({a, b, type == 3 ? -1 : static_cast<int32_t>(std::min<int64_t>(seconds, 24 * 3600))});
                   });
}

}  // namespace

// Works in three stages: reads stops, routes, trips and times with IDs resolved to indices, picks
// each route's longest trip and its shape, then numbers the stops and routes worth keeping. The
// timetable comes last, as it speaks in those final numbers.
TGtfsFeed ReadGtfs(const TGtfsOpener& open) {
    // Every required file is looked for first, so that a feed missing
    // several is told about all of them at once.
    TFileReader stopsFile(open, "stops.txt"), routesFile(open, "routes.txt"), tripsFile(open, "trips.txt"),
        timesFile(open, "stop_times.txt");
    std::string missing;
    for (const TFileReader* f : {&stopsFile, &routesFile, &tripsFile, &timesFile})
        if (!f->Present()) missing += std::string(missing.empty() ? "" : ", ") +
                                      (f == &stopsFile ? "stops.txt" : f == &routesFile ? "routes.txt"
                                                                   : f == &tripsFile    ? "trips.txt"
                                                                                        : "stop_times.txt");
    if (!missing.empty()) throw std::runtime_error("the feed lacks " + missing);

    std::vector<TAnyStop> stops;
    std::unordered_map<std::string, uint32_t> stopIndex;
    stopsFile.Read({"stop_id", "stop_name", "stop_lat", "stop_lon", "location_type", "parent_station"}, {"stop_id"},
                   [&](const std::vector<std::string_view>& f) {
                       TAnyStop s;
                       std::string id = stopsFile.Id(f[0], "stop_id");
                       s.Name = std::string(Trimmed(f[1]));
                       s.Parent = std::string(Trimmed(f[5]));
                       const int64_t type = Trimmed(f[4]).empty() ? 0 : stopsFile.Integer(f[4], "location_type");
                       // Generic nodes and boarding areas may go without a place.
                       s.Located = type < 3 || !Trimmed(f[2]).empty() || !Trimmed(f[3]).empty();
                       // TLonLat takes the longitude first, the reverse of the usual column order.
                       // A stop that gives one coordinate must give the other too, or Degrees
                       // fails on the empty field.
                       if (s.Located)
                           s.At = {stopsFile.Degrees(f[3], "stop_lon", 180), stopsFile.Degrees(f[2], "stop_lat", 90)};
                       // The number stored is the place the push_back below will fill, so nothing
                       // may be added to `stops` in between.
                       if (!stopIndex.try_emplace(id, static_cast<uint32_t>(stops.size())).second)
                           stopsFile.Fail("stop " + id + " is listed twice");
                       stops.push_back(std::move(s));
                   });

    std::vector<TGtfsRoute> routes;
    std::unordered_map<std::string, uint32_t> routeIndex;
    routesFile.Read({"route_id", "route_short_name", "route_long_name", "route_type", "route_color"}, {"route_id", "route_type"},
                    [&](const std::vector<std::string_view>& f) {
                        TGtfsRoute r;
                        r.Id = routesFile.Id(f[0], "route_id");
                        const std::string_view shortName = Trimmed(f[1]), longName = Trimmed(f[2]);
                        // Short name 5 with long name Airport gives "№5 Airport". A long name
                        // alone stands as it is, and with neither the ID takes the place of the
                        // number.
                        r.Name = shortName.empty() ? std::string(longName)
                                                   : "№" + std::string(shortName) +
                                                         (longName.empty() ? "" : " " + std::string(longName));
                        if (r.Name.empty()) r.Name = "№" + r.Id;
                        r.Color = HexColor(f[4]);
                        // The cap makes the value fit an int; GtfsTransportKind gives kNoTransport
                        // for the capped value.
                        r.RouteType = static_cast<int>(std::min<int64_t>(routesFile.Integer(f[3], "route_type"), 1 << 20));
                        if (!routeIndex.try_emplace(r.Id, static_cast<uint32_t>(routes.size())).second)
                            routesFile.Fail("route " + r.Id + " is listed twice");
                        routes.push_back(std::move(r));
                    });

    std::vector<TTrip> trips;
    std::unordered_map<std::string, uint32_t> tripIndex;
    // service_id is not required: without it a trip still shapes its route but finds no service in
    // ReadTimetable and stays out of the timetable.
    tripsFile.Read({"route_id", "trip_id", "shape_id", "service_id"}, {"route_id", "trip_id"},
                   [&](const std::vector<std::string_view>& f) {
                       const std::string route = tripsFile.Id(f[0], "route_id");
                       const std::string id = tripsFile.Id(f[1], "trip_id");
                       auto r = routeIndex.find(route);
                       if (r == routeIndex.end()) tripsFile.Fail("trip " + id + " runs on route " + route + ", which routes.txt lacks");
                       if (!tripIndex.try_emplace(id, static_cast<uint32_t>(trips.size())).second)
                           tripsFile.Fail("trip " + id + " is listed twice");
                       trips.push_back({r->second, std::string(Trimmed(f[2])), std::string(Trimmed(f[3])), {}});
                   });

    // Rows may come in any order, mixed between trips; the calls are sorted once all are read.
    timesFile.Read({"trip_id", "stop_id", "stop_sequence", "arrival_time", "departure_time"},
                   {"trip_id", "stop_id", "stop_sequence"},
                   [&](const std::vector<std::string_view>& f) {
                       const std::string trip = timesFile.Id(f[0], "trip_id");
                       const std::string stop = timesFile.Id(f[1], "stop_id");
                       const int64_t sequence = timesFile.Integer(f[2], "stop_sequence");
                       auto t = tripIndex.find(trip);
                       if (t == tripIndex.end()) timesFile.Fail("trip " + trip + " is not in trips.txt");
                       auto s = stopIndex.find(stop);
                       if (s == stopIndex.end()) timesFile.Fail("stop " + stop + " is not in stops.txt");
                       if (!stops[s->second].Located) timesFile.Fail("stop " + stop + " has no stop_lat and stop_lon");
                       trips[t->second].Calls.push_back({sequence, s->second, timesFile.Time(f[3], "arrival_time"),
                                                         timesFile.Time(f[4], "departure_time")});
                   });

    // Each route's trips, longest first (the first listed of equally long ones).
    std::vector<std::vector<uint32_t>> tripsOfRoute(routes.size());
    for (uint32_t i = 0; i < trips.size(); ++i) {
        auto& calls = trips[i].Calls;
        // Sequence numbers need only grow, not be consecutive, so they serve for order alone.
        std::stable_sort(calls.begin(), calls.end(), [](const TCall& a, const TCall& b) { return a.Sequence < b.Sequence; });
        // After sorting, equal numbers are neighbours. Such a trip has no definite order of stops,
        // so the feed is refused. The trip's ID is searched for by its index, a slow way taken
        // only on this failure.
        for (size_t k = 1; k < calls.size(); ++k)
            if (calls[k].Sequence == calls[k - 1].Sequence)
                throw std::runtime_error("stop_times.txt: trip " +
                                         std::find_if(tripIndex.begin(), tripIndex.end(),
                                                      [&](const auto& e) { return e.second == i; })->first +
                                         " has stop_sequence " + std::to_string(calls[k].Sequence) + " twice");
        // A trip with a single call goes nowhere; a route with no other trips drops out of the
        // feed.
        if (calls.size() >= 2) tripsOfRoute[trips[i].Route].push_back(i);
    }
    std::unordered_map<std::string, std::vector<size_t>> wantedShapes;  // shape → routes
    for (size_t r = 0; r < routes.size(); ++r) {
        auto& list = tripsOfRoute[r];
        std::stable_sort(list.begin(), list.end(),
                         [&](uint32_t a, uint32_t b) { return trips[a].Calls.size() > trips[b].Calls.size(); });
        // Only the longest trip's shape is drawn for a route. Several routes may share one shape,
        // hence a list under each.
        if (!list.empty() && !trips[list[0]].Shape.empty()) wantedShapes[trips[list[0]].Shape].push_back(r);
    }

    TFileReader shapesFile(open, "shapes.txt");
    if (shapesFile.Present()) {
        std::unordered_map<std::string, std::vector<std::pair<int64_t, TLonLat>>> points;
        shapesFile.Read({"shape_id", "shape_pt_lat", "shape_pt_lon", "shape_pt_sequence"},
                        {"shape_id", "shape_pt_lat", "shape_pt_lon", "shape_pt_sequence"},
                        [&](const std::vector<std::string_view>& f) {
                            const std::string id = shapesFile.Id(f[0], "shape_id");
                            const TLonLat at{shapesFile.Degrees(f[2], "shape_pt_lon", 180),
                                             shapesFile.Degrees(f[1], "shape_pt_lat", 90)};
                            const int64_t sequence = shapesFile.Integer(f[3], "shape_pt_sequence");
                            // Each row is checked, but only the points of wanted shapes are kept,
                            // for shapes.txt can be far larger than what is used of it.
                            if (wantedShapes.count(id)) points[id].emplace_back(sequence, at);
                        });
        for (auto& [id, list] : points) {
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Each route gets its own copy of the points, in order of sequence.
            for (size_t r : wantedShapes[id])
                for (const auto& p : list) routes[r].Shape.push_back(p.second);
        }
    }

    // The stops the routes call at, numbered in the order they are first met.
    TGtfsFeed feed;
    // From the index among all stops to the one in feed.Stops; UINT32_MAX marks a stop that no
    // kept trip calls at.
    std::vector<uint32_t> served(stops.size(), UINT32_MAX);
    for (size_t r = 0; r < routes.size(); ++r) {
        if (tripsOfRoute[r].empty()) continue;
        TGtfsRoute& route = routes[r];
        std::unordered_set<uint32_t> listed;
        for (size_t k = 0; k < tripsOfRoute[r].size(); ++k) {
            for (const TCall& call : trips[tripsOfRoute[r][k]].Calls) {
                const uint32_t stop = call.Stop;
                // A route lists a stop once, however often its trips call there: a loop A, B, C, A
                // adds three stops.
                if (!listed.insert(stop).second) continue;
                if (served[stop] == UINT32_MAX) {
                    // The number must be taken before the push_back, while the size is still the
                    // index of the new stop.
                    served[stop] = static_cast<uint32_t>(feed.Stops.size());
                    // A stop's id is left as it is: the builder numbers stops itself.
                    feed.Stops.push_back({std::string(), stops[stop].Name, stops[stop].At, {}, {}, {}});
                }
                route.Stops.push_back(served[stop]);
            }
            // Trips come longest first, so the first entries of Stops are that trip's in order,
            // and stops found only on other trips follow. With A, B, C, D and then A, E, D the
            // list is A, B, C, D, E and the count 4.
            if (k == 0) route.LongestTripStops = route.Stops.size();
        }
        // Leaves an emptied route behind in `routes` but keeps the vector's size, which
        // ReadTimetable still uses.
        feed.Routes.push_back(std::move(route));
    }
    std::unordered_map<std::string, std::vector<uint32_t>> platformsOf;  // station ID → served stops
    // Runs in hash order, so the platforms of a station are gathered in no particular order.
    for (const auto& [id, index] : stopIndex) {
        if (served[index] == UINT32_MAX) continue;
        TGtfsStop& out = feed.Stops[served[index]];
        out.Id = id;
        // A parent the feed lacks leaves the stop a station of its own.
        if (auto parent = stopIndex.find(stops[index].Parent); !stops[index].Parent.empty() && parent != stopIndex.end()) {
            const TAnyStop& station = stops[parent->second];
            out.Station = parent->first;
            // A station without a name or place borrows those of the platform at hand.
            out.StationName = station.Name.empty() ? out.Name : station.Name;
            out.StationAt = station.Located ? station.At : out.At;
            platformsOf[parent->first].push_back(served[index]);
        }
    }
    ReadTimetable(open, trips, tripIndex, routes, tripsOfRoute, stopIndex, served, platformsOf, feed);
    return feed;
}

namespace {

std::string SizeLimitText() { return std::to_string(kMaxGtfsFileBytes >> 20) + " MiB"; }

// Counts what a file gives and refuses more than `limit` bytes: a file
// may grow while read, and an archive's entry inflate beyond what it said.
class TByteBudget {
public:
    TByteBudget(std::string name, uint64_t limit, std::string why) : m_name(std::move(name)), m_limit(limit), m_why(std::move(why)) {}
    // Called with what a read has just given, and returns the same number so that it can wrap the
    // read's result. Exactly the limit still passes; beyond it the overrun is at most one buffer.
    size_t Take(size_t n) {
        m_used += n;
        if (m_used > m_limit) throw std::runtime_error(m_name + ": " + m_why);
        return n;
    }

private:
    std::string m_name;
    uint64_t m_limit, m_used = 0;
    std::string m_why;
};

}  // namespace

// Only the opener differs between a folder and an archive; parsing is the same for both. The
// opener returns null for an absent table and throws for one it cannot read, so optional tables
// may be missing but not damaged.
TGtfsFeed ReadGtfs(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    TGtfsOpener open;
    std::shared_ptr<zip_t> archive;
    if (info.isDir()) {
        open = [dir = info.absoluteFilePath()](const std::string& name) -> std::unique_ptr<TGtfsChunkReader> {
            const QString filePath = QDir(dir).filePath(data::FindNoCase(dir, QString::fromStdString(name)));
            // exists() is false for a link whose target is gone. Testing for the link itself sends
            // such a file on to be opened, instead of passing it off as absent.
            if (!QFileInfo::exists(filePath) && !QFileInfo(filePath).isSymLink()) return nullptr;
            const int fd = OpenRegularFile(QFile::encodeName(filePath).toStdString(), name, kMaxGtfsFileBytes);
            // The descriptor is closed when the last copy of the reader goes, also when parsing
            // ends by an exception.
            std::shared_ptr<int> file(new int(fd), [](int* f) {
                close(*f);
                delete f;
            });
            // Shared, so that copies of the reader count against one total.
            auto budget = std::make_shared<TByteBudget>(name, kMaxGtfsFileBytes, "larger than " + SizeLimitText());
            return std::make_unique<TGtfsChunkReader>([file, budget, name](char* buffer, size_t size) {
                ssize_t n;
                // A signal may interrupt a read before it gives any bytes; that is no fault, and
                // the read is repeated.
                while ((n = ::read(*file, buffer, size)) < 0 && errno == EINTR) {
                }
                if (n < 0) throw std::runtime_error(name + ": " + std::strerror(errno));
                return budget->Take(static_cast<size_t>(n));
            });
        };
    } else if (info.exists() && !info.isFile()) {
        // Something is there, but it is neither folder nor file, such as a FIFO or a device.
        throw std::runtime_error(path + ": not a regular file");
    } else if (info.isFile()) {
        // The archive too: a FIFO under a zip's name is refused, not waited on.
        RequireRegularFile(path);
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!z) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            // Copied into a string first, because zip_error_fini releases the text it points to.
            const std::string why = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw std::runtime_error(path + ": neither a folder nor a readable zip archive (" + why + ")");
        }
        // zip_discard closes the archive without writing anything back, which is all that reading
        // needs.
        archive.reset(z, zip_discard);
        open = [archive](const std::string& name) -> std::unique_ptr<TGtfsChunkReader> {
            // Feeds are zipped with or without a folder around the files.
            const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), ZIP_FL_NOCASE | ZIP_FL_NODIR);
            if (index < 0) return nullptr;
            // The size the archive declares is checked before anything is
            // inflated; what inflates is held to it.
            zip_stat_t status;
            zip_stat_init(&status);
            // A size counts only if libzip marks it as known; without it the limits below would
            // have nothing to compare.
            if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &status) != 0 ||
                !(status.valid & ZIP_STAT_SIZE))
                throw std::runtime_error(name + ": " + zip_strerror(archive.get()));
            if (status.size > kMaxGtfsFileBytes)
                throw std::runtime_error(name + ": " + std::to_string(status.size) + " bytes once inflated, more than " +
                                         SizeLimitText());
            // Real tables compress some ten times over; far more is a bomb.
            if ((status.valid & ZIP_STAT_COMP_SIZE) && status.size > (1u << 20) &&
                status.size / kMaxGtfsInflation > status.comp_size)
                throw std::runtime_error(name + ": " + std::to_string(status.size) + " bytes from " +
                                         std::to_string(status.comp_size) + ", more than " +
                                         std::to_string(kMaxGtfsInflation) + " times over");
            zip_file_t* f = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0);
            if (!f) throw std::runtime_error(name + ": " + zip_strerror(archive.get()));
            std::shared_ptr<zip_file_t> file(f, zip_fclose);
            // The declared size has passed the general limit by now, so holding the entry to it
            // keeps both.
            auto budget = std::make_shared<TByteBudget>(name, status.size, "inflates beyond the size the archive declares");
            // The reader holds the archive as well as the entry, so the archive stays open while
            // any of its tables can still be read.
            return std::make_unique<TGtfsChunkReader>([archive, file, budget, name](char* buffer, size_t size) {
                // Also where the archive's checksum of the file is compared.
                const zip_int64_t n = zip_fread(file.get(), buffer, size);
                if (n < 0) throw std::runtime_error(name + ": damaged in the archive (" +
                                                    zip_file_strerror(file.get()) + ")");
                return budget->Take(static_cast<size_t>(n));
            });
        };
    } else {
        throw std::runtime_error(path + ": no such GTFS folder or archive");
    }
    // Puts the feed's path before the message, which so far names only a table and perhaps a line.
    // Exceptions of other kinds, such as a failed allocation, pass through unchanged.
    try {
        return ReadGtfs(open);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("GTFS " + path + ": " + e.what());
    }
}

}  // namespace urbis::citybuild
