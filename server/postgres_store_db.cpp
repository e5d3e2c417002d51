/*
 * Runs the store's SQL over one libpq connection and turns the answers into `SqlValue` rows.
 * `query`, `exec` and batches of one row go through `run`, which takes a statement name from
 * `statementOf`, binds values with `BoundValues` and hands a failure to `fail`. The names in
 * `prepared_` are valid for one session, so `reconnectIfLost` drops them. `lockSchema` comes
 * before the version methods, inside a transaction, since it creates the table they use.
 */
#include "server/postgres_store_db.h"

#include <libpq-fe.h>

#include <memory>

namespace sorel::server {

namespace {

// Type identifiers of the result columns read as numbers or bytes (PostgreSQL's pg_type.dat).
constexpr Oid boolType = 16;
constexpr Oid byteaType = 17;
constexpr Oid int8Type = 20;
constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;
constexpr Oid oidType = 26;
constexpr Oid float4Type = 700;
constexpr Oid float8Type = 701;
constexpr Oid numericType = 1700;

// An advisory lock number of our own, held by the instance that migrates the schema.
constexpr qint64 schemaLock = 0x536f72656c;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parses the text form that `run` asks for, by column type. NULL is tested first because
// `PQgetvalue` gives an empty string for it. The text belongs to `result`, so what is returned is
// a number or a copy.
SqlValue cellOf(PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return std::monostate();
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case boolType:
        return qint64(text[0] == 't' ? 1 : 0);
    case int2Type:
    case int4Type:
    case int8Type:
    case oidType:
        return QByteArray::fromRawData(text, length).toLongLong();
    case numericType: {
        const QByteArray number = QByteArray::fromRawData(text, length);
        // SUM over BIGINT comes back as numeric even when whole: `42` stays the integer 42, while
        // `42.50` becomes the double 42.5.
        if (!number.contains('.'))
            return number.toLongLong();
        return number.toDouble();
    }
    case float4Type:
    case float8Type:
        return QByteArray::fromRawData(text, length).toDouble();
    case byteaType: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        // libpq allocated the decoded bytes, so they are copied, zeros included, before
        // `PQfreemem` gives them back.
        QByteArray copy(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return copy;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

} // namespace

PostgresStoreDb::PostgresStoreDb(const QString& address)
{
    const QByteArray dbname = address.toUtf8();
    const char* keywords[] = {"dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {dbname.constData(), "UTF8", "la-sorel-server", nullptr};
    // The final 1 lets libpq expand `dbname` as a whole connection string. Later entries win, so
    // the encoding set here overrides one in the address; the UTF-8 conversions in this class rely
    // on it.
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
        // The message lives in the connection, so it is copied before `PQfinish`. The destructor
        // does not run when a constructor throws.
        const QString engine = QString::fromUtf8(PQerrorMessage(connection_)).trimmed();
        PQfinish(connection_);
        connection_ = nullptr;
        throw StoreUnavailableError(QStringLiteral("Base PostgreSQL injoignable : %1").arg(engine));
    }
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

PostgresStoreDb::~PostgresStoreDb()
{
    if (connection_)
        PQfinish(connection_);
}

// Turns `a = ? AND b = '?' AND c = ?` into `a = $1 AND b = '?' AND c = $2`. Going byte by byte
// works because no byte of a multi-byte UTF-8 character equals a quote or `?`.
QByteArray PostgresStoreDb::numberedParameters(const QString& sql)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    const QByteArray text = sql.toUtf8();
    char quote = 0;
    int number = 0;
    for (const char c : text) {
        if (quote) {
            out += c;
            // A doubled quote closes the literal and reopens it at once, so the `?` in `'it''s ?'`
            // is still left alone.
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++number);
        } else {
            out += c;
        }
    }
    return out;
}

// Takes ownership of `result`, which is null when only the connection knows the error. The texts
// are copied before `PQclear`; then the connection's state picks the exception,
// `StoreUnavailableError` when it is lost and `StoreError` when only the statement failed.
void PostgresStoreDb::fail(const QString& what, PGresult* result)
{
    const QString engine = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_)).trimmed();
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    if (result)
        PQclear(result);
    const QString message = QStringLiteral("Échec de la base PostgreSQL (%1, %2) : %3").arg(what, state, engine);
    if (PQstatus(connection_) != CONNECTION_OK)
        throw StoreUnavailableError(message);
    throw StoreError(message);
}

