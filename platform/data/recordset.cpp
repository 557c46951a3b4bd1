/*
 * Keeps a query's whole result in memory and turns edits of it into parameterized INSERT and
 * UPDATE statements. Open fills rows_ and, for an updatable source, splits out the table and
 * condition that the later statements are built from. Edits go to edited_, a full copy of one row,
 * with changed_ marking the columns to write. Update sends those columns, stores edited_ in rows_
 * and clears the buffer. An edit is pending while adding_ is set or edited_ is not empty.
 */
#include "platform/data/recordset.h"

#include "platform/data/data_error.h"

#include <QRegularExpression>
#include <QSqlField>

namespace talven::data {

namespace {

// The table and condition of an updatable source.
bool splitUpdatableSource(const QString& source, QString* table, QString* condition) {
    // "SELECT * FROM t WHERE id = ?;" gives the table "t" and the condition "id = ?". The lazy
    // match of the condition leaves trailing spaces and one semicolon out of it. A column list or
    // a missing WHERE does not match.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+([\w.\[\]"]+)\s+WHERE\s+(.+?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(source);
    if (!match.hasMatch()) {
        return false;
    }
    *table = match.captured(1);
    *condition = match.captured(2);
    return true;
}

} // namespace

QVariant Field::Value() const {
    recordset_.requireOpen();
    // A pending edit is read from the buffer, so a value just set is seen before Update; a column
    // not yet set in a new row reads as an invalid QVariant.
    if (recordset_.adding_ || !recordset_.edited_.isEmpty()) {
        return recordset_.edited_[column_];
    }
    recordset_.requireCurrentRow();
    return recordset_.rows_[recordset_.current_][column_];
}

void Field::setValue(const QVariant& value) {
    recordset_.requireOpen();
    if (!recordset_.updatable_) {
        throw toolkit::ToolkitError(
            adErrFeatureNotAvailable,
            QStringLiteral("Current Recordset does not support updating. This may be a "
                           "limitation of the provider, or of the selected locktype."));
    }
    // The first change copies the current row and later ones add to that copy. rows_ keeps the old
    // values until Update, which is what lets CancelUpdate simply drop the buffer. For a new row
    // AddNew has already made it.
    if (!recordset_.adding_ && recordset_.edited_.isEmpty()) {
        recordset_.requireCurrentRow();
        recordset_.edited_ = recordset_.rows_[recordset_.current_];
        recordset_.changed_ = QList<bool>(recordset_.columns_.count(), false);
    }
    recordset_.edited_[column_] = value;
    recordset_.changed_[column_] = true;
}

void Recordset::Open(const QString& source, const Connection& connection,
                     CursorTypeEnum /*cursorType*/, LockTypeEnum lockType,
                     const QVariantList& values) {
    // Closing first and setting open_ last means that a failure in between leaves a recordset that
    // requireOpen() refuses.
    Close();
    updatable_ = lockType != adLockReadOnly;
    if (updatable_ && !splitUpdatableSource(source, &table_, &condition_)) {
        throw toolkit::ToolkitError(
            adErrFeatureNotAvailable,
            QStringLiteral("An updatable recordset needs a source of the form SELECT * FROM "
                           "table WHERE condition"));
    }
    QSqlQuery query = connection.runQuery(source, values);
    columns_ = query.record();
    while (query.next()) {
        const QSqlRecord row = query.record();
        QVariantList rowValues;
        rowValues.reserve(row.count());
        for (int column = 0; column < row.count(); ++column) {
            rowValues.append(row.value(column));
        }
        rows_.append(rowValues);
    }
    // next() returns false at the end of the rows and on a failed fetch alike; only the error
    // tells a complete result from one cut short.
    if (query.lastError().isValid()) {
        raiseDatabaseError(query.lastError());
    }
    for (int column = 0; column < columns_.count(); ++column) {
        columns_.setValue(column, QVariant());
    }
    connection_ = connection;
    conditionValues_ = values;
    open_ = true;
}

void Recordset::requireOpen() const {
    if (!open_) {
        throw toolkit::ToolkitError(
            adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."));
    }
}

void Recordset::requireCurrentRow() const {
    // current_ runs from 0 to rows_.size(), and the size itself means past the end: with 3 rows, 0
    // to 2 are rows and 3 is EOF. An empty result is therefore at EOF from the start.
    if (current_ >= rows_.size()) {
        throw toolkit::ToolkitError(
            adErrNoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                           "Requested operation requires a current record."));
    }
}

long Recordset::RecordCount() const {
    requireOpen();
    return long(rows_.size());
}

bool Recordset::IsEOF() const {
    requireOpen();
    return current_ >= rows_.size();
}

void Recordset::MoveNext() {
    requireOpen();
    requireCurrentRow();
    ++current_;
}

Field Recordset::Fields(const QString& name) {
    requireOpen();
    const int column = columns_.indexOf(name);
    if (column < 0) {
        throw toolkit::ToolkitError(
            adErrItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the "
                           "requested name or ordinal. (%1)")
                .arg(name));
    }
    // The Field refers to this recordset and must not outlive it. It holds no row, so it reads the
    // row that is current when it is used.
    return Field(*this, column);
}

