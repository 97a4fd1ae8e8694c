/*
 * Shows one table as an ordered, filtered list of row ids with a cursor, and turns reads and edits
 * of named fields into SQL. The list is built lazily: setters and writes call Invalidate, and the
 * next access rebuilds it through EnsureListed and ListRows, with the conditions BuildWhere
 * collects from the filter and the master. Field values of the current row are cached in m_record,
 * while edits wait in m_buffer until Post writes them. A master keeps pointers to its detail views
 * and invalidates them when it moves or is itself invalidated, so their rows are listed again
 * under its new record.
 */
#include "data/table_view.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include "data/filter_expr.h"

namespace urbis::data {

// ---- value conversions ----------------------------------------------------------------------

QVariant ToStored(const TFieldDesign& field, const QVariant& value) {
    // Null and invalid values become an empty QVariant, which is bound as SQL NULL whatever the
    // field's type.
    if (value.isNull() || !value.isValid()) return {};
    switch (field.Type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc: return QVariant(static_cast<qlonglong>(value.toInt()));
    // Keeps the low 16 bits, so a value past the range wraps: 65537 is stored as 1.
    case TFieldType::Word: return QVariant(static_cast<qlonglong>(static_cast<quint16>(value.toUInt())));
    case TFieldType::Float: return QVariant(value.toDouble());
    case TFieldType::Boolean: return QVariant(static_cast<qlonglong>(value.toBool() ? 1 : 0));
    case TFieldType::Date:
        // Dates are stored as ISO text such as 2024-03-05, so ordering and comparing the text
        // follows the calendar. A value that is no valid date becomes NULL, as with times below.
        if (value.canConvert<QDate>() && value.toDate().isValid()) return value.toDate().toString(Qt::ISODate);
        return {};
    case TFieldType::Time:
        if (value.canConvert<QTime>() && value.toTime().isValid()) return value.toTime().toString(Qt::ISODate);
        return {};
    case TFieldType::DateTime:
        if (value.canConvert<QDateTime>() && value.toDateTime().isValid())
            return value.toDateTime().toString(Qt::ISODate);
        return {};
    case TFieldType::String:
    // Longer text is cut without an error. FixedChar is cut the same way and shorter text is not
    // padded, so Size is a maximum for both.
    case TFieldType::FixedChar: return value.toString().left(field.Size);
    case TFieldType::Memo:
        // Memos with binary content (the map, pictures) keep their bytes.
        if (value.typeId() == QMetaType::QByteArray) return value;
        return value.toString();
    case TFieldType::Blob: return value.toByteArray();
    }
    return {};
}

QVariant FromStored(const TFieldDesign& field, const QVariant& stored) {
    // The way back from ToStored: the column comes as an integer, a double, text or bytes, and the
    // designed type decides what the caller sees. NULL stays a null QVariant, so it can be told
    // from 0 or empty text.
    if (stored.isNull() || !stored.isValid()) return {};
    switch (field.Type) {
    case TFieldType::Integer:
    case TFieldType::AutoInc: return stored.toInt();
    case TFieldType::Word: return stored.toUInt();
    case TFieldType::Float: return stored.toDouble();
    case TFieldType::Boolean:
        // A boolean may also be held as text; "true" in any case and "1" count as true, any other
        // text as false. Numbers are true when not zero.
        if (stored.typeId() == QMetaType::QString)
            return stored.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   stored.toString() == QLatin1String("1");
        return stored.toLongLong() != 0;
    case TFieldType::Date: return QDate::fromString(stored.toString(), Qt::ISODate);
    case TFieldType::Time: return QTime::fromString(stored.toString(), Qt::ISODate);
    case TFieldType::DateTime: return QDateTime::fromString(stored.toString(), Qt::ISODate);
    case TFieldType::String:
    case TFieldType::FixedChar: return stored.toString();
    // Keeps the distinction ToStored made: bytes come back as bytes, everything else as text.
    case TFieldType::Memo: return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString());
    case TFieldType::Blob: return stored.toByteArray();
    }
    return {};
}

