// map-edit: a script of editing commands applied to a map, through the same
// command objects the map control's popup menus run.
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli.h"
#include "json_writer.h"
#include "map/interact/edit_commands.h"
#include "map/model/cp1251.h"
#include "map/model/map_stream.h"

namespace urbis::cli {

// Defined in map_commands.cpp. The parameters must stay the same in both places; otherwise this
// would declare a different overload and the program would not link.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

namespace {

// Words of a script line; "double quotes" keep blanks inside one word. False
// when a quote is left open.
bool SplitLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    // inWord is kept apart from the text of the word so that a pair of quotes with nothing between
    // them counts as an empty word: a "" b gives three words, the second one empty.
    bool quoted = false, inWord = false;
    for (char c : line) {
        // A quote switches the mode anywhere in a word and is itself dropped, so ab"c d"e becomes
        // the single word abc de. There is no escape, hence a word cannot contain a quote.
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            // Several blanks in a row add nothing, since inWord is already false after the first.
            // The carriage return counts as a blank because the script is read in binary mode and
            // may have Windows line ends.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return false;
    // The last word usually has no blank after it and would be lost without this.
    if (inWord) words.push_back(word);
    return true;
}

// Script words and the command each one runs; their arguments pass on as they are.
const std::map<std::string, std::string, std::less<>>& Verbs() {
    // Selecting, locking and drawing are missing here because MapEdit handles those words itself
    // before it looks in this table. An entry with one of their names would never be reached.
    static const std::map<std::string, std::string, std::less<>> verbs = {
        {"move", "MoveObject"},        {"rotate", "RotateObject"},   {"clone", "CloneObject"},
        {"delete", "DeleteObject"},    {"to-front", "ToFront"},      {"to-back", "ToBack"},
        {"group", "Group"},            {"ungroup", "UnGroup"},       {"node-move", "MovePixel"},
        {"node-add", "InsertPixel"},   {"node-delete", "DeletePixel"}, {"node-align", "AlignPixel"},
        {"centre", "SetCentre"},       {"reinit-centre", "ReinitCentre"}, {"address", "SetAddress"},
        {"set", "SetProperty"},        {"undo", "Undo"},             {"redo", "Redo"},
        {"scale", "ScaleObject"},
    };
    return verbs;
}

}  // namespace

// Applies the script to the map in memory and writes the result once, after the last line. A line
// that stops the script returns before that, so OUT is not written with a half-edited map.
int MapEdit(const Args& args) {
    TCommandLine commandLine = CommandLine();
    AddMapSource(commandLine, false);
    commandLine.Value({QStringLiteral("scale")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "масштаб вида"))
        .Value({QStringLiteral("undo-levels")}, QStringLiteral("N"), QCoreApplication::translate("Cli", "глубина истории отмены"))
        .Value({QStringLiteral("o")}, QStringLiteral("OUT"), QCoreApplication::translate("Cli", "карта в виде исходной («-»: стандартный вывод)"));
    MapSourceArgs src;
    double scale = 0;
    int undoLevels = 20;
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    if (!ReadMapSource(commandLine, src) || !commandLine.Number(QStringLiteral("scale"), scale, 1e-9) ||
        !commandLine.Integer(QStringLiteral("undo-levels"), undoLevels, 0))
        return commandLine.Mistaken();
    const std::string script = PositionalArg(commandLine, 0), output = commandLine.Utf8(QStringLiteral("o"));
    if (output.empty()) return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен -o OUT"));

    std::ifstream in(script, std::ios::binary);
    if (!in) return Fail(QCoreApplication::translate("Cli", "не удаётся прочитать %1").arg(QString::fromStdString(script)).toStdString());
    // The script is read before the map is loaded, so an unreadable script fails without that
    // work.
    const std::string text((std::istreambuf_iterator<char>(in)), {});

    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    if (scale > 0) view.SetScale(scale);
    // The stored map as the publisher edits it: locks hold, nodes snap.
    map.Options.mpEdit = true;
    map.Options.mpLocked = true;
    map.Options.ShowPointsObject = true;
    map.Options.UndoLevels = undoLevels;
    TMapEditor editor(map, search);

    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> words;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line being run, as in
    // "script.txt:12: ...". Status 2 sets a bad script line apart from the other failures, which
    // use the default status of Fail.
    auto stop = [&](const std::string& why) { return Fail(script + ":" + std::to_string(lineNumber) + ": " + why, 2); };
    while (std::getline(lines, line)) {
        // Counted before blank lines and comments are skipped, so the numbers match those in a
        // text editor.
        ++lineNumber;
        if (!SplitLine(line, words)) return stop("a quote is left open");
        // Looks for the sign at position 0 of the first word only. Further along the line it is an
        // ordinary argument: "delete # old" passes two arguments to the command.
        if (words.empty() || words[0].rfind('#', 0) == 0) continue;
        const std::string verb = words[0];
        // Names and texts are kept in the map's code page.
        std::vector<std::string> rest;
        for (size_t i = 1; i < words.size(); ++i) rest.push_back(cp1251::FromUtf8(words[i]));
        // Wants exactly two numbers, and sets x and y only when both are good.
        auto point = [&](float& x, float& y) {
            double a = 0, b = 0;
            if (rest.size() != 2 || !ParseNumber(rest[0], a) || !ParseNumber(rest[1], b)) return false;
            x = static_cast<float>(a);
            y = static_cast<float>(b);
            return true;
        };
        // The selecting words do not go through Run, so they reach the switch below with this
        // value and pass.
        TEditResult result = TEditResult::Done;
        if (verb == "select" || verb == "select-add") {
            float x = 0, y = 0;
            if (!point(x, y)) return stop("bad arguments for '" + verb + "'");
            // A negative result means that nothing was hit. The message may use rest[0] and
            // rest[1] because point() has made sure that there are two words.
            if (editor.Pick(x, y, verb == "select-add") < 0) return stop("no object at " + rest[0] + " " + rest[1]);
        } else if (verb == "select-id") {
            auto id = rest.size() == 1 ? ParseInt32(rest[0]) : std::nullopt;
            if (!id) return stop("bad arguments for 'select-id'");
            int32_t found = -1;
            // Goes from the last object to the first and ends at the first match, so if an ID
            // occurs twice, the object with the higher index is selected.
            for (int32_t i = map.ObjectCount() - 1; i >= 0 && found < 0; --i)
                if (map.Object(i).ID == *id) found = i;
            if (found < 0) return stop("no object with ID " + rest[0]);
            editor.Select(found, false);
        } else if (verb == "unselect") {
            if (!rest.empty()) return stop("bad arguments for 'unselect'");
            editor.Unselect();
        } else if (verb == "lock" || verb == "unlock") {
            if (!rest.empty()) return stop("bad arguments for '" + verb + "'");
            // Both words run the same command with the wanted state, so "lock" on a locked object
            // asks for locked again and does not toggle it.
            const std::vector<std::string> target{verb == "lock" ? "1" : "0"};
            result = editor.Run("mpxMapMenuLock", target);
        } else if (verb == "draw") {
            // For a text the word "text" is taken off, as DrawText is already named by it: "draw
            // text A B" passes on A and B. For other kinds the kind stays as the first argument of
            // DrawObject, which also gets the empty list of a bare "draw".
            const bool text = !rest.empty() && rest[0] == "text";
            result = text ? editor.Run("DrawText", std::span<const std::string>(rest).subspan(1))
                          : editor.Run("DrawObject", rest);
        } else if (auto it = Verbs().find(verb); it != Verbs().end()) {
            result = editor.Run(it->second, rest);
        } else {
            return stop("unknown command '" + verb + "'");
        }
        // Bad arguments, a missing selection and too deep a nesting stop the script. Nothing and
        // Refused only warn, so a script with such lines still writes its map and ends with status
        // 0.
        switch (result) {
            case TEditResult::Done:
                break;
            case TEditResult::BadArguments:
                return stop("bad arguments for '" + verb + "'");
            case TEditResult::NoObject:
                return stop("'" + verb + "' needs a selected object");
            case TEditResult::TooDeep:
                return stop("'" + verb + "' " + std::string(EditResultText(result)));
            case TEditResult::Nothing:
            case TEditResult::Refused:
                // The control does nothing here, silently; a script hears of it.
                std::fprintf(stderr, "urbis-cli: %s:%d: warning: %s\n", script.c_str(), lineNumber,
                             std::string(EditResultText(result)).c_str());
                break;
        }
    }

    std::vector<uint8_t> stream = WriteMapStream(map);
    std::string error;
    // The form follows the source: a map read from --blob is deflated again, and one read from
    // --stream is written plain.
    if (!WriteOutput(output, src.blob.empty() ? stream : DeflateRaw(stream), error)) return Fail(error);
    JsonWriter j;
    j.BeginObject();
    j.Key("objects").Int(map.ObjectCount());
    // What is left in the history after the script: steps that could still be undone, and below,
    // those undone and not redone.
    j.Key("undo").Int(static_cast<int64_t>(editor.History().UndoCount()));
    j.Key("redo").Int(static_cast<int64_t>(editor.History().RedoCount()));
    j.EndObject();
    // The stream depends on the output name because "-" sends the map itself to stdout, where this
    // line would get mixed into its bytes.
    std::fprintf(AccountStream(output), "%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
