#include "core/services/reader/best_hits.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <queue>
#include <set>

namespace sorel {

namespace {

const char* const kFunction = "sorel_meilleurs";

// One ranking in progress on this thread: the term weights, read at the first row, and the kept scores.
struct Ranking {
    qint64 wanted = 0;
    qint64 matched = 0;
    bool ready = false;
    double averageLength = 0;
    std::vector<double> idf;
    std::vector<double> frequency;
    std::priority_queue<double> kept; // the `wanted` lowest scores so far, the worst on top
};

thread_local Ranking* current = nullptr;

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* counted)
{
    ++*static_cast<qint64*>(counted);
    return SQLITE_OK;
}

// The term weights as bm25 computes them, so that the scores are the same to the last bit.
int prepare(const Fts5ExtensionApi* api, Fts5Context* fts, Ranking& ranking)
{
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    ranking.averageLength = double(tokens) / double(rows);
    const int phrases = api->xPhraseCount(fts);
    ranking.idf.assign(size_t(phrases), 0.0);
    ranking.frequency.assign(size_t(phrases), 0.0);
    for (int i = 0; i < phrases; ++i) {
        qint64 hits = 0;
        rc = api->xQueryPhrase(fts, i, &hits, countRow);
        if (rc != SQLITE_OK)
            return rc;
        double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
        if (idf <= 0.0)
            idf = 1e-6;
        ranking.idf[size_t(i)] = idf;
    }
    ranking.ready = true;
    return SQLITE_OK;
}

// bm25's score (lower is better) for the counted frequencies and a row length, computed in its order.
double score(const Ranking& ranking, double length)
{
    const double k1 = 1.2;
    const double b = 0.75;
    double sum = 0.0;
    for (size_t i = 0; i < ranking.idf.size(); ++i)
        sum += ranking.idf[i]
            * ((ranking.frequency[i] * (k1 + 1.0)) / (ranking.frequency[i] + k1 * (1 - b + b * length / ranking.averageLength)));
    return -1.0 * sum;
}

void rankRow(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int, sqlite3_value**)
{
    Ranking* ranking = current;
    if (!ranking) {
        sqlite3_result_error(result, "sorel_meilleurs hors d'une recherche", -1);
        return;
    }
    int rc = ranking->ready ? SQLITE_OK : prepare(api, fts, *ranking);
    ++ranking->matched;
    // Each phrase's own positions, read in place, give its count and the last matched token.
    int last = -1;
    for (int phrase = 0; rc == SQLITE_OK && phrase < int(ranking->frequency.size()); ++phrase) {
        Fts5PhraseIter iterator;
        int column = 0;
        int offset = 0;
        double found = 0.0;
        rc = api->xPhraseFirst(fts, phrase, &iterator, &column, &offset);
        for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &iterator, &column, &offset)) {
            found += 1.0;
            last = std::max(last, offset);
        }
        ranking->frequency[size_t(phrase)] = found;
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    // A row at least as long as its last matched token: the score it could reach at best.
    const bool full = qint64(ranking->kept.size()) >= ranking->wanted;
    if (full && score(*ranking, double(last + 1)) > ranking->kept.top()) {
        sqlite3_result_double(result, std::numeric_limits<double>::infinity());
        return;
    }
    int tokens = 0;
    rc = api->xColumnSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    const double exact = score(*ranking, double(tokens));
    if (!full) {
        ranking->kept.push(exact);
    } else if (exact < ranking->kept.top()) {
        ranking->kept.pop();
        ranking->kept.push(exact);
    }
    sqlite3_result_double(result, exact);
}

// The connections that have the function; a connection leaves the set when it closes.
std::mutex registeredMutex;
std::set<sqlite3*>& registered()
{
    static std::set<sqlite3*> handles;
    return handles;
}

void forget(void* handle)
{
    const std::lock_guard lock(registeredMutex);
    registered().erase(static_cast<sqlite3*>(handle));
}

void ensureRegistered(SqliteDb& db)
{
    sqlite3* handle = db.handle();
    {
        const std::lock_guard lock(registeredMutex);
        if (registered().contains(handle))
            return;
    }
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (!api || api->xCreateFunction(api, kFunction, handle, rankRow, forget) != SQLITE_OK)
        throw SqliteError(QStringLiteral("Erreur de la base de données : le classement de la recherche est indisponible."));
    const std::lock_guard lock(registeredMutex);
    registered().insert(handle);
}

} // namespace

BestRows bestFullTextRows(SqliteDb& db, const QString& table, const QString& filter, std::vector<SqlValue> params,
                          qint64 offset, qint64 count)
{
    ensureRegistered(db);
    Ranking ranking;
    ranking.wanted = offset + count;
    current = &ranking;
    struct Clear {
        ~Clear() { current = nullptr; }
    } clear;
    // The ranking is the sort key only, so that it runs once a row.
    QString sql = QStringLiteral(R"(SELECT rowid FROM "%1" WHERE "%1" MATCH ?1)").arg(table);
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND ") + filter;
    sql += QStringLiteral(R"( ORDER BY %1("%2"), rowid LIMIT %3 OFFSET %4)").arg(QString::fromLatin1(kFunction), table)
               .arg(count)
               .arg(offset);
    BestRows best;
    for (const auto& row : db.query(sql, params).rows)
        best.rowids.push_back(std::get<qint64>(row.front()));
    best.matched = ranking.matched;
    return best;
}

} // namespace sorel
