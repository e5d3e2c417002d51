// The server API's operations for what the user keeps on the server: songbooks, bibles, their own files and scores,
// the synchronised journal and sections, and .bas conversions. One request each, through `ApiClient::call`.
#include "core/services/api/api_operation_support.h"

#include "core/app/off_main_thread.h"
#include "core/json/json.h"

#include <QCoro/QCoroFuture>

namespace sorel {

// The awaited answer is parsed as JSON before the records are read from it. A failed exchange
// leaves as an `ApiException` and a body that is not JSON as a `JsonReadError`, so neither is
// turned into an empty list.
QCoro::Task<QList<RemoteLibraryFile>> ApiClient::songbooks()
{
    co_return opListOf<RemoteLibraryFile>(
        (co_await call(opGet(QStringLiteral("/api/library/songbooks/"), true))).json(), "recueils");
}

QCoro::Task<QList<RemoteLibraryFile>> ApiClient::bibles()
{
    co_return opListOf<RemoteLibraryFile>((co_await call(opGet(QStringLiteral("/api/library/bibles/"), true))).json(),
                                          "bibles");
}

// Unlike `saveUserFile` and `saveScore`, a 409 is not accepted here: it reaches the caller as an
// `ApiException`. `auth` keeps its default of true, so the request is sent as the signed-in user.
QCoro::Task<RemoteUserCopy> ApiClient::saveMySongbook(QString code, QByteArray bytes)
{
    ApiRequest request;
    request.method = "PUT";
    request.path = QStringLiteral("/api/library/songbooks/%1/mine/").arg(opSegment(code));
    // A non-empty `form` is what makes the request multipart, and the second value makes this a
    // file part. Code "abc" is sent under the file name "abc.json".
    request.form = {{QStringLiteral("file"), code + QStringLiteral(".json"), bytes}};
    co_return RemoteUserCopy::fromJson((co_await call(request)).json());
}

// Returns the body's bytes as received, without parsing them; the caller has to read the document.
QCoro::Task<QByteArray> ApiClient::downloadMySongbook(QString code)
{
    co_return (co_await call(opGet(QStringLiteral("/api/library/songbooks/%1/mine/").arg(opSegment(code)), true))).body;
}

QCoro::Task<bool> ApiClient::saveUserFile(LibraryFileKind kind, QString code, QByteArray bytes, QString name,
                                          QDateTime clientUpdatedAt)
{
    ApiRequest request;
    request.method = "PUT";
    request.path = QStringLiteral("/api/library/files/%1/%2/").arg(opKindName(kind), opSegment(code));
    // `std::nullopt` as file name marks a text field, so only the first part is sent as a file.
    request.form = {{QStringLiteral("file"), code + QStringLiteral(".json"), bytes},
                    {QStringLiteral("name"), std::nullopt, name.toUtf8()},
                    {QStringLiteral("client_updated_at"), std::nullopt, utcIsoText(clientUpdatedAt).toUtf8()}};
    // Without this, `call` would throw on a 409 and the caller could not tell a refused copy from
    // a failed exchange.
    request.alsoAccepted = {409};
    // A 200 gives true and a 409 gives false; a 500 never gets here, since `call` throws. False
    // therefore means a refusal, not a network failure.
    co_return (co_await call(request)).status != 409;
}

QCoro::Task<void> ApiClient::deleteUserFile(LibraryFileKind kind, QString code)
{
    // The GET is built for its path and sign-in, then its method is replaced before sending.
    ApiRequest request = opGet(QStringLiteral("/api/library/files/%1/%2/").arg(opKindName(kind), opSegment(code)), true);
    request.method = "DELETE";
    // A file the server no longer has counts as deleted, so repeating a deletion is harmless.
    request.alsoAccepted = {404};
    co_await call(request);
}

QCoro::Task<QByteArray> ApiClient::downloadUserFile(LibraryFileKind kind, QString code)
{
    co_return (co_await call(
                   opGet(QStringLiteral("/api/library/files/%1/%2/").arg(opKindName(kind), opSegment(code)), true)))
        .body;
}

QCoro::Task<bool> ApiClient::saveScore(QString key, QString musicXml, ScoreServerMeta meta, QString title,
                                       QDateTime clientUpdatedAt)
{
    ApiRequest request;
    request.method = "PUT";
    request.path = QStringLiteral("/api/library/scores/%1/").arg(key);
    request.form = {{QStringLiteral("file"), key + QStringLiteral(".musicxml"), musicXml.toUtf8()},
                    {QStringLiteral("title"), std::nullopt, title.toUtf8()},
                    {QStringLiteral("client_updated_at"), std::nullopt, utcIsoText(clientUpdatedAt).toUtf8()}};
    // The metadata fields follow the fixed parts as text fields, in the order `formFields` gives
    // them.
    for (const auto& [field, value] : meta.formFields())
        request.form.append({field, std::nullopt, value.toUtf8()});
    request.alsoAccepted = {409};
    co_return (co_await call(request)).status != 409;
}

QCoro::Task<void> ApiClient::deleteScore(QString key)
{
    ApiRequest request = opGet(QStringLiteral("/api/library/scores/%1/").arg(key), true);
    request.method = "DELETE";
    request.alsoAccepted = {404};
    co_await call(request);
}

QCoro::Task<QByteArray> ApiClient::downloadScore(QString key)
{
    co_return (co_await call(opGet(QStringLiteral("/api/library/scores/%1/").arg(key), true))).body;
}

// The answer's body is not read: returning without an exception is the only sign of success.
QCoro::Task<void> ApiClient::registerDevice(QString deviceId, QString name)
{
    Json body = Json::object();
    body["device_id"] = opText(deviceId);
    body["name"] = opText(name);
    body["platform"] = opText(platformName());
    co_await call(opJson("POST", QStringLiteral("/api/sync/devices/"), body, true));
}

QCoro::Task<qint64> ApiClient::push(QString deviceId, QList<JournalEntry> entries)
{
    Json body = Json::object();
    body["device_id"] = opText(deviceId);
    // Created as an array before the loop, so that an empty journal is sent as [] and not left
    // out.
    body["entries"] = Json::array();
    for (const JournalEntry& entry : entries)
        body["entries"].push_back(entry.toJson());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/sync/push/"), body, true))).json();
    // The result is the server's own "accepted" number, not the size of `entries`. The integer
    // test matters because `get` alone would turn 2.5 into 2.
    co_return opMember(answer, "accepted", &Json::is_number_integer, "un entier").get<qint64>();
}

// Fetches one page only. While `hasMore` is true, the caller calls again with the returned
// `cursor`; a cursor of 40 is sent as "since=40". An exception on any entry gives no page at all,
// so the caller receives no new cursor for entries it never got.
QCoro::Task<JournalPage> ApiClient::pull(QString deviceId, qint64 cursor)
{
    ApiRequest request = opGet(QStringLiteral("/api/sync/pull/"), true);
    request.query = {{QStringLiteral("device_id"), deviceId}, {QStringLiteral("since"), QString::number(cursor)}};
    const Json answer = (co_await call(request)).json();
    JournalPage page;
    for (const Json& entry : opMember(answer, "entries", &Json::is_array, "une liste"))
        page.entries << JournalEntry::fromJson(entry);
    page.cursor = opMember(answer, "cursor", &Json::is_number_integer, "un entier").get<qint64>();
    page.hasMore = opMember(answer, "has_more", &Json::is_boolean, "un booléen").get<bool>();
    co_return page;
}

QCoro::Task<CloudManifest> ApiClient::manifest()
{
    auto asking = call(opGet(QStringLiteral("/api/sync/manifest/"), true));
    const ApiAnswer answer = co_await asking;
    // It lists every score and file of the account: read on a worker when it is large.
    auto reading = offMainThread(answer.body, [](QByteArray body) { return CloudManifest::fromJson(json::parse(body)); });
    CloudManifest manifest = co_await reading;
    co_return manifest;
}

QCoro::Task<CloudSection> ApiClient::section(QString name)
{
    co_return CloudSection::fromJson(
        (co_await call(opGet(QStringLiteral("/api/sync/sections/%1/").arg(name), true))).json());
}

QCoro::Task<QPair<CloudSection, bool>> ApiClient::saveSection(QString name, Json data, std::optional<qint64> baseVersion,
                                                              QString deviceName, QDateTime clientUpdatedAt)
{
    Json body = Json::object();
    body["data"] = std::move(data);
    // Without a base version the field is left out, not sent as null. A version of 0 is still
    // sent, since the test is on presence and not on value.
    if (baseVersion)
        body["base_version"] = *baseVersion;
    body["client_updated_at"] = opText(utcIsoText(clientUpdatedAt));
    body["device_name"] = opText(deviceName);
    ApiRequest request = opJson("PUT", QStringLiteral("/api/sync/sections/%1/").arg(name), body, true);
    request.alsoAccepted = {409};
    const ApiAnswer answer = co_await call(request);
    // The body is read as a section on a 409 too, so a refused save returns the section from the
    // server's answer together with false.
    co_return QPair<CloudSection, bool>{CloudSection::fromJson(answer.json()), answer.status != 409};
}

QCoro::Task<QList<QByteArray>> ApiClient::encodeBas(QList<BasFile> files)
{
    Json body = Json::object();
    body["files"] = Json::array();
    for (const BasFile& file : files)
        body["files"].push_back(file.toJson());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/bas/encode/"), body, true))).json();
    QList<QByteArray> encoded;
    for (const Json& text : opMember(answer, "files", &Json::is_array, "une liste")) {
        // Tested before `get`, so that a wrong type gives the same `JsonReadError` as other
        // malformed answers instead of the JSON library's own type error.
        if (!text.is_string())
            throw JsonReadError(QStringLiteral("Réponse du serveur illisible : « files » devrait être une liste de textes."));
        // By default Qt skips characters that are not base64, which would yield a silently damaged
        // document. With this option "QUJD" gives "ABC", while "QU!D" is an error. One bad
        // document fails the whole call, including those already decoded.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonReadError(QStringLiteral("Réponse du serveur illisible : document .bas mal encodé."));
        encoded << *decoded;
    }
    co_return encoded;
}

QCoro::Task<BasFile> ApiClient::decodeBas(QByteArray bytes)
{
    Json body = Json::object();
    // JSON strings hold text, so the raw bytes travel as base64: the bytes "ABC" are sent as
    // "QUJD".
    body["file"] = bytes.toBase64().toStdString();
    co_return BasFile::fromJson((co_await call(opJson("POST", QStringLiteral("/api/bas/decode/"), body, true))).json());
}

} // namespace sorel
