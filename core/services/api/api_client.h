// The one client of the makers' server API (JSON under "/api/"), shared by every caller through `apiClientProvider`.
//
// It is also the one place that adds an Authorization header. The Bearer goes only to the API's own origin, and
// only over HTTPS; plain HTTP is accepted for a loopback server alone (a test or local server), so a token never
// travels in clear across a network: any other plain-HTTP base address is refused before a byte is sent.
// A request answered 401 that was not yet repeated renews the tokens once through "/api/auth/token/refresh/" and is
// repeated; concurrent 401s renew one after another. Every failure of the HTTP exchange becomes one
// `ApiException` with a French message; file-system errors of downloads and answers of the wrong shape
// (`JsonReadError`) pass through as they are.
#pragma once

#include "core/app/translations.h"
#include "core/json/json.h"
#include "core/models/api/api_records.h"
#include "core/models/catalogue/remote_content_item.h"
#include "core/models/library/category_tree.h"
#include "core/models/songbooks/bas_file.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/token_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

struct ApiTimeouts {
    int connectMs = 10'000;
    int receiveMs = 60'000;
    int downloadReceiveMs = 300'000;
    int feedbackSendMs = 600'000;
};

// One part of a multipart form: a text field, or a file part when it has a file name; a file part with a
// `filePath` is streamed from that file when the request is sent.
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray data;
    QString filePath = {};
};

// One request as the client sends it; the flags travel with it, never as headers.
struct ApiRequest {
    QByteArray method = "GET";
    QString path; // relative to the base address, or absolute
    QList<QPair<QString, QString>> query;
    std::optional<Json> json;
    QList<FormPart> form; // multipart when not empty
    bool auth = true;     // false: never an Authorization header
    bool retried = false; // already renewed once (or the renewal itself): never renewed
    QList<int> alsoAccepted; // statuses accepted besides 200 to 299
    bool acceptBelow400 = false;
    int receiveTimeoutMs = 0; // 0: the client's receive time-out
};

struct ApiAnswer {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QUrl url;

    // The body as JSON; a body that is not JSON is a `JsonReadError`.
    Json json() const;
};

// Bytes received so far and the announced total (-1 when none).
using ApiProgress = std::function<void(qint64 received, qint64 total)>;

// Cancels the downloads it is given to.
class ApiCancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel()
    {
        cancelled_ = true;
        emit cancelled();
    }
    bool isCancelled() const { return cancelled_; }
signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

// Lets one coroutine at a time through, in arrival order.
class ApiTurnQueue {
public:
    class Turn {
    public:
        explicit Turn(ApiTurnQueue* queue)
            : queue_(queue)
        {
        }
        Turn(Turn&& other) noexcept
            : queue_(std::exchange(other.queue_, nullptr))
        {
        }
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (queue_)
                queue_->leave();
        }

    private:
        ApiTurnQueue* queue_;
    };
    struct Entering {
        ApiTurnQueue* queue;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        Turn await_resume() const noexcept { return Turn(queue); }
    };
    Entering enter() { return Entering{this}; }

private:
    void leave();
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
    // Lives as long as the queue: a turn handed on just before the queue went resumes nothing.
    std::shared_ptr<bool> present_ = std::make_shared<bool>(true);
};

// A remote piece of the pull journal.
struct JournalPage {
    QList<JournalEntry> entries;
    qint64 cursor = 0;
    bool hasMore = false;
};

// One page of the online content catalogue of one kind.
struct ContentItemsPage {
    qint64 count = 0; // items of the kind on the server
    QList<RemoteContentItem> items;
};

struct GoogleConfig {
    QString clientId; // empty when Google sign-in is off
    QStringList scopes;
};

class ApiClient : public QObject, public LanguageCatalogApi {
    Q_OBJECT
public:
    ApiClient(QString baseUrl, std::shared_ptr<TokenStore> tokens, ApiTimeouts timeouts = {},
              QObject* parent = nullptr);
    ~ApiClient() override;

