// The common forms of OpenStreetMap's opening_hours in the directory's terms:
// working days, the working time and a break.
#pragma once

#include <string>

namespace urbis::citybuild {

struct TOpeningHours {
    bool Known = false;
    bool Days[7] = {false, false, false, false, false, false, false};  // Monday first
    int Start = -1, End = -1;               // minutes after midnight; -1 unknown
    int BreakStart = -1, BreakEnd = -1;
};

// "Mo-Fr 09:00-18:00; Sa 10:00-15:00", "Mo-Fr 09:00-13:00,14:00-18:00",
// "24/7", "08:00-20:00", "Su off". Anything else is not known.
TOpeningHours ParseOpeningHours(const std::string& text);

}  // namespace urbis::citybuild
