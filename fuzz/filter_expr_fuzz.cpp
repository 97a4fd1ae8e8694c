// Any text read as a view filter: it is refused or becomes a condition that
// cannot carry a statement of its own, its values all bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/filter_expr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const urbis::data::TTableDesign* table = urbis::data::FindTableDesign(QStringLiteral("Address"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto out = urbis::data::TranslateFilter(text, {5, QStringLiteral("x'")}, *table);
    if (!out) return 0;
    if (out->Sql.contains(QLatin1Char(';')) || out->Sql.contains(QLatin1Char('\'')) ||
        out->Sql.count(QLatin1Char('?')) != out->Params.size())
        std::abort();
    return 0;
}
