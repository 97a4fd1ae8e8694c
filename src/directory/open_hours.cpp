/*
 * Turns stored working hours into an open or closed state and a Russian sentence about it. Stored
 * values first become minutes after midnight, with -1 for what is missing; the state is then
 * worked out from today's working day and yesterday's, which may run past midnight. Each working
 * day is measured on its own clock, so a moment after midnight is also tested as minute + 1440
 * against the day before. The results can be compared across several addresses before one is put
 * into words.
 */
#include "directory/open_hours.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTime>
#include <QTimeZone>

namespace urbis::directory {

namespace {

constexpr int kDay = 24 * 60;

// Seconds are dropped. Null values and text that fits none of the formats give -1, which the rest
// of the code takes as not known.
int Minutes(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return -1;
    QTime t;
    if (v.typeId() == QMetaType::QTime) t = v.toTime();
    else if (v.typeId() == QMetaType::QDateTime) t = v.toDateTime().time();
    else {
        const QString text = v.toString().trimmed();
        for (const char* format : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm", "h:mm"}) {
            t = QTime::fromString(text, QString::fromLatin1(format));
            if (t.isValid()) break;
        }
    }
    return t.isValid() ? t.hour() * 60 + t.minute() : -1;
}

// The working day of `day` (0..6, Monday first) as [from, to) in minutes
// after that day's midnight; to may pass the next midnight.
struct TSpan {
    int From, To;
};

// Once at least one flag is set to 0 or 1, a day left at -1 counts as a day off.
bool Works(const TWorkHours& h, int day) {
    bool anySaid = false;
    for (int8_t d : h.Days) anySaid = anySaid || d >= 0;
    // Hours without any day flag: every day.
    return !anySaid || h.Days[static_cast<size_t>(day)] == 1;
}

// Equal start and end mean a full 24 hours. 22:00 to 06:00 gives [1320, 1800).
TSpan DaySpan(const TWorkHours& h) {
    if (h.End == h.Start) return {h.Start, h.Start + kDay};
    return {h.Start, h.End > h.Start ? h.End : h.End + kDay};
}

// The break as minutes of the working day's own clock (shifted past midnight when it lies there).
bool InBreak(const TWorkHours& h, const TSpan& span, int t) {
    if (h.BreakStart < 0 || h.BreakEnd < 0 || h.BreakStart == h.BreakEnd) return false;
    int from = h.BreakStart, to = h.BreakEnd;
    // For a 20:00 to 04:00 day, a break at 01:00-01:30 becomes 1500-1530, while 23:30-00:15 keeps
    // its start and only its end moves, giving 1410-1455.
    if (from < span.From) from += kDay, to += kDay;
    if (to < from) to += kDay;
    return t >= from && t < to;
}

// Must shift exactly as InBreak does, and does not check for a missing break, so call it only
// after InBreak has returned true.
int BreakEndOnDayClock(const TWorkHours& h, const TSpan& span) {
    int from = h.BreakStart, to = h.BreakEnd;
    if (from < span.From) from += kDay, to += kDay;
    if (to < from) to += kDay;
    return to;
}

// Here t counts from the midnight that began `day`, so it may exceed 1439.
bool OpenOn(const TWorkHours& h, int day, int t) {
    if (!Works(h, day)) return false;
    const TSpan span = DaySpan(h);
    return t >= span.From && t < span.To && !InBreak(h, span, t);
}

// "Closed, opens on <day> at <time>": the day as the sentence needs it.
const char* const kOnDay[] = {
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в понедельник"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "во вторник"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в среду"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в четверг"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в пятницу"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в субботу"),
    QT_TRANSLATE_NOOP("urbis::directory::OpenHours", "в воскресенье")};

}  // namespace

TWorkHours ReadWorkHours(const QVariant& start, const QVariant& end, const QVariant& breakStart, const QVariant& breakEnd,
                         const std::array<QVariant, 7>& days) {
    TWorkHours h;
    h.Start = Minutes(start);
    h.End = Minutes(end);
    h.BreakStart = Minutes(breakStart);
    h.BreakEnd = Minutes(breakEnd);
    // Null stays apart from false, because Works reads a week of nulls as working every day.
    for (size_t d = 0; d < 7; ++d)
        h.Days[d] = days[d].isNull() || !days[d].isValid() ? int8_t{-1} : int8_t{days[d].toBool() ? int8_t{1} : int8_t{0}};
    return h;
}

TOpenState OpenStateAt(const TWorkHours& h, int dayOfWeek, int minute) {
    if (h.Start < 0 || h.End < 0 || dayOfWeek < 1 || dayOfWeek > 7) return {};
    const int today = dayOfWeek - 1;
    bool everyDay = true;
    for (int d = 0; d < 7; ++d) everyDay = everyDay && Works(h, d);
    // An end of 23:59 after a 00:00 start also counts as the whole day.
    const bool wholeDay = h.End == h.Start || (h.Start == 0 && h.End >= kDay - 1);
    const bool noBreak = h.BreakStart < 0 || h.BreakEnd < 0 || h.BreakStart == h.BreakEnd;
    if (wholeDay && everyDay && noBreak) return {TOpenKind::RoundTheClock};

    const int yesterday = (today + 6) % 7;
    // With hours 22:00 to 06:00, 02:00 is minute 1560 of yesterday's [1320, 1800), so it is open
    // if yesterday was a working day.
    if (OpenOn(h, today, minute) || OpenOn(h, yesterday, minute + kDay)) return {TOpenKind::Open};

    TOpenState closed{TOpenKind::Closed, -1, -1};
    // In a break today (or in yesterday's working day past midnight): it opens when the break ends.
    for (const auto& [day, t] : {std::pair{today, minute}, std::pair{yesterday, minute + kDay}}) {
        if (!Works(h, day)) continue;
        const TSpan span = DaySpan(h);
        if (t >= span.From && t < span.To && InBreak(h, span, t)) {
            // Yesterday's clock is brought back to today's. For a break at 23:30-00:15, 23:45
            // gives 1455, so tomorrow at minute 15; 00:05 gives 1455 - 1440, so today at 15.
            const int end = BreakEndOnDayClock(h, span) - (day == today ? 0 : kDay);
            return {TOpenKind::Closed, end / kDay, end % kDay};
        }
    }
    // Goes up to 7 so that a firm working one day a week finds the same weekday next week. If no
    // day works, both fields stay -1.
    for (int k = 0; k <= 7; ++k) {
        const int day = (today + k) % 7;
        if (!Works(h, day)) continue;
        // Open hours and breaks have returned by now, so a start already reached means today's
        // working day is over.
        if (k == 0 && h.Start <= minute) continue;
        closed.OpensInDays = k;
        closed.OpensAt = h.Start;
        break;
    }
    return closed;
}

TOpenState OpenStateAt(const TWorkHours& hours, const QDateTime& cityTime) {
    const QTime t = cityTime.time();
    return OpenStateAt(hours, cityTime.date().dayOfWeek(), t.hour() * 60 + t.minute());
}

TOpenState Soonest(const TOpenState& a, const TOpenState& b) {
    // Lower rank wins; a firm that never opens still ranks ahead of unknown hours.
    auto rank = [](const TOpenState& s) {
        switch (s.Kind) {
            case TOpenKind::Open: return 0;
            case TOpenKind::RoundTheClock: return 1;
            case TOpenKind::Closed: return s.OpensInDays < 0 ? 3 : 2;
            case TOpenKind::Unknown: return 4;
        }
        return 4;
    };
    // Equal ranks fall through: closed addresses compare by day, then by minute, and a full tie
    // keeps `a`.
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? a : b;
    if (a.Kind == TOpenKind::Closed && a.OpensInDays >= 0)
        return std::pair(a.OpensInDays, a.OpensAt) <= std::pair(b.OpensInDays, b.OpensAt) ? a : b;
    return a;
}

QString OpenStateText(const TOpenState& s, int dayOfWeek) {
    switch (s.Kind) {
        case TOpenKind::Unknown: return QCoreApplication::translate("urbis::directory::OpenHours", "Часы работы неизвестны");
        case TOpenKind::RoundTheClock: return QCoreApplication::translate("urbis::directory::OpenHours", "Круглосуточно");
        case TOpenKind::Open: return QCoreApplication::translate("urbis::directory::OpenHours", "Открыто");
        case TOpenKind::Closed: break;
    }
    if (s.OpensInDays < 0 || s.OpensAt < 0) return QCoreApplication::translate("urbis::directory::OpenHours", "Закрыто");
    const QString at = QTime(s.OpensAt / 60, s.OpensAt % 60).toString(QStringLiteral("hh:mm"));
    if (s.OpensInDays == 0) return QCoreApplication::translate("urbis::directory::OpenHours", "Закрыто, откроется в %1").arg(at);
    if (s.OpensInDays == 1) return QCoreApplication::translate("urbis::directory::OpenHours", "Закрыто, откроется завтра в %1").arg(at);
    // Friday (5) plus 3 days gives (4 + 3) % 7 = 0, Monday; 7 days ahead names today's weekday.
    const int day = (dayOfWeek - 1 + s.OpensInDays) % 7;
    return QCoreApplication::translate("urbis::directory::OpenHours", "Закрыто, откроется %1 в %2").arg(QCoreApplication::translate("urbis::directory::OpenHours", kOnDay[day]), at);
}

std::function<QDateTime()> CityClock = CityNow;

QDateTime CityNow() {
    const QString zone = QSettings(QStringLiteral("urbis"), QStringLiteral("urbis")).value(QStringLiteral("city/timezone")).toString();
    const QTimeZone tz(zone.toUtf8());
    const QDateTime now = QDateTime::currentDateTime();
    // An unset or unrecognised zone falls back to local time. The setting is read on each call, so
    // a change applies from the next one.
    return !zone.isEmpty() && tz.isValid() ? now.toTimeZone(tz) : now;
}

}  // namespace urbis::directory
