// Whether a firm is open at a given moment of the city's time, and when it
// opens next, from an address's working hours: the start and end of the
// working day (an end before the start runs past midnight), a break, and the
// seven day flags, Monday first.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>

namespace urbis::directory {

struct TWorkHours {
    int Start = -1, End = -1;            // minutes after midnight; -1: not known
    int BreakStart = -1, BreakEnd = -1;  // -1: no break
    std::array<int8_t, 7> Days{-1, -1, -1, -1, -1, -1, -1};  // Monday first: 1 works, 0 day off, -1 not said
};

// Reads the stored values (times as QTime or "hh:mm[:ss]" text, days as bools or null).
TWorkHours ReadWorkHours(const QVariant& start, const QVariant& end, const QVariant& breakStart, const QVariant& breakEnd,
                         const std::array<QVariant, 7>& days);

enum class TOpenKind { Unknown, RoundTheClock, Open, Closed };

struct TOpenState {
    TOpenKind Kind = TOpenKind::Unknown;
    int OpensInDays = 0;  // Closed: 0 today, 1 tomorrow, ...; -1 never (every day off)
    int OpensAt = -1;     // Closed: the minute of that day it opens
};

// `dayOfWeek` 1 (Monday) to 7, `minute` 0..1439.
TOpenState OpenStateAt(const TWorkHours& hours, int dayOfWeek, int minute);
TOpenState OpenStateAt(const TWorkHours& hours, const QDateTime& cityTime);

// Of several addresses, the one a person cares about: open if any is,
// else round the clock, else the soonest to open, else not known.
TOpenState Soonest(const TOpenState& a, const TOpenState& b);

// «Открыто», «Закрыто, откроется в 09:00», «… завтра в 09:00», «… в среду в 09:00»,
// «Круглосуточно», «Часы работы неизвестны»; `dayOfWeek` is today's.
QString OpenStateText(const TOpenState& state, int dayOfWeek);

// The city's present time: the zone of the setting "city/timezone" (an IANA
// name), else this computer's.
QDateTime CityNow();
// The clock the directory's texts ask; tests set a fixed one.
extern std::function<QDateTime()> CityClock;

}  // namespace urbis::directory
