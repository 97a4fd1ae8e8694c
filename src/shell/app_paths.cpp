/*
 * Resolves the program's folders and its lock file, trying a second place when the first gives
 * nothing. CleanPrivateTemp gets its path from PrivateTempFolder, so cleaning also creates the
 * folder when it is missing.
 */
#include "shell/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "data/data_module.h"

namespace urbis::shell {

QString FindDataFolder(const QString& programFolder) {
    // Data beside the program wins over the standard locations, which are tried in Qt's order.
    if (!data::FindBaseFolder(programFolder).isEmpty()) return programFolder;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation))
        if (!data::FindBaseFolder(dir).isEmpty()) return dir;
    return {};
}

QString PrivateTempFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString dir = QDir(base).filePath(QStringLiteral("urbis-temp"));
    QDir().mkpath(dir);
    // Set on each call, because mkpath also accepts a folder that already exists with wider
    // permissions.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

void CleanPrivateTemp() {
    QDir dir(PrivateTempFolder());
    for (const QString& file : dir.entryList({QStringLiteral("*.chm")}, QDir::Files)) dir.remove(file);
}

QString InstanceLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("urbis.lock"));
}

}  // namespace urbis::shell
