#pragma once

#include "platform/data/connection.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace talven::data {

enum CursorTypeEnum {
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};
enum LockTypeEnum { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };
inline constexpr int adCmdUnspecified = -1;

class Recordset;

// One column of the current row, read and written by name.
class Field {
public:
    QVariant Value() const;
    void setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(Recordset& recordset, int column) : recordset_(recordset), column_(column) {}
    Recordset& recordset_;
    int column_;
};

// The rows of a query, read at once when it opens (so RecordCount is the true count whatever
// the cursor), with a current row. A recordset opened with a lock other than read-only is
// updatable and must have a source of the form "SELECT * FROM table WHERE condition": AddNew
// starts a new row, Fields(name).setValue changes the current one, and Update writes it (an
// INSERT of the columns set, or an UPDATE of the changed columns of the rows the condition
// selects).
class Recordset {
public:
    void Open(const QString& source, const Connection& connection, CursorTypeEnum cursorType,
              LockTypeEnum lockType, const QVariantList& values = {});
    bool isOpen() const { return open_; }
    long RecordCount() const;
    // The data access library calls this EOF, a name C++ reserves for its own use.
    bool IsEOF() const;
    void MoveNext();
    Field Fields(const QString& name);
    void AddNew();
    void Update();
    // Drops a pending new row or unsaved changes.
    void CancelUpdate();
    void Close();

private:
    friend class Field;
    void requireOpen() const;
    void requireCurrentRow() const;
    void insertRow();
    void updateRows();

    Connection connection_;
    bool open_ = false;
    bool updatable_ = false;
    QString table_;
    QString condition_;
    QVariantList conditionValues_;
    QSqlRecord columns_;
    QList<QVariantList> rows_;
    qsizetype current_ = 0;
    bool adding_ = false;
    QVariantList edited_;
    QList<bool> changed_;
};

} // namespace talven::data
