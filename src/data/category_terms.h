// Words readers type for a category besides its name and synonyms: the
// English name and the tagging schema's terms, in a table of our own
// ("KategTerm": Link, Lang, Term) that cities built from OpenStreetMap carry
// and older data folders lack.
#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <cstdint>
#include <unordered_map>

namespace urbis::data {

inline constexpr const char* kCategoryTermTable = "KategTerm";

// Each category's terms, in stored order, each once; empty when the table
// is not there or cannot be read.
std::unordered_map<int32_t, QStringList> ReadCategoryTerms(const QSqlDatabase& db);

}  // namespace urbis::data
