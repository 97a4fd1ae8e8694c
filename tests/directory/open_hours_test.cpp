// Open now: working days, breaks, midnight crossings, days off and the
// text a person reads, and the card's line at a fixed moment.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "directory/open_hours.h"

namespace urbis::directory {
namespace {

// Times are minutes since midnight, so M(18, 30) is 18 * 60 + 30 = 1110.
constexpr int M(int h, int m = 0) { return h * 60 + m; }

// Left to the defaults, all seven days are worked and there is no break, -1 standing for a time
// that is not set. An end smaller than the start, as in M(20) to M(2), is a shift that runs past
// midnight.
TWorkHours Hours(int start, int end, std::array<int8_t, 7> days = {1, 1, 1, 1, 1, 1, 1}, int breakStart = -1, int breakEnd = -1) {
    TWorkHours h;
    h.Start = start;
    h.End = end;
    h.Days = days;
    h.BreakStart = breakStart;
    h.BreakEnd = breakEnd;
    return h;
}

// Index 0 is Monday. A flag of 1 is a working day, 0 a day off, and -1, used in the cases below, a
// day nobody filled in.
constexpr std::array<int8_t, 7> kWeekdays{1, 1, 1, 1, 1, 0, 0};

struct Case {
    const char* what;
    TWorkHours hours;
    int day, minute;  // 1 = Monday
    const char* text;
};

// After midnight the shift belongs to the day it began. Saturday 01:00 with kWeekdays and
// 20:00-02:00 is open, because Friday's shift still runs although Saturday's own flag is 0.
// Likewise Tuesday 00:45 falls in the 00:30-01:00 break of the shift begun on Monday at 20:00, so
// the text names 01:00 with no day.
TEST(OpenHours, StateAndTextAtAMoment) {
    const Case cases[] = {
        {"within the day", Hours(M(9), M(18)), 3, M(12), "Открыто"},
        {"the opening minute is open", Hours(M(9), M(18)), 3, M(9), "Открыто"},
        {"the closing minute is closed; tomorrow", Hours(M(9), M(18)), 3, M(18), "Закрыто, откроется завтра в 09:00"},
        {"before opening", Hours(M(9), M(18)), 3, M(7, 30), "Закрыто, откроется в 09:00"},
        {"in the break", Hours(M(9), M(18), kWeekdays, M(13), M(14)), 2, M(13, 15), "Закрыто, откроется в 14:00"},
        {"after the break", Hours(M(9), M(18), kWeekdays, M(13), M(14)), 2, M(14), "Открыто"},
        {"friday evening, closed for the weekend", Hours(M(9), M(18), kWeekdays), 5, M(19), "Закрыто, откроется в понедельник в 09:00"},
        {"saturday, a day off", Hours(M(9), M(18), kWeekdays), 6, M(12), "Закрыто, откроется в понедельник в 09:00"},
        {"tuesday from sunday, monday off", Hours(M(9), M(18), {0, 1, 1, 1, 1, 1, 0}), 7, M(12), "Закрыто, откроется во вторник в 09:00"},
        {"a night bar before midnight", Hours(M(20), M(2)), 4, M(23), "Открыто"},
        {"a night bar after midnight", Hours(M(20), M(2)), 5, M(1, 30), "Открыто"},
        {"a night bar at dawn", Hours(M(20), M(2)), 5, M(3), "Закрыто, откроется в 20:00"},
        {"friday night runs into a saturday off", Hours(M(20), M(2), kWeekdays), 6, M(1), "Открыто"},
        {"saturday night of a weekday bar", Hours(M(20), M(2), kWeekdays), 6, M(21), "Закрыто, откроется в понедельник в 20:00"},
        {"a break past midnight", Hours(M(20), M(4), {1, 1, 1, 1, 1, 1, 1}, M(0, 30), M(1)), 2, M(0, 45), "Закрыто, откроется в 01:00"},
        {"round the clock", Hours(0, 0), 1, M(3), "Круглосуточно"},
        {"00:00-23:59 is round the clock", Hours(0, M(23, 59)), 1, M(23, 59), "Круглосуточно"},
        {"whole days but weekends off", Hours(0, 0, kWeekdays), 6, M(10), "Закрыто, откроется в понедельник в 00:00"},
        {"whole days, a weekday", Hours(0, 0, kWeekdays), 3, M(10), "Открыто"},
        {"hours not known", Hours(-1, -1), 3, M(12), "Часы работы неизвестны"},
        {"every day off", Hours(M(9), M(18), {0, 0, 0, 0, 0, 0, 0}), 3, M(12), "Закрыто"},
        {"no day flags: every day", Hours(M(9), M(18), {-1, -1, -1, -1, -1, -1, -1}), 7, M(10), "Открыто"},
        {"wednesday to sunday from thursday", Hours(M(10), M(19), {0, 0, 1, 0, 0, 0, 1}), 4, M(12), "Закрыто, откроется в воскресенье в 10:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The day goes in twice: once to find the state, and again because the state only counts
        // days ahead. From Friday (5), three days ahead reads as Monday, while one day ahead reads
        // as "завтра".
        EXPECT_EQ(OpenStateText(OpenStateAt(c.hours, c.day, c.minute), c.day).toStdString(), std::string(c.text));
    }
}

// A time may come as text or as a QTime. A null value gives -1, for a time as for a day flag,
// which keeps "not filled in" apart from a stored false or 0.
TEST(OpenHours, StoredValuesAndTheSoonestOfSeveralAddresses) {
    const std::array<QVariant, 7> days{true, true, QVariant(), false, QVariant(), 1, 0};
    const TWorkHours h = ReadWorkHours(QStringLiteral("09:00:00"), QTime(18, 30), QStringLiteral("13:00"), QVariant(), days);
    EXPECT_EQ(h.Start, M(9));
    EXPECT_EQ(h.End, M(18, 30));
    EXPECT_EQ(h.BreakStart, M(13));
    EXPECT_EQ(h.BreakEnd, -1);
    EXPECT_EQ(h.Days, (std::array<int8_t, 7>{1, 1, -1, 0, -1, 1, 0}));
    // Text that does not parse ends up the same as a missing time.
    EXPECT_EQ(ReadWorkHours(QStringLiteral("not a time"), QVariant(), {}, {}, {}).Start, -1);

    // The fields are the kind, the days until opening and the minute of opening. Days count before
    // minutes: today at 15:00 (900) beats tomorrow at 08:00 (480), though 480 is the smaller
    // number. An unknown state gives way to a known opening.
    const TOpenState open{TOpenKind::Open}, later{TOpenKind::Closed, 0, M(15)}, sooner{TOpenKind::Closed, 0, M(11)},
        tomorrow{TOpenKind::Closed, 1, M(8)}, unknown{};
    EXPECT_EQ(Soonest(later, open).Kind, TOpenKind::Open);
    EXPECT_EQ(Soonest(tomorrow, later).OpensAt, M(15));
    EXPECT_EQ(Soonest(later, sooner).OpensAt, M(11));
    EXPECT_EQ(Soonest(unknown, tomorrow).OpensInDays, 1);
}

}  // namespace
}  // namespace urbis::directory
