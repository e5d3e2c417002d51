// Reads and writes the settings row ("Parametre", IDParametre 1) of a profile's user database.
//
// The row's columns are also the settings' exchange form for the configuration export and backups, so the
// mapping is public (`fromRow`, `toRow`). The legacy preferences store of other platforms does not exist here:
// a profile without a row starts from the defaults.
#pragma once

#include "core/json/json_fwd.h"

#include "core/models/settings/app_settings.h"
#include "core/services/database/sqlite_connection.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class SettingsService {
public:
    // Reads the row; writes the defaults at once when there is none. A column holding a value of the wrong type
    // falls back to that column's default and is logged in one line; it never stops the opening.
    static QCoro::Task<std::shared_ptr<SettingsService>> open(std::shared_ptr<SqliteConnection> user);

    const AppSettings& current() const { return current_; }
    // Sets `current` and writes the row (update, else insert) on the database's worker.
    QFuture<void> save(const AppSettings& settings);

    // Column names written and read, in the order of `toRow`.
    static const QStringList& columns();
    static std::vector<SqlValue> toRow(const AppSettings& settings);
    // `row` holds the values of `columns()`; `badColumns` receives the columns whose type was wrong.
    static AppSettings fromRow(const std::vector<SqlValue>& row, QStringList* badColumns = nullptr);
    // The row as one JSON object, column name to value (the backups' and the account's form of the settings).
    static Json rowJson(const AppSettings& settings);
    // The settings of such an object; a missing column, or one of another type, takes its default.
    static AppSettings fromRowJson(const Json& object);

private:
    explicit SettingsService(std::shared_ptr<SqliteConnection> user)
        : user_(std::move(user))
    {
    }
    std::shared_ptr<SqliteConnection> user_;
    AppSettings current_;
};

} // namespace sorel
