// A table view: one named way of looking at a table, with its own order,
// filter, master link, lookup fields, events and current record — the cursor
// through which the program reads and writes its tables.
//
// The view holds only the row ids of its rows in order; the current record is
// read when it is first asked for, and memo and blob fields only when read.
// Rows are (re)listed lazily: after a change of order, filter or master record
// the next access lists them again.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/database.h"
#include "data/schema.h"

class QSqlError;
class QSqlQuery;

namespace urbis::data {

class TTableView {
public:
    enum class TState { Inactive, Browse, Edit, Insert };
    // Decides on a row from the values of the fields given with it.
    using TFilterFunction = std::function<bool(const std::vector<QVariant>& values)>;
    using TEvent = std::function<void(TTableView&)>;

    TTableView(TViewDesign design, const TTableDesign& table, TDatabase& db);
    ~TTableView();
    TTableView(const TTableView&) = delete;
    TTableView& operator=(const TTableView&) = delete;

    const QString& Name() const { return m_design.Name; }
    const TViewDesign& Design() const { return m_design; }
    const TTableDesign& Table() const { return m_table; }
    TDatabase& Database() { return m_db; }
    const QString& LastError() const { return m_error; }

    // ---- opening ------------------------------------------------------------------------
    // False (the view stays closed) when the stored table cannot be read this
    // way; `verified`: the schema upkeep has just checked every field it reads.
    bool Open(bool verified = false);
    void Close();
    bool Active() const { return m_state != TState::Inactive; }
    TState State() const { return m_state; }
    // Lists the rows again, staying on the current row when it is still there.
    void Refresh();

    // ---- order, filter, master link -----------------------------------------------------
    bool SetIndexName(const QString& index);  // false: the table has no such index
    const QString& IndexName() const { return m_design.IndexName; }
    // Filter text in the catalogue's language; "?" marks take `params` in turn.
    // Applies, with the filter function, while the filtered switch is on.
    bool SetFilter(const QString& text, const QVariantList& params = {});
    const QString& FilterText() const { return m_design.FilterText; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_design.Filtered; }
    void SetFilterFunction(QStringList fields, TFilterFunction function);
    // The filter function's answers changed (its list was rewritten).
    void FilterChanged() { Invalidate(); }
    void SetMaster(TTableView* master, QStringList detailFields, QStringList masterFields);
    TTableView* Master() const { return m_master; }

    // ---- moving ---------------------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof();
    bool Bof();
    bool IsEmpty();
    int RecordCount();
    int RecNo();  // 0-based position, -1 when empty
    bool Listed() const { return m_listed; }  // rows listed since the last change (else: at the first)
    // Moves to the first row (in order) whose field equals value.
    bool Locate(const QString& field, const QVariant& value);
    // Moves to the stored row with this row id, when the view shows it.
    bool LocateRow(qint64 rowId);

    // ---- reading the current record -------------------------------------------------------
    // Designed fields and lookup fields; null for no record or no value.
    QVariant Value(const QString& field);
    QString Text(const QString& field);
    int Int(const QString& field);
    double Float(const QString& field);
    bool Bool(const QString& field);
    QByteArray Bytes(const QString& field);  // blob or memo content
    bool IsNull(const QString& field) { return Value(field).isNull(); }

    // Reads the given fields of every row in order with one query, without
    // moving the current record.
    bool ForEach(const QStringList& fields, const std::function<void(const std::vector<QVariant>&)>& visit);

    // The SQL that reads a lookup field of this view, over the table named "t".
    QString LookupExpression(const TLookupDesign& lookup) const;
    // The SQL order of the view's rows.
    QString OrderBy() const;

    // ---- writing --------------------------------------------------------------------------
    void Edit();    // an edit of an empty view is an append
    void Append();
    void SetValue(const QString& field, const QVariant& value);
    void SetBytes(const QString& field, const QByteArray& bytes) { SetValue(field, bytes); }
    bool Post();
    void Cancel();
    bool Delete();

    // ---- events ---------------------------------------------------------------------------
    TEvent BeforeInsert, BeforeEdit, BeforeDelete, BeforePost;

private:
    struct Record {
        qint64 RowId = -1;
        std::vector<QVariant> Values;  // by designed field
        std::vector<bool> Loaded;
        std::vector<QVariant> Lookups;
        bool LookupsLoaded = false;
    };

    int FieldIndex(const QString& field) const;
    int LookupIndex(const QString& field) const;
    void Invalidate();
    void EnsureListed();
    bool ListRows();
    bool BuildWhere(QString& sql, QVariantList& params);
    void MoveTo(int pos);
    void NotifyDetails();
    void LoadRecord();
    QVariant ReadStored(int field);
    bool Fail(const QString& message);
    bool Fail(const QSqlError& error);
    bool Next(QSqlQuery& q);
    bool Query(QSqlQuery& q, const QString& sql, const QVariantList& params);

    TViewDesign m_design;
    const TTableDesign& m_table;
    TDatabase& m_db;
    TState m_state = TState::Inactive;
    QString m_error;

    std::optional<QString> m_filterSql;
    QVariantList m_filterParams, m_filterSqlParams;
    QStringList m_functionFields;
    TFilterFunction m_function;
    TTableView* m_master = nullptr;
    std::vector<TTableView*> m_details;

    bool m_listed = false;
    std::vector<qint64> m_rows;
    std::unordered_map<qint64, int> m_positions;  // made when Locate needs it
    int m_pos = -1;
    bool m_eof = true, m_bof = true;

    Record m_record;  // the current row as read
    std::vector<QVariant> m_buffer;  // the edit buffer (by designed field)
    std::vector<bool> m_changed;
};

// Conversions between designed field values and what SQLite stores.
QVariant ToStored(const TFieldDesign& field, const QVariant& value);
QVariant FromStored(const TFieldDesign& field, const QVariant& stored);

}  // namespace urbis::data
