// The project's own API server: the routes of the program's server API over one store (SQLite, or PostgreSQL
// shared by several instances), served on loopback unless told otherwise. Each request is one transaction. No e-mail leaves this machine: a registration code is written to the console and to
// "server.log" in the data folder.
#pragma once

#include "core/json/json_fwd.h"
#include "server/http_server.h"
#include "server/rate_limiter.h"
#include "server/route_table.h"
#include "server/server_store.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace sorel::server {

struct ServerOptions {
    QString dataFolder;
    // The database that several instances share ("postgresql://…"); empty: "server.sqlite" in the data folder.
    QString database;
    // The stored files' folder, shared by the instances of one database; empty: "files" in the data folder.
    QString filesFolder;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8000;
    qint64 maxBodyBytes = 64LL * 1024 * 1024;
    ConnectionLimits connections;
    // Feedback is anonymous: its attachments together may not pass this.
    qint64 maxFeedbackBytes = 2LL * 1024 * 1024 * 1024;
    qint64 accessTokenSeconds = 3600;
    qint64 refreshTokenSeconds = 60LL * 24 * 3600;
    int resendSeconds = 60;
    // Without it the server says it offers no Google sign-in.
    bool google = true;
    // The address the program's catalogue downloads point to; empty: "http://<address>:<port>".
    QString publicOrigin;
    // The proxies in front (nginx): from them, the client's address is their "X-Real-IP" header, which the limits
    // per address count; from anyone else the header is ignored.
    QList<QHostAddress> trustedProxies;
};

class ApiServer : public QObject {
    Q_OBJECT
public:
    // Opens the store; a failure is a `SorelError`.
    explicit ApiServer(ServerOptions options, QObject* parent = nullptr);
    ~ApiServer() override;

    // Starts listening; false (with `errorText`) when the port cannot be taken.
    bool start();
    // Stops accepting and lets the requests under way finish; `stopped` follows once every connection closed.
    void stop();
    QString errorText() const;
    quint16 port() const;
    QString origin() const;
    const RouteTable& routes() const { return routes_; }
    ServerStore& store() { return store_; }

    // Answers one request: `reply` is called once, at once, or on a later turn of the event loop when the route
    // hands work off this thread (a password's digest), so that the other requests are answered meanwhile.
    void answer(const HttpRequest& request, const HttpServer::Reply& reply);
    // The same answer at once, any work off the thread done on this one (used by tests).
    HttpResponse handle(const HttpRequest& request);
    // The workers of the routes' slow work: one fewer than the cores the server may run on (at least one).
    QThreadPool& workers() { return workers_; }

    // Adds a Bible or songbook file to the catalogue: `kind` "bible" or "songbook", the file in the program's own
    // JSON form, listed under `languageCode` with that language's own name; returns its code. A file that cannot be
    // read is a `SorelError`.
    QString addLibraryFile(const QString& kind, const QByteArray& bytes, const QString& code, const QString& name,
                           const QString& languageCode = QStringLiteral("fr"));

    // The message catalogue. A served list, stored as it is given: "categories:<language>", "speakers" (each
    // speaker may name a stored portrait by its key under "portrait", served as its "image_url"), "audio:<language>".
    void setCatalogueList(const QString& name, const Json& body);
    // Stores a portrait under a safe key, served at "/files/portraits/<key>/".
    void addPortrait(const QString& key, const QByteArray& bytes);
    // Adds or replaces a category of "categories:<language>" (`kind` "sermons" or "ouvrages", `parent` empty for
    // a root, which must be listed otherwise); an empty name shows the code.
    void addCategory(const QString& language, const QString& code, const QString& name, const QString& parent,
                     const QString& kind);
    // The `add package` command's check: a package whose category "categories:<language>" does not list is a
    // `SorelError` naming the known codes.
    void requireListedCategory(const QByteArray& package);
    // Adds or replaces the content package of its category and language (a "LaSorel.content/1" JSON file);
    // returns "<category>/<language>". An empty category name shows the listed category's name, else its code. A
    // file that is no such package is a `SorelError`.
    QString addContentPackage(const QByteArray& bytes, const QString& categoryName);
    // Adds or replaces the recording of one message of a served package of `language` (MP3, WAV, Ogg, AAC, FLAC
    // or M4A bytes, the kind told by `fileName`'s extension), listed in "audio:<language>" and served at
    // "/files/audio/<language>/<file>/". A message no served package holds, or another kind of file, is a
    // `SorelError`.
    void addRecording(const QString& language, const QString& messageId, const QString& fileName, const QByteArray& bytes);