    QString baseUrl() const { return baseUrl_; }
    // Certificate authorities trusted besides the system's, for a server with a private authority; certificate
    // errors are never ignored.
    void trustAuthorities(QList<QSslCertificate> authorities) { extraAuthorities_ = std::move(authorities); }
    // True when a refresh token is stored.
    QCoro::Task<bool> isLoggedIn();
    // Whether a sign-in is kept for this run only, the system keyring having failed to answer.
    bool signInSessionOnly() const { return tokens_ && tokens_->sessionOnly(); }
    // Forgets both tokens at once, then asks the server to forget the sign-in too (its answer is not awaited
    // for anything: a server out of reach changes nothing).
    QCoro::Task<void> logout();

    // Sends one request through the decoration, redirect and renewal rules; every failure of the exchange is an
    // `ApiException`.
    QCoro::Task<ApiAnswer> call(ApiRequest request);

    // GET of an absolute or relative address as bytes; the Bearer only with `auth` (and only to the API's origin).
    QCoro::Task<QByteArray> downloadBytes(QString address, bool auth = false);
    // A content package's file as bytes, with progress, without Bearer.
    QCoro::Task<QByteArray> download(RemotePackage package, ApiProgress progress);
    // Streams `address` into `path` without Bearer; a failure or a cancellation removes the partial file.
    QCoro::Task<void> downloadToFile(QString address, QString path, ApiCancelToken* cancel, ApiProgress progress);
    // Streams `address` into `path` (Bearer to the API's origin only, never after a redirect), following up to
    // three redirects by hand; returns the written file's lower-case SHA-256, computed off the UI thread.
    QCoro::Task<QString> downloadVerified(QString address, QString path, ApiProgress onProgress = {});

    // Authentication and account.
    QCoro::Task<int> registerStart(QString email, AccountProfile profile, std::optional<Json> installation);
    QCoro::Task<QString> registerVerify(QString email, QString code);
    QCoro::Task<void> registerComplete(QString registrationToken, QString password, QString passwordConfirm);
    QCoro::Task<void> login(QString login, QString password);
    QCoro::Task<GoogleConfig> googleConfig();
    QCoro::Task<QString> googleClientId();
    QCoro::Task<void> loginWithGoogle(QString code, QString redirectUri, QString codeVerifier);
    QCoro::Task<UserAccount> me();
    QCoro::Task<UserAccount> saveProfile(AccountProfile profile);
    QCoro::Task<void> reportInstallation(Json machineDescription);
    // Places.
    QCoro::Task<QList<CityOption>> cities(QString countryCode, QString query);
    // Catalogue.
    QCoro::Task<QList<RemoteLanguage>> languages() override;
    QCoro::Task<TextTable> interfaceTexts(QString code) override;
    QCoro::Task<QList<RemotePackage>> catalog();
    QCoro::Task<QList<RemoteSpeaker>> speakers();
    QCoro::Task<QList<ContentCategory>> categories(QString languageCode);
    QCoro::Task<QList<RemoteAudioItem>> audioList(QString language);
    // Online content items.
    QCoro::Task<ContentItemsPage> contentItems(ContentKind kind, int offset = 0);
    QCoro::Task<void> markContentDownloaded(QString itemId, QString sha256);
    // Library.
    QCoro::Task<QList<RemoteLibraryFile>> songbooks();
    QCoro::Task<QList<RemoteLibraryFile>> bibles();
    QCoro::Task<RemoteUserCopy> saveMySongbook(QString code, QByteArray bytes);
    QCoro::Task<QByteArray> downloadMySongbook(QString code);
    // False when the server refused the copy (409).
    QCoro::Task<bool> saveUserFile(LibraryFileKind kind, QString code, QByteArray bytes, QString name,
                                   QDateTime clientUpdatedAt);
    QCoro::Task<void> deleteUserFile(LibraryFileKind kind, QString code);
    QCoro::Task<QByteArray> downloadUserFile(LibraryFileKind kind, QString code);
    QCoro::Task<bool> saveScore(QString key, QString musicXml, ScoreServerMeta meta, QString title,
                                QDateTime clientUpdatedAt);
    QCoro::Task<void> deleteScore(QString key);
    QCoro::Task<QByteArray> downloadScore(QString key);
    // Sync.
    QCoro::Task<void> registerDevice(QString deviceId, QString name);
    QCoro::Task<qint64> push(QString deviceId, QList<JournalEntry> entries);
    QCoro::Task<JournalPage> pull(QString deviceId, qint64 cursor);
    QCoro::Task<CloudManifest> manifest();
    QCoro::Task<CloudSection> section(QString name);
    // The server's section after the save, and whether it was accepted (not 409).
    QCoro::Task<QPair<CloudSection, bool>> saveSection(QString name, Json data, std::optional<qint64> baseVersion,
                                                       QString deviceName, QDateTime clientUpdatedAt);
    // `.bas` documents: one encoded document per file, in order (an empty list is still sent).
    QCoro::Task<QList<QByteArray>> encodeBas(QList<BasFile> files);
    QCoro::Task<BasFile> decodeBas(QByteArray bytes);
    // Feedback: the request's text fields in their order, then one "attachments" file part per attachment.
    static QList<FormPart> feedbackForm(const QList<QPair<QString, QString>>& fields,
                                        const QList<FeedbackAttachment>& attachments);
    QCoro::Task<FeedbackReceipt> sendFeedback(QList<QPair<QString, QString>> fields,
                                              QList<FeedbackAttachment> attachments);
    // Releases.
    QCoro::Task<std::optional<ReleaseNote>> latestRelease(QString languageCode);

