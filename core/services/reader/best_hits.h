// The best rows of a full-text match, ranked exactly as the index's bm25 with its default weights ranks them,
// without scoring every matching row: once the wanted number of rows is kept, a row whose term counts alone
// (with the shortest length its positions allow) cannot beat the worst kept row is passed over before its length
// is read. The work then follows the page asked for more than the size of the library, and the count of every
// matching row comes from the same scan, one statement that returns no row. The weight of a lone phrase comes from
// that count; the number of rows holding each phrase of a longer expression is kept for later searches on the
// same connection until the database changes.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QString>

#include <vector>

namespace sorel {

struct BestRows {
    std::vector<qint64> rowids; // best first, ties by rowid
    qint64 matched = 0;         // every row the statement matched
};

// The rows `offset` to `offset + count` of the ranking of `table` rows matching the expression bound as ?1.
// `filter` is empty or conditions on the table's columns, joined after "AND", whose parameters follow ?1.
BestRows bestFullTextRows(SqliteDb& db, const QString& table, const QString& filter, std::vector<SqlValue> params,
                          qint64 offset, qint64 count);

} // namespace sorel
