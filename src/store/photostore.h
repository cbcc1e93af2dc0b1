// Where photos live. The business's tables keep their photo columns, but a
// photo's bytes are stored in a table of their own (zhaopian), keyed by the
// table, row id and column they belong to, so that changing a row's text
// never rewrites its photos. Beside every photo a preview is kept (yulan):
// the picture scaled to what a desk shows, so that showing a vehicle reads
// kilobytes instead of megabytes. A second, small preview (xiaotu) serves
// the small slots and query rows: a few kilobytes, decoded in a fraction of
// the preview's time. Deleting a row deletes its photos and previews
// (triggers, same transaction).
//
// Databases of earlier versions hold photos in the row itself; every read
// here falls back to that copy, and writing a photo moves it out of the row.
// movePhotosOutOfRows() and buildPreviews() finish the move once, in slices.
#pragma once

#include "database.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QThreadPool;

namespace store::photostore {

// The photo and preview tables.
const QString& photoTable();
const QString& previewTable();
const QString& smallPreviewTable();

// The longest side of a preview, in pixels: the largest box a desk shows a
// photo in.
constexpr int kPreviewSide = 400;
// The longest side of a small preview: it serves any box whose sides are
// both no longer.
constexpr int kSmallSide = 128;

// The three tables, their keys and the delete triggers of every table with
// photo columns; kept when present (an older database gets them at open).
Status createTables(Database& db);
// The database has the photo and preview tables.
bool hasTables(Database& db);

// An SQL expression giving the length of the photo of column in the row
// whose row id is rowIdExpr (a qualified expression such as V._rowid_),
// null when there is none. inRow is the row's own photo column (for rows of
// earlier versions); it reads no photo page.
QString lengthSql(const QString& table, const QString& rowIdExpr, const QString& column, const QString& inRow);

// The whole photo; a null QByteArray when the row has none.
Status readPhoto(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out);

// The preview of a photo. A photo without a preview yet (written by an
// earlier version) gets it now, from the whole photo, and it is stored.
// Null when the row has no photo; empty (not null) when the photo cannot
// be decoded, so that it is not tried again at every view.
Status readPreview(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out);

// The small preview of a photo: as readPreview, made (from the preview)
// and stored when missing.
Status readSmallPreview(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out);

// Stores a photo and its previews (a null or empty value removes them all),
// and clears the row's own copy of an earlier version. Run inside the
// caller's transaction; preview and small, when given, are
// makePreview(bytes) and makeSmallPreview(preview) computed before.
Status writePhoto(Database& db, const QString& table, qint64 rowId, const QString& column, const QByteArray& bytes,
                  const QByteArray* preview = nullptr, const QByteArray* small = nullptr);

// The preview of JPEG bytes: scaled to kPreviewSide on the longest side
// (never enlarged), JPEG. Empty when the bytes cannot be decoded. Bytes
// given to preparePreview before get the preview made then (waiting for it
// when it is still being made).
QByteArray makePreview(const QByteArray& jpeg);
// The small preview, made from a preview (or any JPEG): kSmallSide on the
// longest side, never enlarged. Empty when the bytes cannot be decoded.
QByteArray makeSmallPreview(const QByteArray& preview);

// Starts making the preview of JPEG bytes that are about to be stored (a
// photo just imported or taken) on a worker thread, so that the write that
// stores them finds it ready. The previews are kept by the bytes' content
// (a few at most, the oldest dropped), so a preview is only ever used for
// the very bytes it was made of.
void preparePreview(const QByteArray& jpeg);

// The workers that decode, fit and scale pictures. They are not Qt's global
// pool: the paint engine splits the fill of a tall area over that pool and
// waits for it, so a fill queued behind photo decodes would hold the desk's
// paint until a decode ends.
QThreadPool* pictureWorkers();

// Progress of the slices below: work done and work in all.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Moves the photos that rows of earlier versions hold into the photo table,
// a slice of rows per transaction: resumable after a kill, the file grows by
// at most a slice. moved (optional) gets the number of photos moved.
Status movePhotosOutOfRows(Database& db, const Progress& progress = {}, qint64* moved = nullptr);

// Makes the missing previews, a slice of photos per transaction; resumable
// and idempotent. made (optional) gets the number made.
Status buildPreviews(Database& db, const Progress& progress = {}, qint64* made = nullptr);
// Makes the missing small previews from the previews, the same way; run
// after buildPreviews. made (optional) gets the number made.
Status buildSmallPreviews(Database& db, const Progress& progress = {}, qint64* made = nullptr);

} // namespace store::photostore
