// The records read from the server API's JSON answers, and the account profile sent to it.
//
// Every `fromJson` follows one rule: a required key must be present with its JSON type, otherwise the read fails
// with `JsonReadError` (which fails the API call as a plain error, not as `ApiException`); an optional key that is
// absent or null takes its default; other keys are ignored. Digests are kept in lower case.
#pragma once

#include "core/json/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

// A language of the catalogue ("/api/catalog/languages/").
struct RemoteLanguage {
    QString code;
    QString name;
    bool interface = false;
    std::optional<QString> interfaceUpdatedAt;
    QString icon;
    int packages = 0;
    int bibles = 0;
    int songbooks = 0;

    static RemoteLanguage fromJson(const Json& object);
};

// A content package of the catalogue; its key is "<category>/<language>".
struct RemotePackage {
    qint64 id = 0;
    QString category;
    QString categoryName;
    QString language;
    QString languageName;
    qint64 version = 0;
    qint64 sizeBytes = 0;
    QString sha256;
    QString downloadUrl;
    int audioCount = 0;
    std::optional<QString> audioUrl;
    std::optional<QString> audioUpdatedAt;
    int messageCount = 0;

    QString key() const { return category + QLatin1Char('/') + language; }
    static RemotePackage fromJson(const Json& object);
};

// The user's own stored copy of a songbook.
struct RemoteUserCopy {
    QString sha256;
    QDateTime updatedAt;
    QString downloadUrl; // fetched with the Bearer

    static RemoteUserCopy fromJson(const Json& object);
};

enum class LibraryFileKind { bible, songbook };

// A Bible or songbook of the server library.
struct RemoteLibraryFile {
    QString code;
    QString category;
    QString name;
    QString language;
    QString languageCode;
    qint64 version = 0;
    QString sha256;
    qint64 sizeBytes = 0;
    qint64 count = 0; // "verse_count", else "song_count"
    QString downloadUrl;
    std::optional<RemoteUserCopy> myCopy;

    static RemoteLibraryFile fromJson(const Json& object);
};

// The server audio of one message. Two values are the same audio when their digests are.
struct RemoteAudio {
    QString url;
    QString sha256;
    qint64 sizeBytes = 0;
    QString contentType;

    // The file extension of its MIME type (".mp3"…), ".audio" for a type not known.
    QString extension() const;
    bool operator==(const RemoteAudio& other) const { return sha256 == other.sha256; }
};

struct RemoteAudioItem {
    QString messageId;
    RemoteAudio audio;

    static RemoteAudioItem fromJson(const Json& object);
};

enum class AccountUsage { personal, church };
enum class Gender { male, female };
std::optional<AccountUsage> parseAccountUsage(const std::optional<QString>& wire);
std::optional<Gender> parseGender(const std::optional<QString>& wire);
QString wireText(AccountUsage usage);
QString wireText(Gender gender);
// French labels for the profile form.
QString labelOf(AccountUsage usage);
QString labelOf(Gender gender);

// The telephone as the server keeps it: blanks, points, hyphens and parentheses removed, a leading "00" as "+".
QString normalizePhone(const QString& phone);

// What the user enters at registration and on the profile page.
struct AccountProfile {
    std::optional<AccountUsage> usage;
    QString firstName;
    QString lastName;
    QString churchName;
    QString phone;
    QString address;
    QString country; // ISO 3166-1 alpha-2
    std::optional<qint64> cityId;
    QString city;
    QString locality;
    std::optional<Gender> gender;
    std::optional<QDate> birthDate;
    QString birthPlace;

    static AccountProfile fromJson(const Json& object);
    // All twelve keys in their fixed order, nulls included.
    Json toJson() const;
};

// The signed-in account ("/api/auth/me/", "/api/auth/profile/").
struct UserAccount {
    qint64 id = 0;
    QString email;
    QString displayName;
    QString username;
    bool google = false;
    AccountProfile profile;
    bool profileComplete = true;
    QStringList missingFields;
    QStringList roles;

    static UserAccount fromJson(const Json& object);
};

struct CityOption {
    qint64 id = 0;
    QString name;
    QString region;

    static CityOption fromJson(const Json& object);
};

// The reference the server gives a sent feedback.
struct FeedbackReceipt {
    QString reference;

    static FeedbackReceipt fromJson(const Json& object);
};

// A speaker of the catalogue ("/api/catalog/speakers/").
struct RemoteSpeaker {
    QString name;
    std::optional<QString> imageUrl;
    QStringList categories; // category codes

    static RemoteSpeaker fromJson(const Json& object);
};

// One attachment of a feedback as it is sent: bytes from memory, or a file streamed from disk.
struct FeedbackAttachment {
    QString name; // the file name sent to the server
    std::optional<QByteArray> bytes;
    QString path; // read when `bytes` is absent
};

// One synchronised section of the profile's configuration.
struct CloudSection {
    qint64 version = 0;
    Json data = Json::object();

    static CloudSection fromJson(const Json& object);
};

// Metadata of a score kept by the server.
struct ScoreServerMeta {
    QString number;
    QString language;
    QString hymnType;
    QString songbook;
    QString songGuid;
    QStringList themes;

    bool isEmpty() const;
    // From a manifest entry: texts trimmed (numbers give their digits), themes from a list or a JSON text.
    static ScoreServerMeta fromManifest(const Json& entry);
    // The upload's form fields, cut to the server's lengths.
    QList<QPair<QString, QString>> formFields() const;
};

// What the manifest says of one section: its version alone.
struct CloudSectionInfo {
    qint64 version = 0;
};

// What the manifest says of one score, user file or songbook copy.
struct CloudFileInfo {
    QString sha256;
    QString name; // a score's title, a file's name; empty for songbooks
    bool deleted = false;
    std::optional<QDateTime> clientUpdatedAt;
    ScoreServerMeta meta; // scores only
};

// The server's view of everything synchronised ("/api/sync/manifest/").
struct CloudManifest {
    QMap<QString, CloudSectionInfo> sections;
    QMap<QString, CloudFileInfo> scores;    // by id
    QMap<QString, CloudFileInfo> files;     // by "<kind>/<code>"
    QMap<QString, CloudFileInfo> songbooks; // by code

    static CloudManifest fromJson(const Json& object);
};

// One change of one annotation, pushed and pulled by annotation sync.
struct JournalEntry {
    QString clientEntryId;
    QString entity; // "category", "highlight" or "note"
    QString guid;
    Json payload = Json::object();
    QDateTime clientUpdatedAt;

    static JournalEntry fromJson(const Json& object);
    Json toJson() const;
};

struct ReleaseHighlight {
    QString title;
    QString text;
    std::optional<QString> image;
    qint64 order = 0;

    static ReleaseHighlight fromJson(const Json& object);
};

struct ReleaseNote {
    QString version;
    QString title;
    QString summary;
    QList<ReleaseHighlight> highlights; // by ascending order
    std::optional<QString> downloadUrl;
    std::optional<QString> downloadSha256; // lower case
    std::optional<qint64> downloadSize;

    static ReleaseNote fromJson(const Json& object);
};

// Date-times as the server writes them: ISO 8601, sent in UTC with the "Z" suffix.
QString utcIsoText(const QDateTime& time);

} // namespace sorel
