#include "core/services/reader/best_hits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <queue>
#include <utility>
#include <vector>

namespace sorel {

namespace {

const char* const kFunction = "sorel_meilleurs";

// A kept row: its sort key (lower is better) and its row id, which orders equal keys.
using Kept = std::pair<double, qint64>;

// One ranking in progress on this thread: the term weights, read at the first row, and the kept rows.
struct Ranking {
    qint64 wanted = 0;
    qint64 matched = 0;
    bool ready = false;
    // One phrase over the whole index: every matched row holds it, so its weight is known from the count at the
    // end. Until then the rows are ranked on the weightless score, of which the true one is a constant multiple.
    bool weightAtEnd = false;
    sqlite3_int64 rows = 0;
    double averageLength = 0;
    std::vector<double> idf;
    std::vector<double> frequency;
    // The expression's phrases in their order, the rows known to hold some of them, and those counted now.
    QStringList phrases;
    QHash<QString, qint64> known;
    QHash<QString, qint64> counted;
    std::priority_queue<Kept> kept; // the `wanted` best so far, the worst on top
    // While the weight waits: rows just below the worst kept one, which the weight's rounding could bring level
    // with it. Their row id then decides.
    std::vector<Kept> near;
};

thread_local Ranking* current = nullptr;

// A key this far (relatively) below the worst kept one cannot be rounded level with it by the weight.
constexpr double kNear = 1e-9;

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* counted)
{
    ++*static_cast<qint64*>(counted);
    return SQLITE_OK;
}

// bm25's weight of a phrase found in `hits` of `rows` rows.
double weight(sqlite3_int64 rows, qint64 hits)
{
    const double idf = std::log((double(rows) - double(hits) + 0.5) / (double(hits) + 0.5));
    return idf <= 0.0 ? 1e-6 : idf;
}

// The term weights as bm25 computes them, so that the scores are the same to the last bit.
int prepare(const Fts5ExtensionApi* api, Fts5Context* fts, Ranking& ranking)
{
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &ranking.rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    ranking.averageLength = double(tokens) / double(ranking.rows);
    const int phrases = api->xPhraseCount(fts);
    ranking.weightAtEnd = ranking.weightAtEnd && phrases == 1;
    ranking.idf.assign(size_t(phrases), 1.0);
    ranking.frequency.assign(size_t(phrases), 0.0);
    // A phrase's count comes from an earlier search while the database is unchanged; the phrases are named only
    // when the expression gives as many as the index found.
    const bool named = ranking.phrases.size() == phrases;
    for (int i = 0; i < phrases && !ranking.weightAtEnd; ++i) {
        const auto knownHits = named ? ranking.known.constFind(ranking.phrases[i]) : ranking.known.cend();
        qint64 hits = 0;
        if (knownHits != ranking.known.cend()) {
            hits = *knownHits;
        } else {
            rc = api->xQueryPhrase(fts, i, &hits, countRow);
            if (rc != SQLITE_OK)
                return rc;
            if (named)
                ranking.counted.insert(ranking.phrases[i], hits);
        }
        ranking.idf[size_t(i)] = weight(ranking.rows, hits);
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

// The number of positions of a phrase in the current row after the first one, read from the iterator's position
// list (a varint each: a delta plus 2, or 1 before a column number), and the last offset; false at a second
// column, which the caller then reads through the iterator.
bool countPositions(const Fts5PhraseIter& iterator, int first, double& found, int& last)
{
    int offset = first;
    double count = 1.0;
    for (const unsigned char* at = iterator.a; at < iterator.b;) {
        unsigned value = *at++;
        if (value & 0x80) {
            value &= 0x7f;
            unsigned byte = 0x80;
            for (int more = 0; at < iterator.b && (byte & 0x80) && more < 4; ++more) {
                byte = *at++;
                value = (value << 7) | (byte & 0x7f);
            }
            if (byte & 0x80)
                return false;
        }
        if (value == 1)
            return false;
        offset += int(value) - 2;
        count += 1.0;
    }
    found = count;
    last = std::max(last, offset);
    return true;
}

// Every matching row passes here once and is never returned: the ranking keeps the best rows itself. A row whose
// filter (the optional argument) is false is not counted.
void rankRow(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int arguments, sqlite3_value** values)
{
    sqlite3_result_null(result);
    Ranking* ranking = current;
    if (!ranking) {
        sqlite3_result_error(result, "sorel_meilleurs hors d'une recherche", -1);
        return;
    }
    if (arguments > 0 && sqlite3_value_int(values[0]) == 0)
        return;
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
        if (rc == SQLITE_OK && column >= 0 && !countPositions(iterator, offset, found, last)) {
            found = 0.0;
            for (; column >= 0; api->xPhraseNext(fts, &iterator, &column, &offset)) {
                found += 1.0;
                last = std::max(last, offset);
            }
        }
        ranking->frequency[size_t(phrase)] = found;
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    // A row at least as long as its last matched token: the score it could reach at best.
    const bool full = qint64(ranking->kept.size()) >= ranking->wanted;
    const double worst = full ? ranking->kept.top().first : 0.0;
    // Keys are negative: "near" is at most kNear of the worst key's size above it.
    const double reach = ranking->weightAtEnd ? worst * (1.0 - kNear) : worst;
    if (full && score(*ranking, double(last + 1)) > reach)
        return;
    int tokens = 0;
    rc = api->xColumnSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    const Kept row{score(*ranking, double(tokens)), api->xRowid(fts)};
    if (!full) {
        ranking->kept.push(row);
    } else if (row < ranking->kept.top()) {
        if (ranking->weightAtEnd)
            ranking->near.push_back(ranking->kept.top());
        ranking->kept.pop();
        ranking->kept.push(row);
    } else if (ranking->weightAtEnd && row.first <= reach) {
        ranking->near.push_back(row);
    }
    // Rows the worst kept one has left behind are dropped now and then, so that the list stays short.
    if (ranking->near.size() > size_t(4 * ranking->wanted) + 64) {
        const double edge = ranking->kept.top().first * (1.0 - kNear);
        std::erase_if(ranking->near, [edge](const Kept& kept) { return kept.first > edge; });
    }
}

// What a connection keeps between searches: the rows holding each phrase (by its text in the expression), valid
// while nothing has changed the database, on this connection or another.
struct PhraseCounts {
    sqlite3_int64 changes = -1;
    qint64 version = -1;
    QHash<QString, qint64> hits;
};

// The connections that have the function; a connection leaves the map when it closes.
std::mutex registeredMutex;
std::map<sqlite3*, PhraseCounts>& registered()
{
    static std::map<sqlite3*, PhraseCounts> handles;
    return handles;
}

// The quoted phrases of an expression in their order ("de" and "d"* of `"de" AND "d"*`), as the index numbers them,
// each named with its table.
QStringList phrasesOf(const QString& table, const QString& expression)
{
    static const QRegularExpression phrase(QStringLiteral(R"re("(?:[^"]|"")*"\*?)re"));
    QStringList found;
    for (auto it = phrase.globalMatch(expression); it.hasNext();)
        found << table + u' ' + it.next().captured(0);
    return found;
}

// The counts this connection knows, forgotten once the database has changed.
QHash<QString, qint64> knownCounts(SqliteDb& db)
{
    const sqlite3_int64 changes = sqlite3_total_changes64(db.handle());
    const qint64 version = std::get<qint64>(db.query(QStringLiteral("PRAGMA data_version")).rows.at(0).at(0));
    const std::lock_guard lock(registeredMutex);
    PhraseCounts& counts = registered()[db.handle()];
    if (counts.changes != changes || counts.version != version)
        counts = PhraseCounts{changes, version, {}};
    return counts.hits;
}

void learn(SqliteDb& db, const QHash<QString, qint64>& counted)
{
    if (counted.isEmpty())
        return;
    const std::lock_guard lock(registeredMutex);
    PhraseCounts& counts = registered()[db.handle()];
    counts.hits.insert(counted);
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
    registered().try_emplace(handle);
}

} // namespace

BestRows bestFullTextRows(SqliteDb& db, const QString& table, const QString& filter, std::vector<SqlValue> params,
                          qint64 offset, qint64 count)
{
    ensureRegistered(db);
    Ranking ranking;
    ranking.wanted = offset + count;
    ranking.weightAtEnd = filter.isEmpty();
    if (const QString* expression = params.empty() ? nullptr : std::get_if<QString>(&params.front())) {
        ranking.phrases = phrasesOf(table, *expression);
        ranking.known = knownCounts(db);
    }
    current = &ranking;
    struct Clear {
        ~Clear() { current = nullptr; }
    } clear;
    // One statement that returns no row: the ranking sees every match (the filter is its argument, so that it is
    // known before the row is counted) and keeps the best ones itself.
    const QString argument = filter.isEmpty() ? QString() : QStringLiteral(", (%1)").arg(filter);
    const QString sql = QStringLiteral(R"(SELECT rowid FROM "%1" WHERE "%1" MATCH ?1 AND %2("%1"%3) IS NOT NULL)")
                            .arg(table, QString::fromLatin1(kFunction), argument);
    db.query(sql, params);
    learn(db, ranking.counted);
    std::vector<Kept> best;
    best.reserve(ranking.kept.size() + ranking.near.size());
    for (; !ranking.kept.empty(); ranking.kept.pop())
        best.push_back(ranking.kept.top());
    if (ranking.weightAtEnd && !best.empty()) {
        // The weight is now known: every kept key, and every near one, scaled by it as bm25 scales them.
        const double edge = best.front().first * (1.0 - kNear);
        for (const Kept& row : ranking.near)
            if (row.first <= edge)
                best.push_back(row);
        const double idf = weight(ranking.rows, ranking.matched);
        for (Kept& row : best)
            row.first = -1.0 * (0.0 + idf * -row.first);
    }
    std::sort(best.begin(), best.end());
    BestRows page;
    for (qint64 i = offset; i < qint64(best.size()) && i < offset + count; ++i)
        page.rowids.push_back(best[size_t(i)].second);
    page.matched = ranking.matched;
    return page;
}

} // namespace sorel
