// Windows-1251 text: map streams and icon libraries keep their strings as
// these bytes; everything outside the map core speaks UTF-8. This module is
// the one place where the two meet.
#pragma once

#include <string>
#include <string_view>

namespace urbis::cp1251 {

std::string ToUtf8(std::string_view cp1251);
// Characters with no place in the code page become '?'; malformed UTF-8
// sequences become '?' as well.
std::string FromUtf8(std::string_view utf8);

// Upper-casing as the original platform's ANSI upper-casing does it for this
// code page: Latin a-z, Cyrillic а-я, ё, and the Ukrainian/Belarusian letters.
char Upper(char c);
std::string Upper(std::string_view text);
// Blanks and control characters (<= ' ') trimmed from both ends.
std::string_view Trim(std::string_view text);

}  // namespace urbis::cp1251
