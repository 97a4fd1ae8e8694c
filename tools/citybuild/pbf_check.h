// libosmium's PBF decoder takes a block's coordinates, granularity and
// offsets, and every delta-coded number, as they come: a hostile file makes
// its arithmetic overflow (undefined behaviour). This pass reads each data
// block first and refuses the file when any of that arithmetic would.
#pragma once

#include <string>

namespace urbis::citybuild {

// Throws std::runtime_error saying which number of which block is out of
// range. A file that is not PBF, or whose blocks are damaged otherwise, is
// left to libosmium to refuse.
void CheckPbfNumbers(const std::string& path);

}  // namespace urbis::citybuild