QByteArray PostgresStoreDb::statementOf(const QString& sql)
{
    auto name = prepared_.find(sql);
    if (name == prepared_.end()) {
        // Names run `s1`, `s2`… from the cache's size. Entries are never removed singly, so no
        // name repeats within a session, and a refused statement is not inserted.
        const QByteArray statement = "s" + QByteArray::number(prepared_.size() + 1);
        PGresult* made = PQprepare(connection_, statement.constData(), numberedParameters(sql).constData(), 0, nullptr);
        if (PQresultStatus(made) != PGRES_COMMAND_OK)
            fail(QStringLiteral("préparation"), made);
        PQclear(made);
        name = prepared_.insert(sql, statement);
    }
    return *name;
}

namespace {

// Every value goes as text of a type the statement infers, bytes as binary bytea.
struct BoundValues {
    // `values` points into the buffers of `texts`, so this object must live until libpq has read
    // it. A null value keeps its `nullptr`, which libpq sends as NULL; an empty text has a pointer
    // and stays an empty text.
    explicit BoundValues(const std::vector<SqlValue>& params)
        : texts(params.size())
        , values(params.size(), nullptr)
        , lengths(params.size(), 0)
        , formats(params.size(), 0)
    {
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& value = params[i];
            if (std::holds_alternative<std::monostate>(value))
                continue;
            // Doubles get 17 significant digits, enough to read the same value back: 0.1 goes as
            // `0.10000000000000001`.
            if (const qint64* number = std::get_if<qint64>(&value))
                texts[i] = QByteArray::number(*number);
            else if (const double* real = std::get_if<double>(&value))
                texts[i] = QByteArray::number(*real, 'g', 17);
            else if (const QString* text = std::get_if<QString>(&value))
                texts[i] = text->toUtf8();
            else if (const QByteArray* bytes = std::get_if<QByteArray>(&value)) {
                // Binary format needs no escaping and allows zero bytes; libpq then goes by
                // `lengths`, which it ignores for text.
                texts[i] = *bytes;
                formats[i] = 1;
            }
            values[i] = texts[i].constData();
            lengths[i] = int(texts[i].size());
        }
    }
    int count() const { return int(values.size()); }

    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

} // namespace

PGresult* PostgresStoreDb::run(const QString& sql, const std::vector<SqlValue>& params)
{
    const QByteArray name = statementOf(sql);
    const BoundValues bound(params);
    PGresult* result = PQexecPrepared(connection_, name.constData(), bound.count(), bound.values.data(),
                                      bound.lengths.data(), bound.formats.data(), 0);
    if (!succeeded(result))
        fail(QStringLiteral("exécution"), result);
    return result;
}

SqlResult PostgresStoreDb::query(const QString& sql, const std::vector<SqlValue>& params)
{
    const Result result(run(sql, params));
    SqlResult out;
    const int columns = PQnfields(result.get());
    for (int c = 0; c < columns; ++c)
        out.columns << QString::fromUtf8(PQfname(result.get(), c));
    const int rows = PQntuples(result.get());
    out.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<SqlValue> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(cellOf(result.get(), r, c));
        out.rows.push_back(std::move(row));
    }
    return out;
}

int PostgresStoreDb::exec(const QString& sql, const std::vector<SqlValue>& params)
{
    const Result result(run(sql, params));
    // The count arrives as text, empty for a statement such as `CREATE TABLE`, which gives 0.
    return QByteArray(PQcmdTuples(result.get())).toInt();
}

