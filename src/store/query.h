// Query objects: a statement, its result, a cursor over it, and row writes
// (append or edit, assign, post). A result keeps its text columns and row
// ids; blob columns (photos) are read on demand for the current row only.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace store {

// One condition of a select; every value is bound, never spliced.
struct Condition {
    enum Kind { Equals, IsNull, NotEmpty, Like, Earlier, Later };
    Kind kind = Equals;
    QString column;
    QVariant value;
};

// A select built from a fixed column list, a table, conditions that must all
// hold, grouping and ordering. Column and table names are the program's own.
struct Select {
    QString table;
    QStringList columns;            // empty: every column
    QList<Condition> where;
    QStringList groupBy;
    QStringList orderBy;

    Select& eq(const QString& column, const QVariant& value) { where.append({Condition::Equals, column, value}); return *this; }
    Select& isNull(const QString& column) { where.append({Condition::IsNull, column, {}}); return *this; }
    Select& notEmpty(const QString& column) { where.append({Condition::NotEmpty, column, {}}); return *this; }
    Select& like(const QString& column, const QString& pattern) { where.append({Condition::Like, column, pattern}); return *this; }
    Select& earlier(const QString& column, const QVariant& moment) { where.append({Condition::Earlier, column, moment}); return *this; }
    Select& later(const QString& column, const QVariant& moment) { where.append({Condition::Later, column, moment}); return *this; }

    // Statement text and its parameters. With editable, the row id rides
    // along as a hidden last column so a row can be edited and posted, and
    // photo columns are selected as their length only (read on demand).
    QString sql(bool editable, QVariantList* params) const;
};

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Database* db = nullptr, QObject* parent = nullptr);

    void setDatabase(Database* db) { db_ = db; }
    Database* database() const { return db_; }

    // Replaces the statement; the query is closed.
    void setSql(const QString& sql, const QVariantList& params = {});
    void setSelect(const Select& select);
    const QString& sql() const { return sql_; }
    // Closes the query and clears its statement.
    void clear();

    Status open();
    void close();
    bool isOpen() const { return open_; }
    // Re-reads the result of the current statement, keeping the position.
    Status refresh();

    int rowCount() const { return int(rows_.size()); }
    int position() const { return pos_; }
    void first();
    void next();
    void last();
    void moveTo(int row);
    bool eof() const { return pos_ >= rowCount(); }
    bool bof() const { return pos_ <= 0; }

    QStringList columnNames() const;
    bool hasColumn(const QString& column) const { return index_.contains(column); }
    // Current row; null reads as empty text. Blob columns are read from the
    // database when first asked for on the current row.
    QString text(const QString& column) const;
    bool isNull(const QString& column) const;
    QByteArray blob(const QString& column) const;
    // The preview of a photo column of the current row (a picture a few
    // hundred pixels wide, see photostore.h); null when there is no photo,
    // empty when the photo cannot be decoded. A result that is not of one of
    // our tables gives the whole photo. small: the small preview, for a box
    // no larger than photostore::kSmallSide on either side.
    QByteArray preview(const QString& column, bool small = false) const;
    // The table of an editable result and the current row's id (-1: none).
    const QString& table() const { return table_; }
    qint64 rowId() const;
    QVariant value(const QString& column) const;
    // Blob values the query holds in memory (those of the current row that
    // have been read).
    int heldBlobCount() const;
    // The first column of every row, for filling a list.
    QStringList firstColumn() const;

    // Starts a new row of table; assign columns, then post.
    void append(const QString& table);
    // Puts the current row into edit; needs a result from setSelect.
    Status edit();
    void setValue(const QString& column, const QVariant& value);
    void setText(const QString& column, const QString& text) { setValue(column, text); }
    void setBlob(const QString& column, const QByteArray& bytes) { setValue(column, bytes); }
    void setDateTime(const QString& column, const QDateTime& moment);
    Status post();
    void cancel();
    bool editing() const { return mode_ != Browse; }
    // A new row is being written (append), not the current one (edit).
    bool appending() const { return mode_ == Inserting; }

    // Runs the statement as a command that returns no rows.
    Status exec();

signals:
    void rowChanged();
    void reset();

private:
    enum Mode { Browse, Inserting, Editing };
    Status fetch();
    Status fetchFromServer();
    void setPos(int pos);
    // The blob of a cell held as a marker, read for the current row.
    QVariant loadBlob(int column) const;
    // The column is a photo of an editable result of one of our tables.
    bool isStoredPhoto(int column) const;
    void dropHeldBlobs() const;

    Database* db_ = nullptr;
    QString sql_;
    QVariantList params_;
    QString table_;         // table of an editable select
    bool editable_ = false;
    bool open_ = false;
    QStringList columns_;   // visible columns
    QHash<QString, int> index_;
    QList<QVariantList> rows_;
    QList<qint64> rowIds_;
    int pos_ = 0;
    // Blobs of the current row read so far, by column.
    mutable QHash<int, QByteArray> held_;
    mutable int heldRow_ = -1;

    Mode mode_ = Browse;
    QString writeTable_;
    QList<QPair<QString, QVariant>> assigned_;
};

} // namespace store