void Recordset::AddNew() {
    requireOpen();
    if (!updatable_) {
        throw toolkit::ToolkitError(
            adErrFeatureNotAvailable,
            QStringLiteral("Current Recordset does not support updating. This may be a "
                           "limitation of the provider, or of the selected locktype."));
    }
    adding_ = true;
    // Starting with no column marked leaves those never set out of the INSERT, so the database
    // fills them in.
    edited_ = QVariantList(columns_.count());
    changed_ = QList<bool>(columns_.count(), false);
}

void Recordset::CancelUpdate() {
    adding_ = false;
    edited_.clear();
    changed_.clear();
}

void Recordset::Update() {
    requireOpen();
    if (!adding_ && edited_.isEmpty()) {
        return;
    }
    if (adding_) {
        // The statement runs before rows_ changes: if it throws, the cached rows and the pending
        // edit stay as they were. The row then cached is edited_, not what the server stored, so
        // values the database filled in do not appear in it.
        insertRow();
        rows_.append(edited_);
        current_ = rows_.size() - 1;
    } else {
        updateRows();
        rows_[current_] = edited_;
    }
    CancelUpdate();
}

void Recordset::insertRow() {
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int column = 0; column < columns_.count(); ++column) {
        // The three lists grow together, which keeps the nth mark with the nth value: with only
        // name and note set, the statement reads "(name, note) VALUES (?, ?)".
        if (changed_[column]) {
            names.append(columns_.fieldName(column));
            marks.append(QStringLiteral("?"));
            values.append(edited_[column]);
        }
    }
    connection_.Execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table_, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

// The rows the source's condition selected: the row identity of the table is its condition.
void Recordset::updateRows() {
    QStringList assignments;
    QVariantList values;
    for (int column = 0; column < columns_.count(); ++column) {
        if (changed_[column]) {
            assignments.append(columns_.fieldName(column) + QStringLiteral(" = ?"));
            values.append(edited_[column]);
        }
    }
    if (assignments.isEmpty()) {
        return;
    }
    // Values are bound in the order of their marks, and SET comes before WHERE: changing name
    // where id = 7 binds the new name, then 7.
    values.append(conditionValues_);
    // arg() with several strings substitutes them in one pass, so a percent sign in the condition,
    // as in a LIKE pattern, is not taken for a placeholder.
    connection_.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(table_, assignments.join(QStringLiteral(", ")), condition_),
                        values);
}

void Recordset::Close() {
    open_ = false;
    updatable_ = false;
    table_.clear();
    condition_.clear();
    conditionValues_.clear();
    columns_.clear();
    rows_.clear();
    current_ = 0;
    CancelUpdate();
    connection_ = Connection();
}

} // namespace talven::data
