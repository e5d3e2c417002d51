// The schema statements of the content and user databases, and their creation and upgrade steps.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QStringList>

namespace sorel::schema {

inline constexpr int contentVersion = 13;
inline constexpr int userVersion = 6;

// The statements that create the content database, in creation order (tables, full-text tables, views, indexes).
const QStringList& contentStatements();
// The statement that creates the view "Vue_Contenus" (recreated by an upgrade).
QString contentViewStatement();
// The statements that create the user database.
const QStringList& userStatements();

void createContent(SqliteDb& db);
void upgradeContent(SqliteDb& db, int oldVersion);
// Drops every table and view, then creates the current schema empty; for content databases too old to migrate.
void rebuildContent(SqliteDb& db);

void createUser(SqliteDb& db);
void upgradeUser(SqliteDb& db, int oldVersion);
// Moves the tables of the earliest user databases (English names) into the current schema.
void migrateUserFromFirstFormat(SqliteDb& db);

} // namespace sorel::schema
