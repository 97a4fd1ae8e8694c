/*
 * Gathers the stored terms of each category into a map keyed by Link, treating a missing table or
 * a failed query as no terms.
 */
#include "data/category_terms.h"

#include <QSqlQuery>

namespace urbis::data {

std::unordered_map<int32_t, QStringList> ReadCategoryTerms(const QSqlDatabase& db) {
    std::unordered_map<int32_t, QStringList> terms;
    if (!db.isOpen() || !db.tables().contains(QString::fromLatin1(kCategoryTermTable), Qt::CaseInsensitive)) return terms;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Link, Term FROM \"%1\" ORDER BY rowid").arg(QString::fromLatin1(kCategoryTermTable))))
        return terms;
    while (q.next()) {
        const QString term = q.value(1).toString().trimmed();
        if (term.isEmpty()) continue;
        // The entry is made only after the blank check, so a category with nothing but blank terms
        // is absent from the map.
        QStringList& list = terms[q.value(0).toInt()];
        if (!list.contains(term, Qt::CaseInsensitive)) list << term;
    }
    return terms;
}

}  // namespace urbis::data
