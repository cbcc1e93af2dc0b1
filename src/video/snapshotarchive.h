// The archive of automatic snapshots (table datatimeimage): writing one
// snapshot, and a cursor that walks the pictures of one kind one at a time
// by their time stamps, never holding more than the current picture.
#pragma once

#include "database.h"
#include "photoslot.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace video {

// The three kinds, by the panel that was open when the snapshot was taken.
QString ownerKind();   // registration panel
QString rentalKind();  // rental panel
QString officeKind();  // anything else

// The archive key of a moment: "yyyymmddhhmmss".
QString timeStamp(const QDateTime& moment);
// The viewer's caption of a snapshot: kind and the stamp as a date-time.
QString captionText(const QString& kind, const QString& stamp);

// Writes one snapshot. A time stamp that is stored already is skipped
// (*added false): the key stays unique.
store::Status addSnapshot(store::Database& db, const QString& stamp, const QString& kind, const QByteArray& jpeg,
                          bool* added = nullptr);

// A view of the snapshots of one kind, ordered by time stamp, as a dataset
// with a current row and begin/end flags. The view ends at the newest
// snapshot that existed when it was opened: later snapshots appear only
// when it is opened again.
class ArchiveCursor {
public:
    explicit ArchiveCursor(store::Database* db) : db_(db) {}

    store::Status open(const QString& kind);
    void close();
    bool isOpen() const { return open_; }
    bool isEmpty() const { return stamp_.isEmpty(); }
    // Rows of the view.
    store::Status count(int* rows) const;

    // Moves like a dataset: first sets bof, last sets eof; next at the last
    // row and prior at the first row only set the flag.
    store::Status first();
    store::Status last();
    store::Status next();
    store::Status prior();
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }

    // Deletes the current snapshot; the next one (or the prior one when it
    // was the last) becomes current.
    store::Status remove();

    const QString& kind() const { return kind_; }
    const QString& stamp() const { return stamp_; }
    // The current picture; empty bytes for a row without one.
    store::Status picture(QByteArray* jpeg) const;
    // The current picture as the viewer shows it: its preview and where the
    // whole picture lives (read only for the zoom and the export); empty
    // shown bytes for a row without one.
    store::Status shownPicture(StoredPhoto* photo) const;

private:
    store::Status step(const char* sql, const QVariantList& params, QString* found) const;

    store::Database* db_;
    bool open_ = false;
    QString kind_;
    QString upper_;   // newest stamp of the view
    QString stamp_;   // current row; empty when the view is empty
    bool bof_ = true;
    bool eof_ = true;
};

} // namespace video