    // The platform name this client reports to the server.
    static QString platformName();

private:
    struct Exchange;
    struct Sink;
    QCoro::Task<Exchange> sendFollowingRedirects(ApiRequest& request, Sink* sink);
    QCoro::Task<Exchange> decorateAndSend(const ApiRequest& request, Sink* sink);
    QCoro::Task<Exchange> transmit(const ApiRequest& request, std::optional<QString> bearer, Sink* sink);
    QCoro::Task<ApiAnswer> exchange(ApiRequest request, Sink* sink);
    // Streams the answer to `request` into the file at `path`; a failed or cancelled transfer leaves no file.
    QCoro::Task<void> receiveIntoFile(ApiRequest request, QString path, ApiProgress progress, ApiCancelToken* cancel);
    QCoro::Task<bool> refreshTokens();
    static ApiRequest refreshTokenRequest(const QString& path, const QString& refresh);
    QCoro::Task<void> storeSignIn(ApiAnswer answer);
    QUrl resolve(const QString& path) const;
    bool mayCarryBearer(const QUrl& url) const;
    bool refusedInClear(const QUrl& url) const;

    QString baseUrl_;
    QUrl base_;
    std::shared_ptr<TokenStore> tokens_;
    ApiTimeouts timeouts_;
    QList<QSslCertificate> extraAuthorities_;
    QNetworkAccessManager network_;
    ApiTurnQueue requestStage_;
    ApiTurnQueue errorStage_;
    quint64 signInEpoch_ = 0; // counts sign-outs and sign-ins, so that a late renewal knows it came too late
    // False once the client is gone: a token read that answers later must not reach its members.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The error an exchange becomes: the server's "detail", else its first field message, else "Erreur <status>",
// else (no answer) "Serveur injoignable (<base>)".
ApiException apiErrorFrom(std::optional<int> status, const QByteArray& body, const QString& baseUrl);

// The lower-case hexadecimal SHA-256 of a file, read in chunks; a file that cannot be read is a `SorelError`.
QString fileSha256(const QString& path);

} // namespace sorel
