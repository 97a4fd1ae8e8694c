// Filter expressions of the table views ("Chosen>0", "(LINK=null) or (LINK=0)",
// "KATEG=?") turned into SQL conditions. Only field names of the table,
// numbers, operators and a few words pass; every other value — quoted text or
// a "?" placeholder — is bound as a parameter, never pasted into the SQL.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

#include "data/schema.h"

namespace urbis::data {

struct TSqlCondition {
    QString Sql;
    QVariantList Params;
};

// Nullopt (and a reason in *error) for text that is not a filter over the table.
std::optional<TSqlCondition> TranslateFilter(const QString& text, const QVariantList& params,
                                             const TTableDesign& table, QString* error = nullptr);

}  // namespace urbis::data
