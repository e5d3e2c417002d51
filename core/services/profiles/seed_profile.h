// Carries settings over into a new profile: a profile opened for the first time starts with the previous
// profile's settings row, its first-run set-up state and its interface state, and nothing else.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QFuture>

#include <memory>

namespace sorel {

// Runs on `next`'s worker; does nothing when `next` already has a settings row.
QFuture<void> seedProfile(std::shared_ptr<SqliteConnection> previous, std::shared_ptr<SqliteConnection> next);

} // namespace sorel
