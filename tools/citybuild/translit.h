// Names for a map whose texts are in code page 1251: letters the code page
// lacks become their nearest ones, the same way for the map and the database,
// so that addresses keep matching.
#pragma once

#include <string>
#include <string_view>

namespace urbis::citybuild {

// UTF-8 in, UTF-8 out; every character of the result has a place in code page 1251.
std::string Transliterate(std::string_view utf8);

}  // namespace urbis::citybuild
