// Phones matched by their digits: however a number is written (blanks,
// dashes, brackets, the country's code or the trunk prefix), and a part of
// five digits or more matches the numbers that hold it.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace urbis::data {

// The numbers of a phone field, each as its digits alone. Numbers part at
// commas, semicolons, slashes and words ("+7 7172 39 10 00, 39 10 10 факс").
std::vector<QString> PhoneNumbers(QStringView field);
// The country calling code a number written with "+" starts with (codes
// are prefix-free: 1 and 7 have one digit, a known set two, the rest three).
QString CountryCodeOf(QStringView digits);
// The country code most of the numbers written with "+" in the fields
// start with; empty when none is.
QString CommonCountryCode(const std::vector<QString>& fields);

// What a typed phone looks for: its digits without the country code
// ("+7", "007") and without the trunk prefix ("8" where the code is 7,
// else "0"), as the national number that every notation of it holds.
QString TypedPhoneDigits(QStringView typed, QStringView countryCode);
// Whether one of the numbers ("|digits|digits|", as PhoneDigitList makes it)
// holds the wanted digits anywhere (never across two numbers), or a local
// number of five digits or more is the end of the wanted one (typed with
// the area code).
bool PhoneListHolds(QStringView digitList, QStringView wanted);
QString PhoneDigitList(const std::vector<QString>& numbers);
// Shorter typed numbers are taken as they are, without a prefix stripped,
// and shorter stored ones are not taken for local numbers.
constexpr int kPartialPhoneDigits = 5;

}  // namespace urbis::data
