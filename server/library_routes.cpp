// The library: the catalogue's Bibles and songbooks, the user's own songbook copies, user files and scores. Every
// user record is keyed by its owner, so a caller reaches only its own.
#include "server/api_server.h"

#include "core/app/translations.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/models/api/api_records.h"
#include "server/responses.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDateTime>

namespace sorel::server {

namespace {

// Fills and serves the library: an add command stores a checked catalogue file, and the routes
// list and download the catalogue and keep users' own files. Bytes lie in the store's files while
// database rows hold the digest, version and times, so a row and the path built from it must
// agree. A user's save reads the old row, writes the new file, asks for the old one's removal
// after commit, then updates the row. The route handlers run later, on requests, and share the
// server's store and database.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A code from the request path, through the shared safe-name rule.
QString checkedCode(const QString& code)
{
    // The code becomes part of a stored path, so the routes below that take a code or key from
    // their address pass it through here before any query or file access. The message quotes at
    // most 80 characters, so an overlong path is not sent back whole.
    if (!isSafeFileName(code))
        throw ClientError(400, QStringLiteral("Code invalide : %1").arg(code.left(80)));
    return code;
}

// A user's stored file is named by its digest too: two instances saving one file at once write two names, never
// one name with two contents, and the file is the one its row names. Data folders of earlier versions named it
// without the digest.
QString userFilePath(qint64 userId, const QString& area, const QString& code, const QString& sha, const QString& extension)
{
    // The first arg() puts the number in %1; the four-string overload then fills %2 to %5 in one
    // pass, so a percent sequence inside a code stays plain text. User 7, area "mine", code "abc",
    // digest D and extension "json" give users/7/mine/abc.D.json.
    return QStringLiteral("users/%1/%2/%3.%4.%5").arg(userId).arg(area, code, sha, extension);
}

// Needed in two places: readUserFile falls back to this name, and dropUserFileAfterCommit removes
// it beside the digest name. The routes here save under the digest name only.
QString legacyUserFilePath(qint64 userId, const QString& area, const QString& code, const QString& extension)
{
    return QStringLiteral("users/%1/%2/%3.%4").arg(userId).arg(area, code, extension);
}

QByteArray readUserFile(const ServerStore& store, qint64 userId, const QString& area, const QString& code,
                        const QString& sha, const QString& extension)
{
    // The digest name is tried first because it is tied to the bytes the row describes. The plain
    // name is read only when no such file exists, so data saved before the digest was part of the
    // name can still be downloaded.
    const QString named = userFilePath(userId, area, code, sha, extension);
    return QFile::exists(store.filePath(named)) ? store.readFile(named)
                                                : store.readFile(legacyUserFilePath(userId, area, code, extension));
}

// The copy a row named before, removed once the row names another (or none).
void dropUserFileAfterCommit(ServerStore& store, qint64 userId, const QString& area, const QString& code,
                             const QString& sha, const QString& extension)
{
    // Both names go, since the row does not say which of them holds its bytes. A caller that has
    // just saved must not pass the digest it wrote: the removal would then take the new file,
    // which is why the PUT handlers compare digests first.
    store.removeFileAfterCommit(userFilePath(userId, area, code, sha, extension));
    store.removeFileAfterCommit(legacyUserFilePath(userId, area, code, extension));
}

// The digest of the user file a row names, locked until the request ends; empty when there is none.
QString storedDigest(StoreDb& db, qint64 userId, const QString& area, const QString& code)
{
    // The deleted flag is not tested, so a tombstone gives its digest too; a handler that must
    // tell a live file from a deleted one has to look at the flag itself.
    const SqlResult found = db.query(
        QStringLiteral("SELECT sha256 FROM user_files WHERE user_id = ? AND area = ? AND code = ?") + db.forUpdate(),
        {userId, area, code});
    return found.rows.empty() ? QString() : cellText(found.rows[0][0]);
}

// The "file" part of an upload; without one the request is a 400.
const FormField& filePart(const QList<FormField>& form)
{
    const FormField* file = findField(form, QStringLiteral("file"));
    // A part counts as a file only when it carries a file name; a plain text field called "file"
    // is refused like a missing one.
    if (!file || !file->fileName)
        throw ClientError(400, {{QStringLiteral("file"), QStringLiteral("Fichier manquant.")}});
    // The result refers into the caller's list, so the parsed form has to stay in a variable as
    // long as the part is used.
    return *file;
}

QString textField(const QList<FormField>& form, const QString& name)
{
    const FormField* field = findField(form, name);
    // An absent field and an empty one both read as empty text. For a date this means that leaving
    // the field out fails in parsedTime just as a malformed value does.
    return field ? QString::fromUtf8(field->data) : QString();
}

std::optional<QDateTime> parsedTime(const QString& text)
{
    // Reads ISO 8601 text, with or without milliseconds. The save handler treats a failure in two
    // ways: an unreadable sent time is a 400, while an unreadable stored time only skips the age
    // comparison.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

QString ApiServer::addLibraryFile(const QString& kind, const QByteArray& bytes, const QString& code, const QString& name,
                                  const QString& languageCode)
{
    // The checks and the trial parse all come before the first write, so a file refused by one of
    // them leaves the catalogue row and the stored bytes as they were.
    requireSafeFileName(languageCode, QStringLiteral("Langue"));
    if (kind != QLatin1String("bible") && kind != QLatin1String("songbook"))
        throw SorelError(QStringLiteral("Genre inconnu : %1 (bible ou songbook)").arg(kind));
    // The program's stores keep "<code>.json" beside "<code>.meta.json": a code they refuse could never be installed.
    requireSafeStoreCode(code, QStringLiteral("Code"));
    // Only what the program reads is served: the file is read as it will be, and counted.
    qint64 count = 0;
    if (kind == QLatin1String("bible")) {
        // The verses come in nested lists, so the count is the sum of the inner sizes: lists of 31
        // and 25 verses give 56.
        for (const QList<BibleVerse>& verses : bible_json::parse(bytes).verses)
            count += verses.size();
    } else {
        count = Songbook::checked(VideoPsalm::decodeBytes(bytes)).songCount();
    }
    const QString relative = QStringLiteral("library/%1/%2.json").arg(kind, code);
    const SqlResult old = store_.db().query(QStringLiteral("SELECT version FROM library_files WHERE kind = ? AND code = ?"),
                                            {kind, code});
    // A new code starts at 1 and a further add goes one up, so a row at version 3 becomes 4. The
    // digests are not compared: adding identical bytes again also raises the version.
    const qint64 version = old.rows.empty() ? 1 : cellInt(old.rows[0][0]) + 1;
    // Unlike a user's file, the catalogue path has neither digest nor version in it, so a later
    // version of a code goes to the same path.
    store_.writeFile(relative, bytes);
    // The conflict target is the pair of kind and code, so a Bible and a songbook may share a code
    // without replacing each other.
    store_.db().exec(QStringLiteral("INSERT INTO library_files (kind, code, name, language, language_code, version, sha256, "
                                    "size_bytes, item_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (kind, code) "
                                    "DO UPDATE SET name = excluded.name, language = excluded.language, "
                                    "language_code = excluded.language_code, version = excluded.version, "
                                    "sha256 = excluded.sha256, size_bytes = excluded.size_bytes, "
                                    "item_count = excluded.item_count"),
                     {kind, code, name, AppLanguages::nameOf(languageCode), languageCode, version, sha256Of(bytes),
                      qint64(bytes.size()), count});
    log(QStringLiteral("Ajouté au catalogue : %1 %2 (version %3)").arg(kind, code).arg(version));
    return code;
}

void ApiServer::addLibraryRoutes()
{
    // Builds the handler for one kind. The inner lambda takes kind by copy because it runs on
    // requests, long after this function and its argument are gone.
    const auto libraryList = [this](const QString& kind) {
        return [this, kind](const RouteCall& call) {
            const SqlResult rows = store_.db().query(
                QStringLiteral("SELECT code, name, language, language_code, version, sha256, size_bytes, item_count "
                               "FROM library_files WHERE kind = ? ORDER BY name"),
                {kind});
            Json list = Json::array();
            for (const auto& row : rows.rows) {
                Json file = Json::object();
                const QString code = cellText(row[0]);
                file["code"] = json::utf8(code);
                file["category"] = json::utf8(kind == QLatin1String("bible") ? QStringLiteral("bibles") : QStringLiteral("cantiques"));
                file["name"] = json::utf8(cellText(row[1]));
                file["language"] = json::utf8(cellText(row[2]));
                file["language_code"] = json::utf8(cellText(row[3]));
                file["version"] = cellInt(row[4]);
                file["sha256"] = json::utf8(cellText(row[5]));
                file["size_bytes"] = cellInt(row[6]);
                // One item_count column serves both lists; only the key the client sees depends on
                // the kind.
                file[kind == QLatin1String("bible") ? "verse_count" : "song_count"] = cellInt(row[7]);
                // This must keep matching the download route below, trailing slash included. The
                // path uses the stored kind ("bible"), not the category word sent beside it
                // ("bibles").
                file["download_url"] = json::utf8(QStringLiteral("%1/files/library/%2/%3/").arg(downloadOrigin(), kind, code));
                // Only a signed-in caller's songbook list gets my_copy, at the cost of one more
                // query per listed songbook. The key is left out when the user has no copy, so
                // clients must test for its presence.
                if (kind == QLatin1String("songbook") && call.userId) {
                    const SqlResult mine = store_.db().query(
                        QStringLiteral("SELECT sha256, updated_at FROM user_files WHERE user_id = ? AND area = 'mine' AND code = ?"),
                        {*call.userId, code});
                    if (!mine.rows.empty()) {
                        Json copy = Json::object();
                        copy["sha256"] = json::utf8(cellText(mine.rows[0][0]));
                        copy["updated_at"] = json::utf8(cellText(mine.rows[0][1]));
                        copy["download_url"] = json::utf8(QStringLiteral("%1/api/library/songbooks/%2/mine/").arg(downloadOrigin(), code));
                        file["my_copy"] = copy;
                    }
                }
                list.push_back(file);
            }
            return jsonResponse(200, list);
        };
    };
    routes_.add("GET", QStringLiteral("/api/library/bibles/"), Access::either, libraryList(QStringLiteral("bible")));
    // The lists answer anonymous callers too, and add the caller's own copies when a valid token comes along.
    routes_.add("GET", QStringLiteral("/api/library/songbooks/"), Access::either, libraryList(QStringLiteral("songbook")));
    routes_.add("GET", QStringLiteral("/files/library/{kind}/{code}/"), Access::open, [this](const RouteCall& call) {
        const QString kind = call.param(QStringLiteral("kind"));
        const QString code = checkedCode(call.param(QStringLiteral("code")));
        // The kind has not been through checkedCode, yet it becomes a folder name in the path
        // below. Requiring a catalogue row with this kind and code limits it to what was added, so
        // the lookup must stay before the read.
        if (store_.db().query(QStringLiteral("SELECT 1 FROM library_files WHERE kind = ? AND code = ?"), {kind, code}).rows.empty())
            throw ClientError(404, QStringLiteral("Fichier introuvable."));
        return bytesResponse(store_.readFile(QStringLiteral("library/%1/%2.json").arg(kind, code)), "application/json");
    });

    // The user's own songbook copies.
    routes_.add("PUT", QStringLiteral("/api/library/songbooks/{code}/mine/"), Access::signedIn, [this](const RouteCall& call) {
        const QString code = checkedCode(call.param(QStringLiteral("code")));
        const QList<FormField> form = formBody(call.request);
        const FormField& file = filePart(form);
        const QString sha = sha256Of(file.data);
        const QString updated = nowIsoText();
        const QString area = QStringLiteral("mine");
        // The old digest has to be read before the upsert below replaces it, or the file it names
        // could no longer be found for removal.
        const QString old = storedDigest(store_.db(), *call.userId, area, code);
        store_.writeFile(userFilePath(*call.userId, area, code, sha, QStringLiteral("json")), file.data);
        // When the same bytes are saved again the old and new names are equal, and a removal after
        // commit would delete the only copy.
        if (!old.isEmpty() && old != sha)
            dropUserFileAfterCommit(store_, *call.userId, area, code, old, QStringLiteral("json"));
        // No client time is sent on this route, so no save is refused as too old: the last one
        // wins. The update also resets the name, metadata and client time and clears the deleted
        // flag.
        store_.db().exec(QStringLiteral("INSERT INTO user_files (user_id, area, code, sha256, updated_at) VALUES (?, 'mine', ?, ?, ?) "
                                        "ON CONFLICT (user_id, area, code) DO UPDATE SET name = '', "
                                        "sha256 = excluded.sha256, meta = '{}', client_updated_at = '', "
                                        "updated_at = excluded.updated_at, deleted = 0"),
                         {*call.userId, code, sha, updated});
        Json copy = Json::object();
        copy["sha256"] = json::utf8(sha);
        copy["updated_at"] = json::utf8(updated);
        copy["download_url"] = json::utf8(QStringLiteral("%1/api/library/songbooks/%2/mine/").arg(downloadOrigin(), code));
        return jsonResponse(200, copy);
    });
    routes_.add("GET", QStringLiteral("/api/library/songbooks/{code}/mine/"), Access::signedIn, [this](const RouteCall& call) {
        const QString code = checkedCode(call.param(QStringLiteral("code")));
        const QString sha = storedDigest(store_.db(), *call.userId, QStringLiteral("mine"), code);
        if (sha.isEmpty())
            throw ClientError(404, QStringLiteral("Aucune copie de ce recueil."));
        return bytesResponse(readUserFile(store_, *call.userId, QStringLiteral("mine"), code, sha, QStringLiteral("json")),
                             "application/json");
    });

    // User files (Bibles and songbooks of the user) and scores share one rule: a save older than the stored copy is
    // refused with 409; a delete leaves a tombstone that the manifest reports.
    const auto saveRoute = [this](const QString& pattern, bool score) {
        // One call registers PUT, DELETE and GET for a pattern. The score flag, captured by copy,
        // chooses the area, the path parameter, the extension and the form fields, so the three
        // handlers must choose alike or they would miss each other's files.
        routes_.add("PUT", pattern, Access::signedIn, [this, score](const RouteCall& call) {
            const QString area = score ? QStringLiteral("score") : call.param(QStringLiteral("kind"));
            // The kind serves as both database area and folder name, so a save accepts just these
            // two; the score area is set by the flag, not by the address.
            if (!score && area != QLatin1String("bible") && area != QLatin1String("songbook"))
                throw ClientError(404, QStringLiteral("Genre de fichier inconnu."));
            const QString code = checkedCode(call.param(score ? QStringLiteral("key") : QStringLiteral("code")));
            const QList<FormField> form = formBody(call.request);
            const FormField& file = filePart(form);
            const QString clientTime = textField(form, QStringLiteral("client_updated_at"));
            const std::optional<QDateTime> sent = parsedTime(clientTime);
            if (!sent)
                throw ClientError(400, {{QStringLiteral("client_updated_at"), QStringLiteral("Date invalide.")}});
            // Tombstones are read as well, so a save older than a deleted copy is refused too and
            // cannot bring it back. The row lock keeps the comparison valid until the update
            // below.
            const SqlResult stored = store_.db().query(
                QStringLiteral("SELECT client_updated_at, sha256 FROM user_files WHERE user_id = ? AND area = ? AND code = ?")
                    + store_.db().forUpdate(),
                {*call.userId, area, code});
            if (!stored.rows.empty()) {
                const std::optional<QDateTime> current = parsedTime(cellText(stored.rows[0][0]));
                // Instants are compared, not texts: 10:00+02:00 is 08:00 UTC and loses to a stored
                // 09:00 UTC. An equal time is accepted, so a client may repeat a save. Nothing has
                // been written yet when the 409 goes out.
                if (current && *sent < *current)
                    return detailResponse(409, QStringLiteral("Une copie plus récente est sur le serveur."));
            }
            Json meta = Json::object();
            QString name = textField(form, score ? QStringLiteral("title") : QStringLiteral("name"));
            // Only scores carry metadata. A field the form lacks is stored as empty text, and the
            // whole object replaces the former one, so a client must send all six fields at each
            // save. Other files store an empty object.
            if (score)
                for (const char* key : {"number", "language", "themes", "hymn_type", "songbook", "song_guid"})
                    meta[key] = json::utf8(textField(form, QString::fromLatin1(key)));
            const QString extension = score ? QStringLiteral("musicxml") : QStringLiteral("json");
            const QString sha = sha256Of(file.data);
            store_.writeFile(userFilePath(*call.userId, area, code, sha, extension), file.data);
            // Same guard as for the songbook copies: with an unchanged digest, the old name is the
            // file just written.
            if (!stored.rows.empty() && cellText(stored.rows[0][1]) != sha)
                dropUserFileAfterCommit(store_, *call.userId, area, code, cellText(stored.rows[0][1]), extension);
            // Two clocks are kept: client_updated_at holds the sender's time, the one later saves
            // are compared with, and updated_at holds the server's. Saving over a tombstone makes
            // the file live again.
            store_.db().exec(QStringLiteral("INSERT INTO user_files (user_id, area, code, name, sha256, meta, client_updated_at, "
                                            "updated_at, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) "
                                            "ON CONFLICT (user_id, area, code) DO UPDATE SET name = excluded.name, "
                                            "sha256 = excluded.sha256, meta = excluded.meta, "
                                            "client_updated_at = excluded.client_updated_at, "
                                            "updated_at = excluded.updated_at, deleted = 0"),
                             {*call.userId, area, code, name, sha, QString::fromUtf8(json::dump(meta)),
                              utcIsoText(*sent), nowIsoText()});
            return jsonResponse(200, Json::object());
        });
        routes_.add("DELETE", pattern, Access::signedIn, [this, score](const RouteCall& call) {
            const QString area = score ? QStringLiteral("score") : call.param(QStringLiteral("kind"));
            const QString code = checkedCode(call.param(score ? QStringLiteral("key") : QStringLiteral("code")));
            const QString sha = storedDigest(store_.db(), *call.userId, area, code);
            // The tombstone keeps its digest and client time. Testing deleted = 0 makes a second
            // DELETE change no row and answer 404, so the time of the first deletion is not
            // overwritten.
            const int changed = store_.db().exec(
                QStringLiteral("UPDATE user_files SET deleted = 1, updated_at = ? WHERE user_id = ? AND area = ? AND code = ? "
                               "AND deleted = 0"),
                {nowIsoText(), *call.userId, area, code});
            if (changed == 0)
                throw ClientError(404, QStringLiteral("Fichier introuvable."));
            dropUserFileAfterCommit(store_, *call.userId, area, code, sha,
                                    score ? QStringLiteral("musicxml") : QStringLiteral("json"));
            return HttpResponse{204, {}, {}, {}, false};
        });
        routes_.add("GET", pattern, Access::signedIn, [this, score](const RouteCall& call) {
            const QString area = score ? QStringLiteral("score") : call.param(QStringLiteral("kind"));
            const QString code = checkedCode(call.param(score ? QStringLiteral("key") : QStringLiteral("code")));
            // Asks the row directly instead of using storedDigest, because a tombstone must answer
            // 404 here and a plain read needs no lock.
            const SqlResult found = store_.db().query(
                QStringLiteral("SELECT sha256 FROM user_files WHERE user_id = ? AND area = ? AND code = ? AND deleted = 0"),
                {*call.userId, area, code});
            if (found.rows.empty())
                throw ClientError(404, QStringLiteral("Fichier introuvable."));
            return bytesResponse(readUserFile(store_, *call.userId, area, code, cellText(found.rows[0][0]),
                                              score ? QStringLiteral("musicxml") : QStringLiteral("json")));
        });
    };
    // The placeholder names matter: the handlers read {kind} and {code} when the flag is false,
    // and {key} when it is true.
    saveRoute(QStringLiteral("/api/library/files/{kind}/{code}/"), false);
    saveRoute(QStringLiteral("/api/library/scores/{key}/"), true);
}

} // namespace sorel::server