namespace {

// Fields that may be large are left out when a record is loaded; ReadStored fetches them one by
// one when they are asked for.
bool Lazy(const TFieldDesign& f) { return f.Type == TFieldType::Memo || f.Type == TFieldType::Blob; }

// Values are bound by position, so their order must match the order of the question marks in the
// SQL.
void Bind(QSqlQuery& q, const QVariantList& params) {
    for (const auto& p : params) q.addBindValue(p);
}

}  // namespace

// ---- the view -------------------------------------------------------------------------------

TTableView::TTableView(TViewDesign design, const TTableDesign& table, TDatabase& db)
    : m_design(std::move(design)), m_table(table), m_db(db) {}

TTableView::~TTableView() {
    // The link is held on both sides as plain pointers, so both ends are cleared here; otherwise a
    // surviving master or detail would follow a pointer to a destroyed view.
    if (m_master) std::erase(m_master->m_details, this);
    for (auto* d : m_details) d->m_master = nullptr;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool TTableView::Fail(const QString& message) {
    m_error = message;
    return false;
}

bool TTableView::Fail(const QSqlError& error) {
    // SQL errors are also reported to the database object; failures found by the view itself, such
    // as an unknown field, go to the text overload alone.
    m_db.NoteError(error);
    return Fail(error.text());
}

// The next row of a read; a read that stops on an error, not at its end,
// tells the database, which may find its file damaged.
bool TTableView::Next(QSqlQuery& q) {
    if (q.next()) return true;
    if (q.lastError().isValid()) Fail(q.lastError());
    return false;
}

// Runs a read with its bound values; on failure the reason is kept as the last error.
bool TTableView::Query(QSqlQuery& q, const QString& sql, const QVariantList& params) {
    // Set before the query runs: rows are read once from first to last, so the driver need not
    // keep those already passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return Fail(q.lastError());
    Bind(q, params);
    return q.exec() || Fail(q.lastError());
}

// The position found here is shared by m_table.Fields, m_buffer, m_changed and the record's Values
// and Loaded. It is -1 for an unknown name, which callers must test before indexing.
int TTableView::FieldIndex(const QString& field) const {
    for (size_t i = 0; i < m_table.Fields.size(); ++i)
        if (m_table.Fields[i].Name.compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int TTableView::LookupIndex(const QString& field) const {
    for (size_t i = 0; i < m_design.Lookups.size(); ++i)
        if (m_design.Lookups[i].Name.compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool TTableView::Open(bool verified) {
    if (Active()) return true;
    if (!m_db.IsOpen()) return Fail(QStringLiteral("database closed"));
    // Translates the designed filter again with the parameters last given. If it cannot be read,
    // the view stays inactive.
    if (!SetFilter(m_design.FilterText, m_filterParams)) return false;
    // A caller that has already checked the table can skip the probe query below.
    if (verified) {
        m_state = TState::Browse;
        Invalidate();
        return true;
    }
    // Reading no row at all checks that every designed field and lookup is there.
    QStringList columns;
    for (const auto& f : m_table.Fields) columns << Quoted(f.Name);
    for (const auto& l : m_design.Lookups) columns << LookupExpression(l);
    QSqlQuery probe(m_db.Sql());
    // The alias t is required, because lookup expressions refer to their key field as t."Field".
    if (!probe.exec(QStringLiteral("SELECT %1 FROM %2 AS t LIMIT 0").arg(columns.join(QLatin1Char(',')),
                                                                          Quoted(m_table.Name))))
        return Fail(probe.lastError());
    m_state = TState::Browse;
    Invalidate();
    return true;
}

void TTableView::Close() {
    // The state changes before Invalidate, so details that list themselves again find their master
    // inactive and show no rows. The ids are cleared here because Invalidate leaves them in place.
    m_state = TState::Inactive;
    Invalidate();
    m_rows.clear();
}

// Discards an open edit, the listing and the cached record without reading anything. m_rows and
// m_pos keep their old content until EnsureListed replaces them, so code must call that before
// using either. The call passes down to the details recursively, so master links must not form a
// loop.
void TTableView::Invalidate() {
    if (m_state == TState::Edit || m_state == TState::Insert) m_state = TState::Browse;
    m_buffer.clear();
    m_changed.clear();
    m_listed = false;
    m_positions.clear();
    m_record = Record{};
    NotifyDetails();
}

void TTableView::NotifyDetails() {
    for (auto* d : m_details) d->Invalidate();
}

void TTableView::Refresh() {
    if (!Active()) return;
    EnsureListed();
    // Remembers both the row id and the position. If the row is still listed the cursor follows
    // it; if not, it takes the nearest valid position, so from position 5 with four rows left it
    // goes to 3.
    const qint64 row = m_pos >= 0 ? m_rows[static_cast<size_t>(m_pos)] : -1;
    const int pos = m_pos;
    Invalidate();
    EnsureListed();
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end()) MoveTo(static_cast<int>(it - m_rows.begin()));
    else if (!m_rows.empty()) MoveTo(std::clamp(pos, 0, static_cast<int>(m_rows.size()) - 1));
}

bool TTableView::SetIndexName(const QString& index) {
    if (!index.isEmpty() && !m_table.Index(index)) return Fail(QStringLiteral("no index ") + index);
    m_design.IndexName = index;
    // Order fields and index are alternatives. Naming an index drops the fields for good, so a
    // later empty name does not bring them back.
    if (!index.isEmpty()) m_design.OrderFields.clear();
    Invalidate();
    return true;
}

bool TTableView::SetFilter(const QString& text, const QVariantList& params) {
    m_design.FilterText = text;
    m_filterParams = params;
    // The old translation is dropped first, so blank text leaves no condition at all. The new one
    // takes effect in BuildWhere while Filtered is on; setting a filter does not switch it on.
    m_filterSql.reset();
    m_filterSqlParams.clear();
    if (!text.trimmed().isEmpty()) {
        QString why;
        auto condition = TranslateFilter(text, params, m_table, &why);
        if (!condition) {
            // A filter that cannot be read shows nothing rather than everything.
            m_filterSql = QStringLiteral("0");
            Invalidate();
            return Fail(QStringLiteral("filter of %1: %2").arg(m_design.Name, why));
        }
        m_filterSql = condition->Sql;
        m_filterSqlParams = condition->Params;
    }
    Invalidate();
    return true;
}

void TTableView::SetFiltered(bool on) {
    // Setting the same value again returns early, which keeps the listing, the cursor and an open
    // edit.
    if (m_design.Filtered == on) return;
    m_design.Filtered = on;
    Invalidate();
}

void TTableView::SetFilterFunction(QStringList fields, TFilterFunction function) {
    // The function receives the values in the order of these fields. It is applied in ListRows
    // after the SQL conditions and, like the filter text, while Filtered is on.
    m_functionFields = std::move(fields);
    m_function = std::move(function);
    Invalidate();
}

void TTableView::SetMaster(TTableView* master, QStringList detailFields, QStringList masterFields) {
    // Leaves the old master's list before joining the new one, so a view is not registered twice.
    // A null master detaches the view. Detail and master fields are paired by position.
    if (m_master) std::erase(m_master->m_details, this);
    m_master = master;
    m_design.DetailFields = std::move(detailFields);
    m_design.MasterFields = std::move(masterFields);
    if (m_master) m_master->m_details.push_back(this);
    Invalidate();
}

QString TTableView::OrderBy() const {
    // An empty or unknown index name falls back to the order fields.
    const TIndexDesign* index = m_design.IndexName.isEmpty() ? nullptr : m_table.Index(m_design.IndexName);
    return OrderByFields(index ? index->Fields : m_design.OrderFields);
}

// False when the view shows no rows at all (a master without a record).
bool TTableView::BuildWhere(QString& sql, QVariantList& params) {
    QStringList conditions;
    if (m_design.Filtered && m_filterSql) {
        // The brackets keep an OR inside the filter from mixing with the AND of the master
        // conditions. Parameters are added in step with their conditions: a filter with value 2
        // and a master key of 7 give (filter) AND "Key"=? with 2, 7.
        conditions << QLatin1Char('(') + *m_filterSql + QLatin1Char(')');
        params << m_filterSqlParams;
    }
    if (m_master) {
        // Asking whether the master is empty also lists it if needed, so a chain of views is
        // brought up to date from the top.
        if (!m_master->Active() || m_master->IsEmpty()) return false;
        // Pairs are taken up to the shorter list. A null master value matches no row, since SQL's
        // = is never true for NULL.
        for (int i = 0; i < m_design.DetailFields.size() && i < m_design.MasterFields.size(); ++i) {
            conditions << Quoted(m_design.DetailFields[i]) + QStringLiteral("=?");
            params << ToStored(m_table.Fields[static_cast<size_t>(std::max(0, FieldIndex(m_design.DetailFields[i])))],
                               m_master->Value(m_design.MasterFields[i]));
        }
    }
    if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return true;
}

bool TTableView::ListRows() {
    m_rows.clear();
    m_positions.clear();
    // Set before anything can fail, so a failed query leaves an empty list and is not repeated on
    // each access. The next Invalidate allows another try.
    m_listed = true;
    QString sql = QStringLiteral("SELECT rowid");
    // The fields the filter function needs are read along with the row id: column 0 is the id and
    // field i is in column i + 1.
    const bool useFunction = m_design.Filtered && m_function;
    std::vector<int> fnFields;
    if (useFunction)
        for (const auto& f : m_functionFields) {
            fnFields.push_back(FieldIndex(f));
            sql += QLatin1Char(',') + Quoted(f);
        }
    sql += QStringLiteral(" FROM ") + Quoted(m_table.Name);
    QVariantList params;
    // A master without a record is no error: the list is just empty.
    if (!BuildWhere(sql, params)) return true;
    sql += QStringLiteral(" ORDER BY ") + OrderBy();
    QSqlQuery q(m_db.Sql());
    if (!Query(q, sql, params)) return false;
    std::vector<QVariant> values(fnFields.size());
    while (Next(q)) {
        if (useFunction) {
            for (size_t i = 0; i < fnFields.size(); ++i)
                values[i] = fnFields[i] >= 0 ? FromStored(m_table.Fields[static_cast<size_t>(fnFields[i])],
                                                          q.value(static_cast<int>(i) + 1))
                                             : QVariant();
            // Rows the function rejects never enter m_rows. The SQL in Locate and ForEach does not
            // know of them, so both check the ids they read against the list.
            if (!m_function(values)) continue;
        }
        m_rows.push_back(q.value(0).toLongLong());
    }
    return true;
}

void TTableView::EnsureListed() {
    // Does nothing while the listing is current, so accessors can call it freely. A new listing
    // puts the cursor on the first row, or at -1 when there is none.
    if (!Active() || m_listed) return;
    ListRows();
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void TTableView::MoveTo(int pos) {
    // Moving drops an unposted edit; callers that want to keep it must call Post first.
    if (m_state == TState::Edit || m_state == TState::Insert) Cancel();
    // Staying on a record that is already loaded leaves the cache and the details alone. After
    // Invalidate the record is empty, so even the same position goes on to notify the details.
    if (pos == m_pos && m_record.RowId >= 0) return;
    m_pos = pos;
    m_record = Record{};
    NotifyDetails();
}

void TTableView::First() {
    EnsureListed();
    if (m_rows.empty()) return;
    MoveTo(0);
    m_bof = true;
    m_eof = false;
}

void TTableView::Last() {
    EnsureListed();
    if (m_rows.empty()) return;
    MoveTo(static_cast<int>(m_rows.size()) - 1);
    // Set at once, without a further Next, so a loop that runs until Eof does not start after
    // Last.
    m_eof = true;
    m_bof = false;
}

void TTableView::Next() {
    EnsureListed();
    // The cursor never passes the last row. With three rows it goes 0, 1, 2; a third call leaves
    // it at 2 and sets m_eof, which ends a loop that tests Eof after each Next. An edit on that
    // last row stays open, as MoveTo is not called.
    if (m_pos + 1 < static_cast<int>(m_rows.size())) {
        MoveTo(m_pos + 1);
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TTableView::Prior() {
    EnsureListed();
    if (m_pos > 0) {
        MoveTo(m_pos - 1);
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TTableView::Eof() {
    EnsureListed();
    return m_eof || m_rows.empty();
}

bool TTableView::Bof() {
    EnsureListed();
    return m_bof || m_rows.empty();
}

bool TTableView::IsEmpty() {
    EnsureListed();
    return m_rows.empty();
}

int TTableView::RecordCount() {
    EnsureListed();
    return static_cast<int>(m_rows.size());
}

int TTableView::RecNo() {
    EnsureListed();
    // Counted from 0, and -1 when the listing is empty.
    return m_pos;
}

bool TTableView::Locate(const QString& field, const QVariant& value) {
    EnsureListed();
    const int f = FieldIndex(field);
    if (f < 0 || m_rows.empty()) return false;
    // The map from row id to position is built at the first search and kept until the rows are
    // listed again.
    if (m_positions.empty())
        for (size_t i = 0; i < m_rows.size(); ++i) m_positions.emplace(m_rows[i], static_cast<int>(i));
    // The value is converted as it would be for writing, so it is compared in stored form: in a
    // String field of Size 4, "Avenue" is searched as "Aven".
    const QVariant stored = ToStored(m_table.Fields[static_cast<size_t>(f)], value);
    QString sql = QStringLiteral("SELECT rowid FROM ") + Quoted(m_table.Name);
    QVariantList params;
    if (!BuildWhere(sql, params)) return false;
    // A null value needs IS NULL, because = finds no NULL. Otherwise its parameter goes last,
    // after those of the filter and the master.
    sql += (sql.contains(QStringLiteral(" WHERE ")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
           Quoted(m_table.Fields[static_cast<size_t>(f)].Name) +
           (stored.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
    if (!stored.isNull()) params << stored;
    // The same order as in ListRows, so the first match that is listed is also the first one in
    // the view.
    sql += QStringLiteral(" ORDER BY ") + OrderBy();
    QSqlQuery q(m_db.Sql());
    if (!Query(q, sql, params)) return false;
    while (Next(q)) {
        auto it = m_positions.find(q.value(0).toLongLong());
        if (it != m_positions.end()) {
            MoveTo(it->second);
            // A found row counts as neither end, even when it is the first or the last.
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

bool TTableView::LocateRow(qint64 rowId) {
    EnsureListed();
    // Needs no query: a row that is not in the current listing is simply not found.
    if (m_positions.empty())
        for (size_t i = 0; i < m_rows.size(); ++i) m_positions.emplace(m_rows[i], static_cast<int>(i));
    const auto it = m_positions.find(rowId);
    if (it == m_positions.end()) return false;
    MoveTo(it->second);
    m_eof = m_bof = false;
    return true;
}

// ---- reading --------------------------------------------------------------------------------

void TTableView::LoadRecord() {
    EnsureListed();
    if (m_pos < 0) return;
    const qint64 row = m_rows[static_cast<size_t>(m_pos)];
    // The row id tells whether the cache belongs to the cursor's row, so repeated reads cost
    // nothing.
    if (m_record.RowId == row) return;
    m_record = Record{};
    m_record.RowId = row;
    m_record.Values.assign(m_table.Fields.size(), QVariant());
    // All flags start false. Lazy fields stay so, and if the query below fails so do the others,
    // which makes ReadStored fetch them singly.
    m_record.Loaded.assign(m_table.Fields.size(), false);
    QStringList columns;
    std::vector<size_t> which;
    // which maps result columns back to fields. With fields 0 and 2 plain and 1 a memo it holds 0,
    // 2, so column 1 of the result goes to Values[2].
    for (size_t i = 0; i < m_table.Fields.size(); ++i)
        if (!Lazy(m_table.Fields[i])) columns << Quoted(m_table.Fields[i].Name), which.push_back(i);
    if (columns.isEmpty()) return;
    QSqlQuery q(m_db.Sql());
    if (!Query(q, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(columns.join(QLatin1Char(',')), Quoted(m_table.Name)),
               {row}) ||
        !Next(q))
        return;
    for (size_t k = 0; k < which.size(); ++k) {
        m_record.Values[which[k]] = FromStored(m_table.Fields[which[k]], q.value(static_cast<int>(k)));
        m_record.Loaded[which[k]] = true;
    }
}

QVariant TTableView::ReadStored(int field) {
    LoadRecord();
    // A negative row id means there is no current record.
    if (m_record.RowId < 0) return {};
    const auto f = static_cast<size_t>(field);
    if (!m_record.Loaded[f]) {
        QSqlQuery q(m_db.Sql());
        if (Query(q, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(Quoted(m_table.Fields[f].Name), Quoted(m_table.Name)),
                  {m_record.RowId}) &&
            Next(q))
            m_record.Values[f] = FromStored(m_table.Fields[f], q.value(0));
        // Marked even when the read failed, so the field stays null for this record instead of
        // being queried again at each access.
        m_record.Loaded[f] = true;
    }
    return m_record.Values[f];
}

QString TTableView::LookupExpression(const TLookupDesign& lookup) const {
    // Each hop wraps the expression so far as the key of the next subselect, so the first hop ends
    // up innermost. Key "Street" with hops (Streets, District) and (Districts, Name) reads Name of
    // the district whose ID is the District of that street. A missing row gives NULL, which
    // carries through to the end.
    QString key = QStringLiteral("t.") + Quoted(lookup.KeyField);
    for (const auto& [table, field] : lookup.Path)
        key = QStringLiteral("(SELECT %1 FROM %2 WHERE \"ID\"=%3 LIMIT 1)").arg(Quoted(field), Quoted(table), key);
    return QStringLiteral("substr(%1,1,%2)").arg(key).arg(lookup.Width);
}

QVariant TTableView::Value(const QString& field) {
    const int f = FieldIndex(field);
    if (f >= 0) {
        // An edit shows its own changes first and the stored value for untouched fields. In a new
        // row, fields not yet set are null.
        if ((m_state == TState::Edit || m_state == TState::Insert) && m_changed[static_cast<size_t>(f)])
            return m_buffer[static_cast<size_t>(f)];
        if (m_state == TState::Insert) return {};
        return ReadStored(f);
    }
    const int l = LookupIndex(field);
    // A name that is neither a field nor a lookup gives a null value, not an error.
    if (l < 0) return {};
    LoadRecord();
    if (m_record.RowId < 0) return {};
    if (!m_record.LookupsLoaded) {
        // The first lookup asked for reads all of them in one query. The flag is set beforehand,
        // so a failure leaves them null and is not retried for this record. They follow the stored
        // row, so a key changed in an open edit shows after Post.
        m_record.LookupsLoaded = true;
        m_record.Lookups.assign(m_design.Lookups.size(), QVariant());
        QStringList columns;
        for (const auto& lookup : m_design.Lookups) columns << LookupExpression(lookup);
        QSqlQuery q(m_db.Sql());
        if (Query(q, QStringLiteral("SELECT %1 FROM %2 AS t WHERE rowid=?").arg(columns.join(QLatin1Char(',')), Quoted(m_table.Name)),
                  {m_record.RowId}) &&
            Next(q))
            for (size_t i = 0; i < m_design.Lookups.size(); ++i)
                m_record.Lookups[i] = q.value(static_cast<int>(i)).toString();
    }
    return m_record.Lookups[static_cast<size_t>(l)];
}

// These four build on Value, so a null or unknown field gives empty text, 0, 0.0 or false.
QString TTableView::Text(const QString& field) { return Value(field).toString(); }
int TTableView::Int(const QString& field) { return Value(field).toInt(); }
double TTableView::Float(const QString& field) { return Value(field).toDouble(); }
bool TTableView::Bool(const QString& field) { return Value(field).toBool(); }

QByteArray TTableView::Bytes(const QString& field) {
    const QVariant v = Value(field);
    // Binary memos come back unchanged; text is encoded as UTF-8.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

bool TTableView::ForEach(const QStringList& fields, const std::function<void(const std::vector<QVariant>&)>& visit) {
    EnsureListed();
    // Reads stored values, so an open edit is not seen, and leaves the cursor where it is.
    if (!Active()) return false;
    std::vector<const TFieldDesign*> designs;
    QStringList columns{QStringLiteral("rowid")};
    for (const auto& f : fields) {
        const int i = FieldIndex(f);
        if (i < 0) return Fail(QStringLiteral("no field ") + f);
        designs.push_back(&m_table.Fields[static_cast<size_t>(i)]);
        columns << Quoted(f);
    }
    if (m_rows.empty()) return true;
    // The rows are read in stored order, one pass through the table rather
    // than a jump per row along the view's index, and visited in the view's order.
    std::unordered_map<qint64, size_t> position;
    position.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) position.emplace(m_rows[i], i);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), Quoted(m_table.Name));
    QVariantList params;
    if (!BuildWhere(sql, params)) return true;
    QSqlQuery q(m_db.Sql());
    if (!Query(q, sql, params)) return false;
    const size_t width = designs.size();
    // One flat block in view order: with two fields, the row at position 3 uses slots 6 and 7. The
    // whole result is held in memory before the first visit.
    std::vector<QVariant> table(m_rows.size() * width);
    std::vector<bool> found(m_rows.size(), false);
    while (Next(q)) {
        auto it = position.find(q.value(0).toLongLong());
        if (it == position.end()) continue;  // left out by the filter function
        found[it->second] = true;
        for (size_t k = 0; k < width; ++k)
            table[it->second * width + k] = FromStored(*designs[k], q.value(static_cast<int>(k) + 1));
    }
    std::vector<QVariant> row(width);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // A row that was listed but has since gone from the table is passed over.
        if (!found[i]) continue;
        for (size_t k = 0; k < width; ++k) row[k] = std::move(table[i * width + k]);
        // The same vector is filled again for the next row, so a visitor must copy what it keeps.
        // It must not make this view list its rows again, as the loop runs over m_rows.
        visit(row);
    }
    return true;
}

// ---- writing --------------------------------------------------------------------------------

void TTableView::Edit() {
    if (!Active() || m_state != TState::Browse) return;
    // Editing an empty view starts a new row instead.
    if (IsEmpty()) {
        Append();
        return;
    }
    // The hook runs while the view is still browsing, so SetValue inside it has no effect. It may
    // move the cursor, since the record is loaded afterwards.
    if (BeforeEdit) BeforeEdit(*this);
    // Needed even when no field is read, because Post takes the row to update from m_record.
    LoadRecord();
    m_buffer.assign(m_table.Fields.size(), QVariant());
    m_changed.assign(m_table.Fields.size(), false);
    m_state = TState::Edit;
}

void TTableView::Append() {
    if (!Active()) return;
    if (m_state != TState::Browse) Cancel();
    if (BeforeInsert) BeforeInsert(*this);
    m_buffer.assign(m_table.Fields.size(), QVariant());
    m_changed.assign(m_table.Fields.size(), false);
    // Must come before the master's values are set, because SetValue ignores calls outside an
    // edit.
    m_state = TState::Insert;
    // A new detail row belongs to the master's current record.
    if (m_master)
        for (int i = 0; i < m_design.DetailFields.size() && i < m_design.MasterFields.size(); ++i)
            SetValue(m_design.DetailFields[i], m_master->Value(m_design.MasterFields[i]));
}

void TTableView::SetValue(const QString& field, const QVariant& value) {
    if (m_state != TState::Edit && m_state != TState::Insert) return;
    const int f = FieldIndex(field);
    if (f < 0) return;
    // Kept as given and converted in Post, so until then Value returns the full text even if it
    // will be cut.
    m_buffer[static_cast<size_t>(f)] = value;
    m_changed[static_cast<size_t>(f)] = true;
}

void TTableView::Cancel() {
    if (m_state != TState::Edit && m_state != TState::Insert) return;
    // The record cache and the cursor were not touched by the edit, so nothing has to be read
    // again.
    m_state = TState::Browse;
    m_buffer.clear();
    m_changed.clear();
}

bool TTableView::Post() {
    if (m_state != TState::Edit && m_state != TState::Insert) return true;
    // Runs with the edit still open, so the hook can set or correct fields and they are written
    // too.
    if (BeforePost) BeforePost(*this);
    QStringList columns, written;
    QVariantList values;
    // Only fields that were set are written, so an untouched memo is neither read nor rewritten,
    // and unset fields of a new row take the table's defaults.
    for (size_t i = 0; i < m_table.Fields.size(); ++i)
        if (m_changed[i]) {
            written << m_table.Fields[i].Name;
            columns << Quoted(m_table.Fields[i].Name);
            values << ToStored(m_table.Fields[i], m_buffer[i]);
        }
    QSqlQuery q(m_db.Sql());
    qint64 row = m_record.RowId;
    if (m_state == TState::Insert) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        q.prepare(columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(m_table.Name))
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(Quoted(m_table.Name), columns.join(QLatin1Char(',')),
                                               marks.join(QLatin1Char(','))));
    } else {
        // An edit that changed nothing ends without a write or a notice to the database.
        if (columns.isEmpty()) {
            Cancel();
            return true;
        }
        // The join supplies all but the last =?, so two columns give "A"=?,"B"=? and the row id is
        // bound last.
        q.prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE rowid=?")
                      .arg(Quoted(m_table.Name), columns.join(QStringLiteral("=?,"))));
        values << row;
    }
    Bind(q, values);
    if (!q.exec()) return Fail(q.lastError());  // the edit stays open to be mended or cancelled
    // Must run while m_state still tells an insert from an update. An update names the fields
    // written; an insert passes an empty list.
    m_db.NoteWrite(m_table.Name, m_state == TState::Insert ? QStringList() : written);
    if (m_state == TState::Insert) row = q.lastInsertId().toLongLong();
    // Releases the statement before the table is read again; the new row's id has to be taken from
    // it first.
    q = QSqlQuery();
    m_state = TState::Browse;
    m_buffer.clear();
    m_changed.clear();
    // List again and stay on the posted row (or near it when the filter now hides it).
    const int pos = std::max(m_pos, 0);
    Invalidate();
    EnsureListed();
    // A new or re-sorted row is found at its new place. If it is not listed, the old position is
    // used, at most the last row: from 4 with four rows left, 3.
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end()) MoveTo(static_cast<int>(it - m_rows.begin()));
    else if (!m_rows.empty()) MoveTo(std::min(pos, static_cast<int>(m_rows.size()) - 1));
    m_eof = m_bof = false;
    return true;
}

bool TTableView::Delete() {
    if (!Active()) return false;
    // An open edit or insert is dropped, and the row under the cursor is the one deleted.
    if (m_state != TState::Browse) Cancel();
    if (IsEmpty()) return false;
    if (BeforeDelete) BeforeDelete(*this);
    // The hook may have changed the listing, so the cursor is checked again before its row is
    // used.
    EnsureListed();
    if (m_pos < 0) return false;
    const int pos = m_pos;
    QSqlQuery q(m_db.Sql());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(Quoted(m_table.Name)));
    q.addBindValue(m_rows[static_cast<size_t>(pos)]);
    if (!q.exec()) return Fail(q.lastError());
    m_db.NoteWrite(m_table.Name);
    q = QSqlQuery();
    Invalidate();
    EnsureListed();
    // The same position now holds the row that followed. Deleting position 2 of five stays at 2;
    // deleting the last, 4, moves to 3.
    if (!m_rows.empty()) MoveTo(std::min(pos, static_cast<int>(m_rows.size()) - 1));
    m_eof = m_rows.empty();
    return true;
}

}  // namespace urbis::data
