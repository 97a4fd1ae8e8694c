/*
 * Turns an opening_hours text into a flag for each weekday plus one span of hours and at most one
 * break, shared by the working days. Rules are split at semicolons and applied from left to right,
 * so a later rule can switch days on or off, while the hours come from the first rule with times.
 * A rule that yields neither times nor a closing word makes the whole text unknown.
 */
#include "opening_hours.h"

#include <regex>
#include <sstream>

namespace urbis::citybuild {

namespace {

int DayIndex(const std::string& d) {
    static const char* const kDays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (int i = 0; i < 7; ++i)
        if (d == kDays[i]) return i;
    return -1;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

TOpeningHours ParseOpeningHours(const std::string& text) {
    TOpeningHours h;
    if (Trim(text) == "24/7") {
        h.Known = true;
        for (bool& d : h.Days) d = true;
        h.Start = 0;
        h.End = 24 * 60 - 1;
        return h;
    }
    // The second group takes whatever follows the days, so unfamiliar words land there: "PH off"
    // matches with no days, yields no time range and is refused below.
    static const std::regex kRule(R"(^((?:(?:Mo|Tu|We|Th|Fr|Sa|Su)(?:-(?:Mo|Tu|We|Th|Fr|Sa|Su))?,?)+)?\s*(.*)$)");
    static const std::regex kRange(R"((\d{1,2}):(\d{2})-(\d{1,2}):(\d{2}))");
    std::stringstream rules(text);
    std::string rule;
    bool any = false;
    while (std::getline(rules, rule, ';')) {
        rule = Trim(rule);
        if (rule.empty()) continue;
        std::smatch m;
        if (!std::regex_match(rule, m, kRule)) return {};
        bool days[7] = {false, false, false, false, false, false, false};
        if (m[1].matched) {
            std::stringstream parts(m[1].str());
            std::string part;
            while (std::getline(parts, part, ',')) {
                if (part.empty()) continue;
                const int a = DayIndex(part.substr(0, 2));
                const int b = part.size() >= 5 ? DayIndex(part.substr(3, 2)) : a;
                if (a < 0 || b < 0) return {};
                // Wraps past Sunday: "Sa-Mo" marks 5, 6, 0 and stops.
                for (int d = a;; d = (d + 1) % 7) {
                    days[d] = true;
                    if (d == b) break;
                }
            }
        } else {
            for (bool& d : days) d = true;
        }
        const std::string times = Trim(m[2].str());
        if (times == "off" || times == "closed") {
            for (int d = 0; d < 7; ++d)
                if (days[d]) h.Days[d] = false;
            any = true;
            continue;
        }
        std::vector<std::pair<int, int>> ranges;
        for (auto it = std::sregex_iterator(times.begin(), times.end(), kRange); it != std::sregex_iterator(); ++it) {
            const auto& r = *it;
            const int a = std::stoi(r[1]) * 60 + std::stoi(r[2]), b = std::stoi(r[3]) * 60 + std::stoi(r[4]);
            if (a >= 24 * 60 || b > 24 * 60 || std::stoi(r[2]) > 59 || std::stoi(r[4]) > 59) return {};
            // 24:00 is kept as 1439, the same End as for "24/7".
            ranges.emplace_back(a, b == 24 * 60 ? b - 1 : b);
        }
        if (ranges.empty()) return {};
        for (int d = 0; d < 7; ++d)
            if (days[d]) h.Days[d] = true;
        if (h.Start < 0) {  // the first rule with times gives the day's hours
            h.Start = ranges.front().first;
            h.End = ranges.back().second;
            // For "09:00-13:00,14:00-18:00" Start is 540, End 1080 and the break 780 to 840.
            if (ranges.size() >= 2) h.BreakStart = ranges[0].second, h.BreakEnd = ranges[1].first;
        }
        any = true;
    }
    // "Su off" alone sets no hours, so it stays unknown.
    h.Known = any && h.Start >= 0;
    if (!h.Known) return {};
    return h;
}

}  // namespace urbis::citybuild
