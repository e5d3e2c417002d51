// The server API's operations for the user's account and what the server offers: sign-up and sign-in, the profile
// and its places, the catalogue and its contents, feedback and releases. One request each, through `ApiClient::call`.
#include "core/services/api/api_operation_support.h"

namespace sorel {

// The body is the profile's own JSON with the e-mail laid over it, so an "email" member of the
// profile would be replaced. Blanks around the address are cut here and in `registerVerify` alike,
// so that both steps name the same address.
QCoro::Task<int> ApiClient::registerStart(QString email, AccountProfile profile, std::optional<Json> installation)
{
    Json body = profile.toJson();
    body["email"] = opText(email.trimmed());
    if (installation)
        body["installation"] = *installation;
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/auth/register/start/"), body, false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("inscription"));
    co_return int(reader.integer("resend_in", 60, 0, 86'400));
}

// The registration token in the answer is what `registerComplete` sends back with the password.
// Nothing is kept here between the two steps, so the caller has to hold on to it.
QCoro::Task<QString> ApiClient::registerVerify(QString email, QString code)
{
    Json body = Json::object();
    body["email"] = opText(email.trimmed());
    body["code"] = opText(code.trimmed());
    const Json answer = (co_await call(opJson("POST", QStringLiteral("/api/auth/register/verify/"), body, false))).json();
    co_return QString::fromStdString(opMember(answer, "registration_token", &Json::is_string, "un texte").get<std::string>());
}

// Completing the sign-up is also the sign-in: the answer goes to `storeSignIn`, which needs both
// tokens in it. A refusal such as a 400 makes `call` throw first, and the tokens already stored
// stay as they are.
QCoro::Task<void> ApiClient::registerComplete(QString registrationToken, QString password, QString passwordConfirm)
{
    Json body = Json::object();
    body["registration_token"] = opText(registrationToken);
    body["password"] = opText(password);
    body["password_confirm"] = opText(passwordConfirm);
    const ApiRequest request = opJson("POST", QStringLiteral("/api/auth/register/complete/"), body, false);
    ApiAnswer answer = co_await call(request);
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

// The client id is filled in only when "enabled" is the boolean true: a missing member, false or
// the text "true" leaves it as `GoogleConfig` starts it. The scopes are read in either case.
QCoro::Task<GoogleConfig> ApiClient::googleConfig()
{
    const Json answer = (co_await call(opGet(QStringLiteral("/api/auth/google/"), false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("configuration Google"));
    GoogleConfig config;
    const Json* enabled = reader.find("enabled");
    if (enabled && enabled->is_boolean() && enabled->get<bool>())
        config.clientId = reader.text("client_id");
    // A scope that is not text is kept as its JSON, so 7 becomes "7" and the list keeps its length
    // and order.
    for (const Json& scope : reader.array("scopes"))
        config.scopes << (scope.is_string() ? QString::fromStdString(scope.get<std::string>())
                                            : QString::fromUtf8(json::dump(scope)));
    co_return config;
}

QCoro::Task<QString> ApiClient::googleClientId() { co_return (co_await googleConfig()).clientId; }

// The redirect address and the verifier must be the ones the authorisation request was made with,
// for OAuth ties the code to both.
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

// An access token that has merely expired does not show here: on a 401 `exchange` renews it and
// asks again. A 401 that still comes out, as an `ApiException`, is what `readAccountState` takes
// for a refused sign-in.
QCoro::Task<UserAccount> ApiClient::me()
{
    co_return UserAccount::fromJson((co_await call(opGet(QStringLiteral("/api/auth/me/"), true))).json());
}

QCoro::Task<UserAccount> ApiClient::saveProfile(AccountProfile profile)
{
    co_return UserAccount::fromJson(
        (co_await call(opJson("PUT", QStringLiteral("/api/auth/profile/"), profile.toJson(), true))).json());
}

// The answer's body is dropped, but a refusal or a lost connection still throws, so a caller that
// can do without the report must catch.
QCoro::Task<void> ApiClient::reportInstallation(Json machineDescription)
{
    co_await call(opJson("POST", QStringLiteral("/api/auth/installations/"), std::move(machineDescription), true));
}

QCoro::Task<QList<CityOption>> ApiClient::cities(QString countryCode, QString query)
{
    ApiRequest request = opGet(QStringLiteral("/api/geo/countries/%1/cities/").arg(opSegment(countryCode)), false);
    // A blank search text is not sent at all: "  " asks for `?limit=50`, " Par " for
    // `?q=Par&limit=50`.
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

QCoro::Task<TextTable> ApiClient::interfaceTexts(QString code)
{
    const Json answer =
        (co_await call(opGet(QStringLiteral("/api/catalog/languages/%1/interface/").arg(code), false))).json();
    const json::ObjectReader reader = json::readObject(answer, QStringLiteral("textes de l'interface"));
    TextTable texts;
    const Json& table = reader.object("texts");
    // A value that is not text is stored as its JSON, so one odd entry, say 12, becomes "12" and
    // does not cost the whole table.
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

// Asks for at most 40 items, so a caller pages with the offsets 0, 40, 80. `count` is the number
// the server names in its answer, not the length of `results`.
QCoro::Task<ContentItemsPage> ApiClient::contentItems(ContentKind kind, int offset)
{
    ApiRequest request = opGet(QStringLiteral("/api/content/items/"), true);
    request.query = {{QStringLiteral("kind"), contentKindName(kind)},
                     {QStringLiteral("offset"), QString::number(offset)},
                     {QStringLiteral("limit"), QStringLiteral("40")}};
    const Json answer = (co_await call(request)).json();
    ContentItemsPage page;
    page.count = qint64(opMember(answer, "count", &Json::is_number, "un nombre").get<double>());
    for (const Json& item : opMember(answer, "results", &Json::is_array, "une liste"))
        page.items << RemoteContentItem::fromJson(item);
    co_return page;
}

QCoro::Task<void> ApiClient::markContentDownloaded(QString itemId, QString sha256)
{
    Json body = Json::object();
    body["sha256"] = opText(sha256);
    co_await call(opJson("POST", QStringLiteral("/api/content/items/%1/downloaded/").arg(opSegment(itemId)), body, true));
}

// The fields come first, then the files, all of them under the one name "attachments": two fields
// and three files give five parts. A field part has no file name, so `transmit` does not mark it
// as binary content.
QList<FormPart> ApiClient::feedbackForm(const QList<QPair<QString, QString>>& fields,
                                        const QList<FeedbackAttachment>& attachments)
{
    QList<FormPart> form;
    for (const auto& [name, value] : fields)
        form.append({name, std::nullopt, value.toUtf8()});
    for (const FeedbackAttachment& attachment : attachments) {
        // Bytes in memory win over a path. With a path alone the part's data stays empty and
        // `transmit` opens the file when it sends, so the file has to stay in place until then.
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
    request.receiveTimeoutMs = timeouts_.feedbackSendMs;
    co_return FeedbackReceipt::fromJson((co_await call(request)).json());
}

QCoro::Task<std::optional<ReleaseNote>> ApiClient::latestRelease(QString languageCode)
{
    ApiRequest request = opGet(QStringLiteral("/api/releases/latest/"), false);
    request.query = {{QStringLiteral("platform"), platformName()}, {QStringLiteral("lang"), languageCode}};
    // A 404 here means that there is no release to show. Accepted, it comes back as an answer;
    // otherwise `exchange` would turn it into an error.
    request.alsoAccepted = {404};
    const ApiAnswer answer = co_await call(request);
    if (answer.status == 404)
        co_return std::nullopt;
    Json body = answer.json();
    // Both a single object and a list are taken, and of a list only the first element: `[]`
    // becomes null and ends as no release, `[a, b]` becomes a. The conditional copies the element
    // before `body` is overwritten.
    if (body.is_array())
        body = body.empty() ? Json() : body[0];
    if (!body.is_object())
        co_return std::nullopt;
    co_return ReleaseNote::fromJson(body);
}

} // namespace sorel