void PostgresStoreDb::execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows)
{
    if (rows.size() < 2) {
        for (const std::vector<SqlValue>& row : rows)
            PQclear(run(sql, row));
        return;
    }
    // Sent together in one pipeline and answered together: one round trip to the server, not one per row.
    const QByteArray name = statementOf(sql);
    // The statement is prepared before this call because `PQprepare` is refused in pipeline mode.
    if (PQenterPipelineMode(connection_) != 1)
        fail(QStringLiteral("envoi groupé"), nullptr);
    bool sent = true;
    for (const std::vector<SqlValue>& row : rows) {
        const BoundValues bound(row);
        if (PQsendQueryPrepared(connection_, name.constData(), bound.count(), bound.values.data(), bound.lengths.data(),
                                bound.formats.data(), 0)
            != 1) {
            sent = false;
            break;
        }
    }
    // Sent even after a row failed to queue, so that the rows before it are answered and the
    // reading below has an end. Without an open transaction, the rows up to here form one and fail
    // together.
    const bool synced = PQpipelineSync(connection_) == 1;
    // Every answer is read up to the pipeline's end, after a failed row too (the rest are refused with it); each
    // row's answer ends with an empty result.
    PGresult* failure = nullptr;
    // Three rows give three results, each followed by a null, then the sync result that leaves the
    // loop. One null more than there are rows also stops it.
    for (size_t ends = 0; synced && ends <= rows.size();) {
        PGresult* result = PQgetResult(connection_);
        if (!result) {
            if (PQstatus(connection_) != CONNECTION_OK)
                break;
            ++ends;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        if (!failure && !succeeded(result) && status != PGRES_PIPELINE_ABORTED)
            failure = result;
        else
            PQclear(result);
    }
    // Done before throwing, since `PQexec` and `PQexecPrepared` do not work in pipeline mode.
    PQexitPipelineMode(connection_);
    if (failure || !sent || !synced || PQstatus(connection_) != CONNECTION_OK)
        fail(QStringLiteral("envoi groupé"), failure);
}

void PostgresStoreDb::execScript(const QString& sql)
{
    // `PQexec` takes several statements separated by semicolons, which a prepared statement cannot
    // hold.
    PGresult* result = PQexec(connection_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(QStringLiteral("script"), result);
    PQclear(result);
}

QString PostgresStoreDb::schemaText(const char* portable) const
{
    // `{serial}` follows a column's name, as in `id {serial}`; `{rowid}` brings its own name and
    // comma, so another column must come after it.
    return QString::fromLatin1(portable)
        .replace(QStringLiteral("{serial}"), QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
        .replace(QStringLiteral("{rowid}"), QStringLiteral("rowid BIGINT GENERATED BY DEFAULT AS IDENTITY UNIQUE,"));
}

void PostgresStoreDb::lockSchema()
{
    // Waits for any other holder. PostgreSQL releases this lock at the transaction's end, so
    // without an open transaction it would be gone after this statement. The table is created
    // under it because concurrent `CREATE TABLE IF NOT EXISTS` can collide.
    query(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {schemaLock});
    execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"));
}

int PostgresStoreDb::schemaVersion()
{
    const SqlResult found = query(QStringLiteral("SELECT version FROM schema_version"));
    if (found.rows.empty())
        return 0;
    return int(std::get<qint64>(found.rows[0][0]));
}

void PostgresStoreDb::setSchemaVersion(int version)
{
    // Keeps the table at one row. Both statements belong in one transaction, or a reader between
    // them would find no row and take the version for 0.
    exec(QStringLiteral("DELETE FROM schema_version"));
    exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {qint64(version)});
}

void PostgresStoreDb::reconnectIfLost()
{
    if (PQstatus(connection_) == CONNECTION_OK)
        return;
    // Opens a new session with the same parameters. The names are forgotten even if that fails,
    // and `connection_` is kept, so a later call can try again.
    PQreset(connection_);
    prepared_.clear();
    if (PQstatus(connection_) != CONNECTION_OK)
        throw StoreUnavailableError(QStringLiteral("Base PostgreSQL injoignable : %1")
                                        .arg(QString::fromUtf8(PQerrorMessage(connection_)).trimmed()));
}

} // namespace sorel::server