    // Publishes the bundle of a release of `platform` ("linux"), served as "LaSorel-Setup-<version>.tar.gz" with
    // its SHA-256 and size; the newest version of a platform is its latest release. Returns the file name. A
    // version or platform that is no safe file name is a `SorelError`.
    QString addRelease(const QString& platform, const QString& version, const QByteArray& bundle);
    // Adds an item to the online content catalogue from its description (the item's JSON form; its id, when
    // given, must be a safe file name and replaces that item as a new version), its file (none for a colour) and
    // an optional preview picture; the digest and size are the file's. Returns the id. A description that does
    // not read, an unknown kind, an empty file or a colour item without a colour is a `SorelError`.
    QString addContentItem(const Json& description, const QByteArray& file, const QByteArray& preview = {});
    // The command line's form: the file's path (for a colour, its code or the stops of a gradient separated by
    // commas), the title (the file's base name when empty), the preview bytes, the file bytes and the id (a new
    // one when empty).
    QString addContentFile(const QString& kind, const QString& argument, const QString& title,
                           const QByteArray& preview, const QByteArray& fileBytes, const QString& id = {});

signals:
    // One line of the server's journal (also appended to "server.log").
    void logged(const QString& line);
    void stopped();

private:
    void log(const QString& line);
    QHostAddress clientAddress(const HttpRequest& request) const;
    // Runs one step of a request in a transaction of its own: what it wrote is committed with its answer,
    // refusals included; a failure leaves nothing and is answered 503 (the store unreachable) or 500.
    RouteAnswer inTransaction(const HttpRequest& request, const std::function<RouteAnswer()>& step);
    // The request as the routes see it (the client's address behind a trusted proxy) and the route's answer.
    std::pair<HttpRequest, RouteAnswer> firstStep(const HttpRequest& received);
    // The answer of the step that follows work done off the server's thread.
    HttpResponse lastStep(const HttpRequest& request, const AnswerStep& step);
    std::optional<qint64> callerOf(const HttpRequest& request);
    Json tokenPair(qint64 userId, const QString& family);
    Json accountJson(qint64 userId);
    QString downloadOrigin() const;

    void addAuthRoutes();
    // The sign-in's answer once its password was checked (`matches`) against account `userId`'s digest.
    HttpResponse signInChecked(qint64 userId, bool matches, const QString& key, const QString& peer);
    // The registration that `token` finishes, still pending: its e-mail, profile and installation.
    SqlResult pendingRegistration(const QString& token);
    void addLibraryRoutes();
    void addSyncRoutes();
    // `device` when the caller registered it, else a 404 "Appareil inconnu.".
    QString knownDevice(qint64 userId, const QString& device);
    void addCatalogueRoutes();
    void addContentRoutes();
    // A stored content item as the API serves it: its file and preview addresses under the download origin.
    Json servedContentItem(Json stored) const;
    std::optional<Json> findContentItem(const QString& id);
    void addDocumentRoutes();
    void addGoogleRoutes();
    // Fills the catalogue of a new data folder with the demo songbook and Bible.
    void addDemoCatalogue();
    // Fills the message catalogue with the categories, speakers and French package of the program's own library.
    void addDemoMessageCatalogue();
    // Gives each demonstration meditation a generated recording that follows its sentence times.
    void addDemoRecordings();
    QStringList packagedMessageIds(const QString& language);
    // A stored list, parsed once and kept until it is written again, here or by another connection to the database
    // (the "add" command run beside the server); an empty array when there is none. The reference holds until the
    // next list is read or written.
    const Json& catalogueList(const QString& name);

    ServerOptions options_;
    ServerStore store_;
    RouteTable routes_;
    HttpServer http_;
    QFile logFile_;
    RateLimiter loginFailures_;
    RateLimiter loginFailuresByPeer_;
    RateLimiter registrationsByPeer_;
    RateLimiter feedbackByPeer_;
    // A code of the Google stand-in not yet exchanged.
    struct GoogleGrant {
        QString email;
        QString challenge;
        QString redirectUri;
        qint64 expiresAt = 0;
    };
    // The parsed catalogue lists, valid while the database's data version (other connections' commits) stays.
    std::map<QString, Json> catalogueLists_;
    qint64 catalogueDataVersion_ = -1;
    QThreadPool workers_;
};

// Seconds since the epoch, and the ISO 8601 UTC text the API writes.
qint64 nowSeconds();
QString nowIsoText();

} // namespace sorel::server
