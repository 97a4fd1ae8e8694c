// Pictures the builder draws: the two icon libraries and the banners that
// offer their place to advertisers.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace urbis::citybuild {

// "Default.lib" (library "Default": one picture per Maki icon, for notes) and
// "Znaki.lib" (library "ZNAK": the firm markers "1" and "0", stop and
// transport signs) in `outDir`. Without the Maki folder the libraries hold
// plain round marks.
void WriteIconLibraries(const QString& outDir, const std::string& makiDir);

// A JPEG banner of the given size saying "Здесь может быть ваша реклама".
QByteArray FreeBanner(int width, int height);

}  // namespace urbis::citybuild
