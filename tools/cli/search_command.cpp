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

constexpr const char* kSearchUsage =
    "usage: urbis-cli search DIR (--words TEXT | --street S [--house H] [--phone P] [--email E] |"
    " --address S1 H1 [S2 H2] [--category C])";

// The firms; a word search that fell back to similar words says so, and what it read them as.
int PrintFirms(const std::vector<int32_t>& ids, const data::TDM* forgiving = nullptr) {
    JsonWriter j;
    j.BeginObject().Key("firms").BeginArray();
    for (int32_t id : ids) j.Int(id);
    j.EndArray();
    if (forgiving) j.Key("forgiving").Bool(true).Key("similar").String(forgiving->LastSimilarWords().toStdString());
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

int Search(const Args& args) {
    if (args.empty()) return Fail(kSearchUsage, 2);
    std::optional<std::string> words, street, house, phone, email, category;
    std::vector<std::string> address;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::string>& out) {
            if (i + 1 >= args.size() || out) return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--words") ok = value(words);
        else if (a == "--street") ok = value(street);
        else if (a == "--house") ok = value(house);
        else if (a == "--phone") ok = value(phone);
        else if (a == "--email") ok = value(email);
        else if (a == "--category") ok = value(category);
        else if (a == "--address" && address.empty()) {
            // S1 H1, and S2 H2 when two more values follow that are not options.
            auto isValue = [&](size_t k) { return k < args.size() && args[k].rfind("--", 0) != 0; };
            const size_t take = isValue(i + 3) && isValue(i + 4) ? 4 : 2;
            ok = i + 2 < args.size();
            for (size_t k = 1; ok && k <= take; ++k) address.push_back(args[i + k]);
            if (ok) i += take;
        } else ok = false;
        if (!ok) return Fail("unexpected argument '" + a + "'; " + kSearchUsage, 2);
    }
    const bool extended = street || house || phone || email;
    if ((words ? 1 : 0) + (extended ? 1 : 0) + (address.empty() ? 0 : 1) != 1)
        return Fail(std::string("give one kind of search; ") + kSearchUsage, 2);
    if (category && address.empty()) return Fail(std::string("--category goes with --address; ") + kSearchUsage, 2);
    const std::optional<int32_t> categoryId = category ? ParseInt32(*category) : std::optional<int32_t>(-1);
    if (!categoryId) return Fail("the category is not a number: " + *category, 2);
    if (words && Q(*words).trimmed().isEmpty()) return Fail("no words to search for", 2);
    if (extended && Q(street.value_or("")).trimmed().isEmpty() && Q(phone.value_or("")).trimmed().isEmpty() &&
        Q(email.value_or("")).trimmed().isEmpty())
        return Fail("give a street, a phone or an e-mail", 2);

    auto dm = std::make_unique<data::TDM>();
    if (!OpenDataFolder(*dm, args[0])) return 1;
    if (words) dm->SearchByWords(Q(*words));
    else if (extended)
        dm->SearchExtended(Q(street.value_or("")), Q(house.value_or("")), Q(phone.value_or("")), Q(email.value_or("")));
    else
        dm->SearchByAddress(*categoryId, Q(address[0]), Q(address[1]), address.size() == 4 ? Q(address[2]) : QString(),
                            address.size() == 4 ? Q(address[3]) : QString());
    return PrintFirms(dm->ResultIDs.Ids(), words && dm->LastWordSearchForgiving() ? dm.get() : nullptr);
}

int CategoryFirms(const Args& args) {
    if (args.size() != 2) return Fail("usage: urbis-cli category-firms DIR ID", 2);
    const std::optional<int32_t> id = ParseInt32(args[1]);
    if (!id) return Fail("the category is not a number: " + args[1], 2);
    auto dm = std::make_unique<data::TDM>();
    if (!OpenDataFolder(*dm, args[0])) return 1;
    dm->FillCategoryFirms(*id);
    return PrintFirms(dm->ListedFirmIds());
}

}  // namespace urbis::cli
