// Where the program finds its city and keeps its own files.
#pragma once

#include <QString>

namespace urbis::shell {

// The data folder (the one holding "BASE" and the icon libraries): beside the
// program, else in the standard data locations of "urbis"; empty when none has one.
QString FindDataFolder(const QString& programFolder);

// The program's own temporary folder (owner-only), for help and article files.
QString PrivateTempFolder();
// Deletes the "*.chm" files of that folder and nothing else.
void CleanPrivateTemp();

// The single-instance lock file, in the user's runtime directory.
QString InstanceLockPath();

}  // namespace urbis::shell
