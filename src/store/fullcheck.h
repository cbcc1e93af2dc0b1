// What the database's connection and its background check share: the
// check's state and the keyed open of the file.
#pragma once

#include "database.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace store {

// The background check's state, shared with its thread.
struct Database::FullCheck {
    std::atomic<bool> done{false};
    std::atomic<bool> damaged{false};
    std::mutex guard; // held while the connection is interrupted or closed
    sqlite3* connection = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> yield{false}; // a write of the desk waits for the check
};

// Opens the file with its key and cipher page size; nothing is read yet.
int openKeyed(const QByteArray& file, const QByteArray& key, int flags, int pageSize, sqlite3** out);

} // namespace store
