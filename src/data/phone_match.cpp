/*
 * Reduces written phone numbers to plain ASCII digits, so that stored and typed ones can be
 * compared as text. On the stored side PhoneNumbers() cuts a field into numbers and
 * PhoneDigitList() joins them between bars. On the typed side TypedPhoneDigits() strips the trunk
 * prefix and the country code, which CommonCountryCode() can find from a set of fields.
 * PhoneListHolds() then looks for the typed digits in the barred list.
 */
#include "data/phone_match.h"

#include <algorithm>
#include <QList>

#include <map>

namespace urbis::data {

std::vector<QString> PhoneNumbers(QStringView field) {
    std::vector<QString> numbers;
    QString digits;
    auto end = [&] {
        // An empty run is skipped, so separators in a row, or at either end of the field, add no
        // empty number.
        if (!digits.isEmpty()) numbers.push_back(digits);
        digits.clear();
    };
    for (QChar c : field) {
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
        // What a number is written with; anything else ends it.
        else if (c == u' ' || c == u'-' || c == u'(' || c == u')' || c == u'.' || c == u'+' || c == u'\u00A0') {
            // A plus starts a new number even after a mere blank: "391000 +77172391010" gives two.
            if (c == u'+') end();
        } else
            end();
    }
    end();
    return numbers;
}

QString CountryCodeOf(QStringView digits) {
    if (digits.isEmpty()) return {};
    if (digits[0] == u'1' || digits[0] == u'7') return digits.left(1).toString();
    static const QStringView twoDigitCodes =
        u"20 27 30 31 32 33 34 36 39 40 41 43 44 45 46 47 48 49 51 52 53 54 55 56 57 58 60 61 62 63 64 65 66 81 82 84 86 "
        u"90 91 92 93 94 95 98";
    if (digits.size() >= 2 && twoDigitCodes.contains(digits.left(2))) return digits.left(2).toString();
    return digits.left(3).toString();
}

QString CommonCountryCode(const std::vector<QString>& fields) {
    std::map<QString, int> counts;
    for (const QString& field : fields) {
        // Each number written with a plus: the digits after it.
        for (qsizetype at = field.indexOf(u'+'); at >= 0; at = field.indexOf(u'+', at + 1)) {
            const std::vector<QString> numbers = PhoneNumbers(QStringView(field).mid(at + 1));
            if (!numbers.empty()) ++counts[CountryCodeOf(numbers.front())];
        }
    }
    QString best;
    int most = 0;
    // The map runs in the order of the codes as text and only a greater count replaces the best,
    // so of 1 and 7 with equal counts 1 wins.
    for (const auto& [code, count] : counts)
        if (count > most) best = code, most = count;
    return best;
}

QString TypedPhoneDigits(QStringView typed, QStringView countryCode) {
    const QStringView text = typed.trimmed();
    QString digits;
    for (QChar c : text)
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    if (countryCode.isEmpty() || digits.size() < kPartialPhoneDigits) return digits;
    const QString international = QStringLiteral("00") + countryCode.toString();
    // With code 7, "+7 775 689 4885" leaves 7756894885.
    if (text.startsWith(u'+') && digits.startsWith(countryCode)) return digits.mid(countryCode.size());
    if (digits.startsWith(international)) return digits.mid(international.size());
    // A whole number with its trunk prefix, or with the code and no plus:
    // "8 775 689 4885", "7 775 689 4885" where the code is 7.
    if (countryCode == u"7") {
        if (digits.size() == 11 && (digits[0] == u'8' || digits[0] == u'7')) return digits.mid(1);
    } else if (digits.size() >= 9 && digits[0] == u'0') {
        return digits.mid(1);
    }
    return digits;
}

QString PhoneDigitList(const std::vector<QString>& numbers) {
    QString list;
    for (const QString& n : numbers) list += QLatin1Char('|') + n;
    if (!list.isEmpty()) list += QLatin1Char('|');
    return list;
}

bool PhoneListHolds(QStringView digitList, QStringView wanted) {
    if (wanted.isEmpty()) return false;
    // The bars keep a match inside one number: "|391000|391010|" does not hold "000391".
    if (digitList.contains(wanted)) return true;
    // A local number stored without its area code, typed with it.
    for (QStringView number : digitList.split(u'|', Qt::SkipEmptyParts))
        if (number.size() >= kPartialPhoneDigits && wanted.endsWith(number)) return true;
    return false;
}

}  // namespace urbis::data
