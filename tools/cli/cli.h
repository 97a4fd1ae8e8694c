// Shared pieces of the urbis-cli subcommands.
#pragma once

#include <string>
#include <vector>

namespace urbis::cli {

using Args = std::vector<std::string>;

// Each returns the process exit status.
int MapInfo(const Args& args);
int MapSample(const Args& args);
int MapFindAt(const Args& args);
int MapFindAddress(const Args& args);

}  // namespace urbis::cli
