// rubricator: the category tree of a data folder as the rubricator panel
// shows it, narrowed by a filter text when one is given.
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

#include "cli.h"
#include "data/data_module.h"
#include "directory/category_tree.h"
#include "json_writer.h"

namespace urbis::cli {

namespace {

// Calls itself for the children right after their key, so the nesting of the JSON follows the
// tree. A node without children gets an empty array, which also ends the recursion.
void WriteNodes(JsonWriter& j, const std::vector<directory::TCategoryNode>& nodes) {
    j.BeginArray();
    for (const auto& node : nodes) {
        j.BeginObject();
        j.Key("id").Int(node.Data.ID);
        j.Key("text").String(node.Text.toStdString());
        j.Key("children");
        WriteNodes(j, node.Children);
        j.EndObject();
    }
    j.EndArray();
}

}  // namespace

int Rubricator(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("filter")}, QStringLiteral("TEXT"),
                      QCoreApplication::translate("Cli", "только рубрики с этим текстом"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    const std::string folder = PositionalArg(commandLine, 0), filter = commandLine.Utf8(QStringLiteral("filter"));
    // Presence is asked apart from the text: --filter with an empty value still goes through
    // FilterTree, while leaving the option out skips it.
    const bool filtered = commandLine.Has(QStringLiteral("filter"));

    data::TDM dm;
    if (!OpenDataFolder(dm, folder)) return 1;

    directory::TCategoryTree tree;
    if (!tree.BuildTree(dm)) return Fail(QCoreApplication::translate("Cli", "не удаётся прочитать рубрики (таблицу Kateg)").toStdString());
    // Filtering works on the tree already in memory, so it has to follow BuildTree and precede the
    // writing of Nodes().
    if (filtered) tree.FilterTree(QString::fromStdString(filter));

    JsonWriter j;
    j.BeginObject().Key("nodes");
    WriteNodes(j, tree.Nodes());
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
