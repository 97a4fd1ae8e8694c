// urbis-mvt2osm: OpenStreetMap vector tiles (OSM QA tiles, every tag kept)
// back into an OpenStreetMap file, so that the city builder reads OSM data only.
//
// Points become nodes with their own ids. Lines are clipped to their tile and
// the pieces of one way (the same "@id") are joined where their ends meet.
// Polygons are clipped to their tile and kept as pieces: one piece is a closed
// way; several pieces, or holes, make a multipolygon relation.
#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/command_line.h"
#include "common/progress.h"
#include "mvt_convert.h"


int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    urbis::InstallToolLanguage();
    urbis::TCommandLine commandLine(
        QStringLiteral("urbis-mvt2osm"), QStringLiteral("[--format F] [--progress | --no-progress] OUT.osm.pbf Z-X-Y.mvt..."),
        QCoreApplication::translate("Mvt2Osm", "Превращает векторные тайлы OpenStreetMap (со всеми тегами) обратно в файл OpenStreetMap;\n"
          "масштаб, столбец и строку тайла даёт имя его файла. OUT «-»: на стандартный вывод."));
    commandLine.Value({QStringLiteral("format")}, QStringLiteral("F"),
                      QCoreApplication::translate("Mvt2Osm", "формат стандартного вывода: osm.pbf (по умолчанию), osm, opl"));
    urbis::TProgress::AddOptions(commandLine);
    if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
    const QStringList args = commandLine.Positional();
    if (args.size() < 2) return commandLine.UsageMistake();
    const QString format = commandLine.Text(QStringLiteral("format"), QStringLiteral("osm.pbf"));
    if (!QStringList{"osm.pbf", "pbf", "osm", "osm.bz2", "opl"}.contains(format))
        return commandLine.Mistake(QCoreApplication::translate("Mvt2Osm", "неизвестный формат «%1»").arg(format));
    urbis::TProgress progress(QStringLiteral("urbis-mvt2osm"), urbis::TProgress::ModeOf(commandLine));
    try {
        urbis::mvt::TOsmConverter converter;
        for (int i = 1; i < args.size(); ++i) {
            const std::string path = args[i].toStdString();
            const auto name = urbis::mvt::ParseTileName(std::filesystem::path(path).filename().string());
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error(path + ": " + QCoreApplication::translate("Mvt2Osm", "не удаётся прочитать").toStdString());
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            try {
                converter.Add(urbis::mvt::ReadTile(bytes, name.Zoom, name.X, name.Y));
            } catch (const std::exception& e) {
                throw std::runtime_error(path + ": " + e.what());
            }
            progress.Step(QCoreApplication::translate("Mvt2Osm", "тайл %1 из %2").arg(i).arg(args.size() - 1), static_cast<double>(i) / args.size());
        }
        progress.Step(QCoreApplication::translate("Mvt2Osm", "запись"), 1.0);
        progress.Finish();
        const std::string out = args[0].toStdString();
        const auto r = urbis::IsStandardStream(args[0]) ? converter.WriteStandardOutput(format.toStdString())
                                                         : converter.Write(out);
        urbis::PrintError(QCoreApplication::translate("Mvt2Osm", "urbis-mvt2osm: узлов %1, линий %2, отношений %3; тегов с управляющими символами "
                            "пропущено: %4")
                              .arg(r.Nodes)
                              .arg(r.Ways)
                              .arg(r.Relations)
                              .arg(r.DroppedTags) +
                          QLatin1Char('\n'));
    } catch (const std::exception& e) {
        progress.Finish();
        urbis::PrintError(QStringLiteral("urbis-mvt2osm: %1\n").arg(QString::fromStdString(e.what())));
        return 1;
    }
    return 0;
}
