// search, category-firms: the directory's searches on a data folder, the
// found firms' IDs as JSON.
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <optional>

#include "cli.h"
#include "data/data_module.h"
#include "json_writer.h"

namespace urbis::cli {

namespace {


// The firms; a word search that fell back to similar words says so, and what it read them as.
int PrintFirms(const std::vector<int32_t>& ids, const data::TDM* forgiving = nullptr) {
    JsonWriter j;
    j.BeginObject().Key("firms").BeginArray();
    for (int32_t id : ids) j.Int(id);
    j.EndArray();
    // With a null pointer both keys are left out, so a script should test for the presence of
    // "forgiving" and not expect a false.
    if (forgiving) j.Key("forgiving").Bool(true).Key("similar").String(forgiving->LastSimilarWords().toStdString());
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Works out which one of three searches is meant, refuses bad combinations, and only then opens
// the data folder, so a usage mistake costs no loading. The search leaves its firms in
// dm->ResultIDs, from where they are printed.
int Search(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("words")}, QStringLiteral("TEXT"), QCoreApplication::translate("Cli", "поиск по словам"))
        .Value({QStringLiteral("street")}, QStringLiteral("S"), QCoreApplication::translate("Cli", "улица"))
        .Value({QStringLiteral("house")}, QStringLiteral("H"), QCoreApplication::translate("Cli", "дом"))
        .Value({QStringLiteral("phone")}, QStringLiteral("P"), QCoreApplication::translate("Cli", "телефон"))
        .Value({QStringLiteral("email")}, QStringLiteral("E"), QCoreApplication::translate("Cli", "электронная почта"))
        .Value({QStringLiteral("address")}, QStringLiteral("S1 H1 [S2 H2]"),
               QCoreApplication::translate("Cli", "поиск по адресу: улица и дом (и второй адрес угла)"))
        .Value({QStringLiteral("category")}, QStringLiteral("C"), QCoreApplication::translate("Cli", "рубрика поиска по адресу"));
    // --address takes its street; its house (and the second pair) follow as arguments after DIR.
    if (const int status = ParseCommand(commandLine, args, 1, 5); status != kGoOn) return status;
    // Keeps "not given" (nullopt) apart from "given but empty" (an empty string). The choice of
    // search below counts presence, and the blank checks after it look at the text.
    auto given = [&](const char* name) {
        return commandLine.Has(QString::fromLatin1(name)) ? std::optional<std::string>(commandLine.Utf8(QString::fromLatin1(name)))
                                                          : std::nullopt;
    };
    const std::optional<std::string> words = given("words"), street = given("street"), house = given("house"),
                                     phone = given("phone"), email = given("email"), category = given("category");
    std::vector<std::string> address;
    // The first positional argument is the folder, hence the minus one. ParseCommand has already
    // asked for at least one, so this does not go below zero.
    const int extra = static_cast<int>(commandLine.Positional().size()) - 1;
    if (commandLine.Has(QStringLiteral("address"))) {
        // One extra argument is a house, three are a house and a second street and house. For DIR
        // H1 S2 H2 with --address S1, extra is 3 and address becomes S1, H1, S2, H2.
        if (extra != 1 && extra != 3) return commandLine.Mistake(QCoreApplication::translate("Cli", "--address: нужно S1 H1 или S1 H1 S2 H2"));
        address.push_back(commandLine.Utf8(QStringLiteral("address")));
        for (int i = 1; i <= extra; ++i) address.push_back(PositionalArg(commandLine, i));
    } else if (extra > 0) {
        return commandLine.Mistake(QCoreApplication::translate("Cli", "лишний аргумент «%1»").arg(commandLine.Positional()[1]));
    }
    const Args folder = {PositionalArg(commandLine, 0)};
    // --house alone selects this search too, but is turned down below, because a street, a phone
    // or an e-mail must have text.
    const bool extended = street || house || phone || email;
    // Exactly one kind must be asked for: --words with --phone adds up to 2, no option at all to
    // 0, and both are refused. --street with --phone is still one kind.
    if ((words ? 1 : 0) + (extended ? 1 : 0) + (address.empty() ? 0 : 1) != 1)
        return Fail(QCoreApplication::translate("Cli", "нужен один вид поиска: --words, --street/--phone/--email или --address").toStdString(), 2);
    if (category && address.empty()) return Fail(QCoreApplication::translate("Cli", "--category — только с --address").toStdString(), 2);
    // The -1 stays when no category is given and is what SearchByAddress then receives.
    int32_t category32 = -1;
    if (category && !Int32Of(commandLine, QStringLiteral("--category"), *category, category32)) return commandLine.Mistaken();
    const std::optional<int32_t> categoryId = category32;
    // Text of nothing but spaces counts as no words.
    if (words && Q(*words).trimmed().isEmpty()) return Fail(QCoreApplication::translate("Cli", "нет слов для поиска").toStdString(), 2);
    if (extended && Q(street.value_or("")).trimmed().isEmpty() && Q(phone.value_or("")).trimmed().isEmpty() &&
        Q(email.value_or("")).trimmed().isEmpty())
        return Fail(QCoreApplication::translate("Cli", "нужна улица, телефон или почта").toStdString(), 2);

    auto dm = std::make_unique<data::TDM>();
    if (!OpenDataFolder(*dm, folder[0])) return 1;
    // The sum above was 1, so the last branch can rely on address holding two or four strings.
    // With two, the second street and house are passed as null QStrings.
    if (words) dm->SearchByWords(Q(*words));
    else if (extended)
        dm->SearchExtended(Q(street.value_or("")), Q(house.value_or("")), Q(phone.value_or("")), Q(email.value_or("")));
    else
        dm->SearchByAddress(*categoryId, Q(address[0]), Q(address[1]), address.size() == 4 ? Q(address[2]) : QString(),
                            address.size() == 4 ? Q(address[3]) : QString());
    // The forgiving flag is asked for only after a word search; the other searches pass null and
    // print the firms alone.
    return PrintFirms(dm->ResultIDs.Ids(), words && dm->LastWordSearchForgiving() ? dm.get() : nullptr);
}

// Takes the folder and a category ID. The ID is parsed before the folder is opened, and the firms
// are read from ListedFirmIds(), not from the ResultIDs that Search uses.
int CategoryFirms(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 2, 2); status != kGoOn) return status;
    int32_t id = 0;
    if (!Int32Of(commandLine, QStringLiteral("ID"), PositionalArg(commandLine, 1), id)) return commandLine.Mistaken();
    auto dm = std::make_unique<data::TDM>();
    if (!OpenDataFolder(*dm, PositionalArg(commandLine, 0))) return 1;
    dm->FillCategoryFirms(id);
    return PrintFirms(dm->ListedFirmIds());
}

}  // namespace urbis::cli
