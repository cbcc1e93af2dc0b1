// A read-only result for the query grid that reads rows on demand. Opening
// runs the statement for the row ids only (in result order); the shown
// columns are read a page at a time by row id when the grid asks for them,
// and photo columns are never read as bytes (only whether one is present).
#pragma once

#include "database.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>
#include <functional>

namespace queries {

struct ResultColumn {
    QString expr;   // qualified column, e.g. v."车牌号码"
    QString title;  // the column's name as shown
    bool photo = false;
    QString lengthExpr; // a photo's length (null: no photo), from the photo store
};

// One statement of the result grid, built from fixed text; every value is
// a bound parameter.
struct ResultQuery {
    QString code;                 // the query code, e.g. "T10_1_1"
    QString from;                 // tables with aliases and joins
    QStringList keys;             // aliases whose row ids identify a result row
    QString where;                // conditions with ? marks, or empty
    QVariantList params;
    QString orderBy;              // order list
    QList<ResultColumn> columns;
    // Optional test of a row on one more column, applied while the row ids
    // are read (e.g. a moment compared as a date-time).
    QString filterExpr;
    std::function<bool(const QString&)> filter;
    // Per column, a text as wide as the widest the column is meant to show
    // whole: the grid sizes its columns to them and the export fits its
    // columns to what they hold. Empty: the grid's default widths and the
    // export's columns as wide as their titles.
    QStringList widthSamples;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);

    // Runs the query for its row ids; the model is empty on failure.
    store::Status open(store::Database* db, const ResultQuery& query);
    void close();
    bool isOpen() const { return open_; }
    const QString& code() const { return code_; }
    const QStringList& widthSamples() const { return query_.widthSamples; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QStringList titles() const;
    int columnOf(const QString& title) const;
    // The text a cell shows ("(照片)" for a present photo).
    QString text(int row, int column) const;
    QString text(int row, const QString& title) const;

    // Visits every row in result order with its cell texts as UTF-8, in
    // one pass of the query's statement (rows as they are now), outside
    // the grid's cache; the visitor returns false to stop. Fails with the
    // store's error text.
    store::Status walk(const std::function<bool(int row, const QList<QByteArray>& texts)>& visit) const;

    // Pages read for the grid since opening (for checking the laziness).
    int pagesRead() const { return pagesRead_; }
    static constexpr int kPageRows = 64;

    static QString photoMarker() { return QStringLiteral("(照片)"); }

signals:
    // Rows the grid asked for could not be read; once per opened result,
    // delivered after the paint that asked.
    void readFailed(const QString& error);

private:
    using Page = QList<QStringList>;
    store::Status readRows(int first, int count, Page* out) const;
    const Page* page(int number) const;

    store::Database* db_ = nullptr;
    ResultQuery query_;
    QString code_;
    bool open_ = false;
    int keyWidth_ = 1;
    QVector<qint64> ids_;          // keyWidth_ ids per row
    mutable QHash<int, Page> cache_;
    mutable QList<int> recent_;    // page numbers, most recent last
    mutable int pagesRead_ = 0;
    mutable bool failureReported_ = false;
};

} // namespace queries
