// The map's display and interaction settings that the core itself reads.
#pragma once

#include <string>

namespace urbis {

struct tMpxMapOptions {
    bool mpLocked = false;
    bool mpAllMapAfterLoad = false;
    bool LockScrollOutMap = false;
    bool UseGDIPlus = false;
    bool mpNumberDom = false;
    std::string FontSystem = "Arial Cyr";
    std::string FontSystem1 = "Arial Cyr";
};

}  // namespace urbis
