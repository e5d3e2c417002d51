// The operations of the server API: one request each, through `ApiClient::call`.
#include "core/services/api/api_client.h"

namespace sorel {

namespace {

// Percent-encodes one path segment, so that a slash or a space in the value can't change the path:
// `a/b c` gives `a%2Fb%20c`. Other letters go through UTF-8 (`é` gives `%C3%A9`), so the result is
// plain ASCII and Latin-1 reads it without loss.
QString opSegment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The word becomes a path segment of the user file operations. Whatever isn't `bible` falls to
// `songbook`, so a kind added to the enum needs its own case here or its files go under the
// songbooks.
QString opKindName(LibraryFileKind kind)
{
    return kind == LibraryFileKind::bible ? QStringLiteral("bible") : QStringLiteral("songbook");
}

// Leaves `method` at the default of `ApiRequest`. The deletions start from this too, for the path
// and the sign-in flag, and then set `DELETE` themselves.
ApiRequest opGet(QString path, bool auth)
{
    ApiRequest r;
    r.path = std::move(path);
    r.auth = auth;
    return r;
}

ApiRequest opJson(QByteArray method, QString path, Json body, bool auth)
{
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.json = std::move(body);
    r.auth = auth;
    return r;
}

// An empty array gives an empty list, while an answer that isn't an array throws. An exception
// from `T::fromJson` on one item leaves the function, and the items read before it are lost with
// it. `what` only serves the error message.
template <typename T>
QList<T> opListOf(const Json& answer, const char* what)
{
    if (!answer.is_array())
        throw JsonReadError(QStringLiteral("Réponse du serveur illisible : %1 attendu en liste.").arg(QLatin1String(what)));
    QList<T> out;
    for (const Json& item : answer)
        out << T::fromJson(item);
    return out;
}

// `isType` is one of the type tests of `Json`, such as `&Json::is_string`, called on the member
// found. The reference returned points into `object`, which is why the callers keep the parsed
// answer in a local for as long as they read from it.
const Json& opMember(const Json& object, const char* key, bool (Json::*isType)() const noexcept, const char* expected)
{
    if (!object.is_object() || !object.contains(key) || !(object[key].*isType)())
        throw JsonReadError(QStringLiteral("Réponse du serveur illisible : « %1 » devrait être %2.")
                                .arg(QLatin1String(key), QLatin1String(expected)));
    return object[key];
}

Json opText(const QString& text) { return json::utf8(text); }

} // namespace

// First of three steps: this one sends the address and the profile, `registerVerify` trades the
// code for a registration token, and `registerComplete` trades that token and a password for a
// sign-in.
QCoro::Task<int> ApiClient::registerStart(QString email, AccountProfile profile, std::optional<Json> installation)
{
    Json body = profile.toJson();
    // Written after the profile's own members, so this address replaces an `email` the profile
    // might already hold.
    body["email"] = opText(email.trimmed());
    // Without an installation the key is left out altogether, not sent as null.
    if (installation)
        body["installation"] = *installation;
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/auth/register/start/"), body, false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("inscription"));
    co_return int(reader.integer("resend_in", 60, 0, 86'400));
}

// The address has to be the one given to `registerStart`; both trim it the same way, so stray
// spaces make no difference between the two steps. The token returned is the first argument of
// `registerComplete`.
QCoro::Task<QString> ApiClient::registerVerify(QString email, QString code)
{
    Json body = Json::object();
    body["email"] = opText(email.trimmed());
    body["code"] = opText(code.trimmed());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/auth/register/verify/"), body, false))).json();
    co_return QString::fromStdString(opMember(answer, "registration_token", &Json::is_string, "un texte").get<std::string>());
}

// The passwords go as typed, without the trimming the address and the code get, since a space at
// either end is part of a password.
QCoro::Task<void> ApiClient::registerComplete(QString registrationToken, QString password, QString passwordConfirm)
{
    Json body = Json::object();
    body["registration_token"] = opText(registrationToken);
    body["password"] = opText(password);
    body["password_confirm"] = opText(passwordConfirm);
    const ApiRequest request = opJson("POST", QStringLiteral("/api/auth/register/complete/"), body, false);
    ApiAnswer answer = co_await call(request);
    // Awaited before the task ends, so that a failure to store the sign-in reaches the caller and
    // a finished task means that `storeSignIn` is done too. The other two ways of signing in end
    // the same way.
    co_await storeSignIn(std::move(answer));
}

QCoro::Task<void> ApiClient::login(QString login, QString password)
{
    Json body = Json::object();
    body["login"] = opText(login);
    body["password"] = opText(password);
    const ApiRequest request = opJson("POST", QStringLiteral("/api/auth/token/"), body, false);
    ApiAnswer answer = co_await call(request);
    co_await storeSignIn(std::move(answer));
}

QCoro::Task<GoogleConfig> ApiClient::googleConfig()
{
    const Json answer = (co_await call(opGet(QStringLiteral("/api/auth/google/"), false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("configuration Google"));
    GoogleConfig config;
    const Json* enabled = reader.find("enabled");
    // The client id is read only when `enabled` is the boolean true. If it is missing, false or a
    // text such as `"true"`, `clientId` keeps its initial value, while the scopes are read in
    // every case.
    if (enabled && enabled->is_boolean() && enabled->get<bool>())
        config.clientId = reader.text("client_id");
    // A scope that isn't a text is kept as its JSON writing instead of failing the whole answer:
    // the number 5 becomes the text `5`.
    for (const Json& scope : reader.array("scopes"))
        config.scopes << (scope.is_string() ? QString::fromStdString(scope.get<std::string>())
                                            : QString::fromUtf8(json::dump(scope)));
    co_return config;
}

// Goes through `googleConfig` at each call and drops the scopes; a caller that needs both is
// better served by one call to that method.
QCoro::Task<QString> ApiClient::googleClientId() { co_return (co_await googleConfig()).clientId; }

// The three values must come from the same `GoogleSignIn::authorize`, because the code is bound to
// the redirect address and to the challenge made from the verifier. Their order here isn't that of
// `GoogleAuthorization`, which puts the verifier second, and as all are strings the compiler won't
// notice a swap.
QCoro::Task<void> ApiClient::loginWithGoogle(QString code, QString redirectUri, QString codeVerifier)
{
    Json body = Json::object();
    body["code"] = opText(code);
    body["code_verifier"] = opText(codeVerifier);
    body["redirect_uri"] = opText(redirectUri);
    const ApiRequest request = opJson("POST", QStringLiteral("/api/auth/google/"), body, false);
    ApiAnswer answer = co_await call(request);
    co_await storeSignIn(std::move(answer));
}

QCoro::Task<UserAccount> ApiClient::me()
{
    co_return UserAccount::fromJson((co_await call(opGet(QStringLiteral("/api/auth/me/"), true))).json());
}

// The account returned is read from the server's answer, not built from the profile sent, so it
// shows what the server kept.
QCoro::Task<UserAccount> ApiClient::saveProfile(AccountProfile profile)
{
    co_return UserAccount::fromJson(
        (co_await call(opJson("PUT", QStringLiteral("/api/auth/profile/"), profile.toJson(), true))).json());
}

QCoro::Task<void> ApiClient::reportInstallation(Json machineDescription)
{
    co_await call(opJson("POST", QStringLiteral("/api/auth/installations/"), std::move(machineDescription), true));
}

QCoro::Task<QList<CityOption>> ApiClient::cities(QString countryCode, QString query)
{
    ApiRequest request = opGet(QStringLiteral("/api/geo/countries/%1/cities/").arg(opSegment(countryCode)), false);
    // A query of spaces alone counts as none: `q` is then left out rather than sent empty.
    if (const QString q = query.trimmed(); !q.isEmpty())
        request.query.append({QStringLiteral("q"), q});
    request.query.append({QStringLiteral("limit"), QStringLiteral("50")});
    co_return opListOf<CityOption>((co_await call(request)).json(), "villes");
}

QCoro::Task<QList<RemoteLanguage>> ApiClient::languages()
{
    co_return opListOf<RemoteLanguage>((co_await call(opGet(QStringLiteral("/api/catalog/languages/"), false))).json(),
                                       "langues");
}

// Flattens the `texts` object of the answer into a table, key by key. A value that isn't a text is
// kept as its JSON writing, so `true` becomes the text `true` and one odd entry doesn't cost the
// whole language.
QCoro::Task<TextTable> ApiClient::interfaceTexts(QString code)
{
    const Json answer =
        (co_await call(opGet(QStringLiteral("/api/catalog/languages/%1/interface/").arg(code), false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("textes de l'interface"));
    TextTable texts;
    const Json& table = reader.object("texts");
    for (auto it = table.begin(); it != table.end(); ++it)
        texts.insert(QString::fromStdString(it.key()),
                     it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                            : QString::fromUtf8(json::dump(it.value())));
    co_return texts;
}

QCoro::Task<QList<RemotePackage>> ApiClient::catalog()
{
    co_return opListOf<RemotePackage>((co_await call(opGet(QStringLiteral("/api/catalog/packages/"), false))).json(),
                                      "paquets");
}

QCoro::Task<QList<RemoteSpeaker>> ApiClient::speakers()
{
    co_return opListOf<RemoteSpeaker>((co_await call(opGet(QStringLiteral("/api/catalog/speakers/"), false))).json(),
                                      "orateurs");
}

QCoro::Task<QList<ContentCategory>> ApiClient::categories(QString languageCode)
{
    ApiRequest request = opGet(QStringLiteral("/api/catalog/categories/"), false);
    request.query = {{QStringLiteral("lang"), languageCode}};
    co_return opListOf<ContentCategory>((co_await call(request)).json(), "catégories");
}

QCoro::Task<QList<RemoteAudioItem>> ApiClient::audioList(QString language)
{
    co_return opListOf<RemoteAudioItem>(
        (co_await call(opGet(QStringLiteral("/api/catalog/audio/%1/").arg(opSegment(language)), false))).json(),
        "audios");
}

// `offset` counts items, not pages: with 40 asked for at a time, the first three pages start at 0,
// 40 and 80.
QCoro::Task<ContentItemsPage> ApiClient::contentItems(ContentKind kind, int offset)
{
    ApiRequest request = opGet(QStringLiteral("/api/content/items/"), true);
    request.query = {{QStringLiteral("kind"), contentKindName(kind)},
                     {QStringLiteral("offset"), QString::number(offset)},
                     {QStringLiteral("limit"), QStringLiteral("40")}};
    const Json answer = (co_await call(request)).json();
    ContentItemsPage page;
    // Any JSON number is taken, so both `12` and `12.0` give 12; a fraction would be cut off.
    // Going through a double keeps whole numbers exact up to 2^53.
    page.count = qint64(opMember(answer, "count", &Json::is_number, "un nombre").get<double>());
    for (const Json& item : opMember(answer, "results", &Json::is_array, "une liste"))
        page.items << RemoteContentItem::fromJson(item);
    co_return page;
}

QCoro::Task<void> ApiClient::markContentDownloaded(QString itemId, QString sha256)
{
    Json body = Json::object();
    body["sha256"] = opText(sha256);
    co_await call(opJson("POST", QStringLiteral("/api/content/items/%1/downloaded/").arg(itemId), body, true));
}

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

QCoro::Task<RemoteUserCopy> ApiClient::saveMySongbook(QString code, QByteArray bytes)
{
    ApiRequest request;
    request.method = "PUT";
    request.path = QStringLiteral("/api/library/songbooks/%1/mine/").arg(opSegment(code));
    // The file name carries the code as it is, while the path carries it encoded: `a b` is sent as
    // `a b.json` to `a%20b`.
    request.form = {{QStringLiteral("file"), code + QStringLiteral(".json"), bytes}};
    co_return RemoteUserCopy::fromJson((co_await call(request)).json());
}

// Reads from the path `saveMySongbook` writes to and hands back the body as raw bytes, without
// parsing it.
QCoro::Task<QByteArray> ApiClient::downloadMySongbook(QString code)
{
    co_return (co_await call(opGet(QStringLiteral("/api/library/songbooks/%1/mine/").arg(opSegment(code)), true))).body;
}

// Gives false when the server answers 409, the HTTP status for a conflict, and true for the other
// answers `call` lets through. A caller has to look at the result, since a conflict doesn't come
// as an exception.
QCoro::Task<bool> ApiClient::saveUserFile(LibraryFileKind kind, QString code, QByteArray bytes, QString name,
                                          QDateTime clientUpdatedAt)
{
    ApiRequest request;
    request.method = "PUT";
    // Both markers are filled by one `arg` call, in a single pass. An encoded code may hold `%2F`,
    // which a further `arg` call on the result would take for a marker.
    request.path = QStringLiteral("/api/library/files/%1/%2/").arg(opKindName(kind), opSegment(code));
    // The second value of a part is its file name; the plain fields have none. The time goes in
    // UTC, so that clocks in different zones can be compared.
    request.form = {{QStringLiteral("file"), code + QStringLiteral(".json"), bytes},
                    {QStringLiteral("name"), std::nullopt, name.toUtf8()},
                    {QStringLiteral("client_updated_at"), std::nullopt, utcIsoText(clientUpdatedAt).toUtf8()}};
    request.alsoAccepted = {409};
    co_return (co_await call(request)).status != 409;
}

// A 404 is accepted because the file is then already gone, which is what was wanted; the deletion
// can thus be repeated without harm.
QCoro::Task<void> ApiClient::deleteUserFile(LibraryFileKind kind, QString code)
{
    ApiRequest request = opGet(QStringLiteral("/api/library/files/%1/%2/").arg(opKindName(kind), opSegment(code)), true);
    request.method = "DELETE";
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
    // These fields are added after the fixed ones and replace nothing: a field of `meta` named
    // `title` would be sent as a second part of that name.
    for (const auto& [field, value] : meta.formFields())
        request.form.append({field, std::nullopt, value.toUtf8()});
    // Listed so that a conflict comes back as an answer, which the next line turns into false.
    request.alsoAccepted = {409};
    co_return (co_await call(request)).status != 409;
}

// Treats a score that is already absent as deleted, like `deleteUserFile`.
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

// `push` and `pull` name the device by the same kind of id, so the one given here is the one to go
// on using with them.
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
    // Set before the loop so that an empty list still sends `entries` as `[]`; without this line
    // the key would be missing.
    body["entries"] = Json::array();
    for (const JournalEntry& entry : entries)
        body["entries"].push_back(entry.toJson());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/sync/push/"), body, true))).json();
    // Must be a JSON integer: `3` passes and `3.0` throws, unlike the count in `contentItems`.
    co_return opMember(answer, "accepted", &Json::is_number_integer, "un entier").get<qint64>();
}

// Reads one page of the journal. To go on, a caller passes the page's `cursor` back as `cursor`
// for as long as `hasMore` is true. A missing or mistyped member throws before the page is
// returned, so a caller never gets a new cursor without the entries that go with it.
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
    co_return CloudManifest::fromJson((co_await call(opGet(QStringLiteral("/api/sync/manifest/"), true))).json());
}

QCoro::Task<CloudSection> ApiClient::section(QString name)
{
    co_return CloudSection::fromJson(
        (co_await call(opGet(QStringLiteral("/api/sync/sections/%1/").arg(name), true))).json());
}

// The flag returned is true when the section was saved and false on a 409. In both cases the
// section is read from the answer's body, so on a conflict the caller holds the one the server
// sent back and has to settle the two.
QCoro::Task<QPair<CloudSection, bool>> ApiClient::saveSection(QString name, Json data, std::optional<qint64> baseVersion,
                                                              QString deviceName, QDateTime clientUpdatedAt)
{
    Json body = Json::object();
    body["data"] = std::move(data);
    // Without a base version the key is left out, which the server can tell apart from a version
    // 0.
    if (baseVersion)
        body["base_version"] = *baseVersion;
    body["client_updated_at"] = opText(utcIsoText(clientUpdatedAt));
    body["device_name"] = opText(deviceName);
    ApiRequest request = opJson("PUT", QStringLiteral("/api/sync/sections/%1/").arg(name), body, true);
    request.alsoAccepted = {409};
    const ApiAnswer answer = co_await call(request);
    co_return QPair<CloudSection, bool>{CloudSection::fromJson(answer.json()), answer.status != 409};
}

// Sends all the files in one request and returns the documents in the order of the answer's
// `files`. One unreadable text throws and drops those already decoded.
QCoro::Task<QList<QByteArray>> ApiClient::encodeBas(QList<BasFile> files)
{
    Json body = Json::object();
    body["files"] = Json::array();
    for (const BasFile& file : files)
        body["files"].push_back(file.toJson());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/bas/encode/"), body, true))).json();
    QList<QByteArray> encoded;
    for (const Json& text : opMember(answer, "files", &Json::is_array, "une liste")) {
        if (!text.is_string())
            throw JsonReadError(QStringLiteral("Réponse du serveur illisible : « files » devrait être une liste de textes."));
        // By default Qt skips characters that aren't Base64 and would give a damaged document
        // without a word. With this option `aGk=` gives `hi`, but `aG*k=` gives no result and
        // throws below.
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
    // JSON texts can't hold arbitrary bytes, so the document travels as Base64. That is plain
    // ASCII and needs no conversion by `opText`.
    body["file"] = bytes.toBase64().toStdString();
    co_return BasFile::fromJson((co_await call(opJson("POST", QStringLiteral("/api/bas/decode/"), body, true))).json());
}

QList<FormPart> ApiClient::feedbackForm(const QList<QPair<QString, QString>>& fields,
                                        const QList<FeedbackAttachment>& attachments)
{
    QList<FormPart> form;
    for (const auto& [name, value] : fields)
        form.append({name, std::nullopt, value.toUtf8()});
    for (const FeedbackAttachment& attachment : attachments) {
        // Tests that bytes are present, not that there are some: an empty array is still sent as
        // content, and bytes win over a path when both are set. Otherwise the part carries only
        // the path, and the file isn't opened here.
        if (attachment.bytes)
            form.append({QStringLiteral("attachments"), attachment.name, *attachment.bytes});
        else
            form.append({QStringLiteral("attachments"), attachment.name, {}, attachment.path});
    }
    return form;
}

QCoro::Task<FeedbackReceipt> ApiClient::sendFeedback(QList<QPair<QString, QString>> fields,
                                                     QList<FeedbackAttachment> attachments)
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/feedback/");
    request.form = feedbackForm(fields, attachments);
    // The only operation here that sets its own receive timeout instead of keeping the request's
    // default.
    request.receiveTimeoutMs = timeouts_.feedbackSendMs;
    co_return FeedbackReceipt::fromJson((co_await call(request)).json());
}

QCoro::Task<std::optional<ReleaseNote>> ApiClient::latestRelease(QString languageCode)
{
    ApiRequest request = opGet(QStringLiteral("/api/releases/latest/"), false);
    request.query = {{QStringLiteral("platform"), platformName()}, {QStringLiteral("lang"), languageCode}};
    request.alsoAccepted = {404};
    const ApiAnswer answer = co_await call(request);
    // Tested before the body is parsed, since the body of a 404 need not be JSON.
    if (answer.status == 404)
        co_return std::nullopt;
    Json body = answer.json();
    // Accepts a release either bare or in a list, of which the first counts. An empty list becomes
    // null, which the next test turns into no release. The conditional yields a copy of the
    // element, so `body` can be replaced by a part of itself.
    if (body.is_array())
        body = body.empty() ? Json() : body[0];
    if (!body.is_object())
        co_return std::nullopt;
    co_return ReleaseNote::fromJson(body);
}

} // namespace sorel
