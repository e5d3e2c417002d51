// The catalogue: languages counted from the Bibles, songbooks and content packages; the message catalogue's lists (categories of a
// language, speakers with their portraits, the server audio of a language with its recordings) served as they are
// stored; content packages with their files. Online content items have routes of their own (content_routes.cpp).
#include "server/api_server.h"

#include "core/io/safe_name.h"
#include "core/services/support/app_updater.h"
#include "core/json/json.h"
#include "server/responses.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QHash>

#include <limits>

using namespace Qt::StringLiterals;

namespace sorel::server {

namespace {

// Hashes the bytes exactly as given and returns 64 lowercase hexadecimal digits. The catalogue
// serves this text beside each download, so it must be taken from the same bytes that are written
// to the store, not from JSON that was parsed and written out again.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds a path inside the store, such as "packages/sermons/fr.json". Like the three path builders
// below, it checks nothing: both parts must already have passed a safe-name check, either in the
// request or when the row was recorded. The two-argument form of arg() fills both places in one
// pass, so a "%2" inside the category is not expanded.
QString packagePath(const QString& category, const QString& language)
{
    return QStringLiteral("packages/%1/%2.json").arg(category, language);
}

// The key is the whole file name, without an extension; the reading route therefore has to state
// the content type itself.
QString portraitPath(const QString& key)
{
    return QStringLiteral("portraits/%1").arg(key);
}

// Here `file` carries its extension, since the serving route finds the content type again from
// that name alone.
QString recordingPath(const QString& language, const QString& file)
{
    return QStringLiteral("audio/%1/%2").arg(language, file);
}

// The recordings the program keeps in its audio cache, by extension.
QString recordingType(const QString& fileName)
{
    // The keys are in lower case to match the lowered suffix: "Culte.MP3" gives "mp3", hence
    // "audio/mpeg". An unlisted extension, or none, gives an empty text, which addRecording takes
    // as a refusal. A new format needs only a row here, for both storing and serving.
    static const QHash<QString, QString> types{{u"mp3"_s, u"audio/mpeg"_s}, {u"wav"_s, u"audio/wav"_s},
                                               {u"ogg"_s, u"audio/ogg"_s},  {u"aac"_s, u"audio/aac"_s},
                                               {u"flac"_s, u"audio/flac"_s}, {u"m4a"_s, u"audio/mp4"_s}};
    return types.value(QFileInfo(fileName).suffix().toLower());
}

// The platform is a folder of its own, so two platforms may publish the same version under the
// same file name.
QString releasePath(const QString& platform, const QString& file)
{
    return QStringLiteral("releases/%1/%2").arg(platform, file);
}

// The category of `code` in a served category list, or null.
const Json* categoryListed(const Json& list, const QString& code)
{
    // The pointer returned points into `list`: it holds only while that list does, so use it
    // before another catalogue list is read or written. Entries that are not objects are skipped,
    // and one without a "slug" counts as having an empty code.
    for (const Json& category : list)
        if (category.is_object() && category.value("slug", std::string()) == json::utf8(code))
            return &category;
    return nullptr;
}

// The codes of a served category list, for a refusal that tells which ones exist.
QString listedCategoryCodes(const Json& list)
{
    QStringList codes;
    for (const Json& category : list)
        if (category.is_object() && category.contains("slug") && category["slug"].is_string())
            codes << json::text(category["slug"].get<std::string>());
    // With no code to show, the refusal says "aucune" rather than ending on an empty enumeration.
    return codes.isEmpty() ? QStringLiteral("aucune") : codes.join(QStringLiteral(", "));
}

// The check for names that arrive in a request: a refusal is a ClientError 400, where the adding
// methods use requireSafeFileName. The name is cut to 80 characters in the message because its
// length is the caller's choice. It returns its argument so that a route can check a parameter as
// it reads it.
QString checkedName(const QString& name)
{
    if (!isSafeFileName(name))
        throw ClientError(400, QStringLiteral("Nom invalide : %1").arg(name.left(80)));
    return name;
}

} // namespace

// Every stored list passes through here, whether the caller built it whole or changed a copy of
// the present one. The body replaces the former list completely; nothing is merged, so a caller
// that wants to keep entries must put them in `body`.
void ApiServer::setCatalogueList(const QString& name, const Json& body)
{
    // Readers loop over a list's entries and count them, so anything but an array is refused
    // before the store is touched.
    if (!body.is_array())
        throw SorelError(QStringLiteral("Liste attendue pour %1").arg(name));
    store_.transaction([&](StoreDb& db) {
        db.exec(QStringLiteral("INSERT INTO catalog_lists (name, body, updated_at) VALUES (?, ?, ?) ON CONFLICT (name) "
                               "DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at"),
                {name, QString::fromUtf8(json::dump(body)), nowIsoText()});
        // This counter tells every instance on the same database that its parsed lists are out of
        // date: catalogueList compares it at each read. It moves in the same transaction as the
        // list, so no reader can see the new number with the old body.
        db.exec(QStringLiteral("UPDATE catalog_version SET version = version + 1"));
    });
    catalogueLists_.insert_or_assign(name, body);
}

QString ApiServer::addRelease(const QString& platform, const QString& version, const QByteArray& bundle)
{
    // Platform and version both become parts of a path in the store and of a download address, so
    // they are checked before anything is built from them.
    requireSafeFileName(platform, QStringLiteral("Plate-forme"));
    requireSafeFileName(version, QStringLiteral("Version"));
    if (bundle.isEmpty())
        throw SorelError(QStringLiteral("Le paquet de la version %1 est vide.").arg(version));
    const QString file = QStringLiteral("LaSorel-Setup-%1.tar.gz").arg(version);
    // The file goes in before the list names it, so that a client reading the list is not sent to
    // a bundle still to be written.
    store_.writeFile(releasePath(platform, file), bundle);
    Json list = Json::array();
    const QString listName = QStringLiteral("releases:") + platform;
    // Copies every release but the one of this version, which leaves at most one entry per
    // version. The reference returned by catalogueList is used up here, before setCatalogueList
    // changes the cache.
    for (const Json& item : catalogueList(listName))
        if (json::text(item.at("version").get<std::string>()) != version)
            list.push_back(item);
    // These keys are read back by name in the "/api/releases/latest/" route, with at(), which
    // throws when a key is missing. Rename or drop one only together with that route.
    Json release = Json::object();
    release["version"] = json::utf8(version);
    release["title"] = json::utf8(QStringLiteral("La Sorel ") + version);
    release["date"] = json::utf8(QDate::currentDate().toString(Qt::ISODate));
    release["file"] = json::utf8(file);
    release["sha256"] = json::utf8(sha256Of(bundle));
    release["size"] = bundle.size();
    list.push_back(std::move(release));
    setCatalogueList(listName, list);
    log(QStringLiteral("Version publiée : %1 pour %2 (%3 octets)").arg(version, platform).arg(bundle.size()));
    return file;
}

// Answers from the parsed copies while the database's counter stands still, and parses the stored
// text otherwise. Each call costs one small query for the counter, which is what lets another
// process's change be seen at the next read.
const Json& ApiServer::catalogueList(const QString& name)
{
    // A preview or a page asks for its whole list: parsing it at each request cost more than serving it.
    const qint64 dataVersion = cellInt(store_.db().query(QStringLiteral("SELECT version FROM catalog_version")).rows.at(0).at(0));
    // The member starts at -1, so the first call normally lands here too. All lists are dropped
    // together because the one counter does not tell which of them changed.
    if (dataVersion != catalogueDataVersion_) {
        catalogueLists_.clear();
        catalogueDataVersion_ = dataVersion;
    }
    if (const auto known = catalogueLists_.find(name); known != catalogueLists_.end())
        return known->second;
    const SqlResult rows = store_.db().query(QStringLiteral("SELECT body FROM catalog_lists WHERE name = ?"), {name});
    // Names asked for come from requests: only stored lists are kept.
    static const Json none = Json::array();
    // An unknown name gets the one shared empty array and is not entered in the map; otherwise
    // each made-up language in a request would leave an entry behind.
    if (rows.rows.empty())
        return none;
    // insert_or_assign gives back the map's iterator, so the reference returned is to the stored
    // copy and not to a temporary. The map's entries do not move when others are added, but the
    // clear() above ends them.
    return catalogueLists_.insert_or_assign(name, json::parse(cellText(rows.rows[0][0]).toUtf8())).first->second;
}

// Only the picture is stored. It shows up for a speaker once an entry of the "speakers" list names
// the same key under "portrait".
void ApiServer::addPortrait(const QString& key, const QByteArray& bytes)
{
    requireSafeFileName(key, QStringLiteral("Portrait"));
    store_.writeFile(portraitPath(key), bytes);
}

void ApiServer::addCategory(const QString& language, const QString& code, const QString& name,
                            const QString& parent, const QString& kind)
{
    requireSafeFileName(language, QStringLiteral("Langue"));
    requireSafeFileName(code, QStringLiteral("Catégorie"));
    if (kind != QLatin1String("sermons") && kind != QLatin1String("ouvrages"))
        throw SorelError(QStringLiteral("Genre de catégorie inconnu : « %1 » (sermons ou ouvrages).").arg(kind));
    const QString listName = QStringLiteral("categories:") + language;
    // A copy, since the cached list is constant and setCatalogueList replaces it; the search, the
    // change and the writing below all work on this one.
    Json list = catalogueList(listName);
    // A parent has to be listed before its children, so a tree is added from the root down. The
    // check comes before any change, and the refusal leaves the list as it was.
    if (!parent.isEmpty() && !categoryListed(list, parent))
        throw SorelError(QStringLiteral("Catégorie parente inconnue : « %1 ». Catégories connues : %2.")
                             .arg(parent, listedCategoryCodes(list)));
    Json category{{"slug", json::utf8(code)}, {"name", json::utf8(name.isEmpty() ? code : name)},
                  {"kind", json::utf8(kind)}, {"icon", "folder"}, {"order", 99}};
    // A root carries an explicit null parent rather than lacking the key.
    category["parent"] = parent.isEmpty() ? Json() : Json(json::utf8(parent));
    const auto same = std::find_if(list.begin(), list.end(), [&](const Json& each) {
        return each.is_object() && each.value("slug", std::string()) == json::utf8(code);
    });
    // A known code keeps its place in the list but loses its former entry entirely: a category
    // stored with order 3 and an icon of its own comes back with order 99 and "folder", and its
    // name becomes the code if none is given.
    if (same != list.end())
        *same = category;
    else
        list.push_back(category);
    setCatalogueList(listName, list);
    log(QStringLiteral("Catégorie ajoutée au catalogue : %1 (%2)").arg(code, language));
}

// Reads only the language and category of the package, and stores nothing. It is separate from
// addContentPackage, which accepts an unlisted category, so a caller that wants the refusal must
// call this first.
void ApiServer::requireListedCategory(const QByteArray& bytes)
{
    const Json package = json::parse(bytes);
    const json::ObjectReader r = json::readObject(package, QStringLiteral("paquet de contenu"));
    const QString language = r.text("language");
    // The default must stay the same as in addContentPackage, or a package without a category
    // would be checked under one code and stored under another.
    const QString category = r.text("category", QStringLiteral("sermons"));
    // A package of a category the server does not list would install without any place in the library's tree.
    const Json& categories = catalogueList(QStringLiteral("categories:") + language);
    if (!categoryListed(categories, category))
        throw SorelError(QStringLiteral("Catégorie « %1 » inconnue du catalogue « %2 ». Catégories connues : %3. "
                                        "Ajoutez-la d'abord : la-sorel-server add category %1 --name NOM --language %2")
                             .arg(category, language, listedCategoryCodes(categories)));
}

// Checks the head of the package, stores its bytes untouched and records one row for its category
// and language. The file is not written out again from the parsed JSON, because the digest and
// size in the row are those of the bytes received.
QString ApiServer::addContentPackage(const QByteArray& bytes, const QString& categoryName)
{
    // Only what the program can import is served: the top of the package is checked here, the program checks
    // the rest against the digest.
    const Json package = json::parse(bytes);
    const json::ObjectReader r = json::readObject(package, QStringLiteral("paquet de contenu"));
    if (r.text("format") != QLatin1String("LaSorel.content/1"))
        throw SorelError(QStringLiteral("Ce n'est pas un paquet de contenu LaSorel.content/1."));
    const QString language = r.text("language");
    const QString category = r.text("category", QStringLiteral("sermons"));
    requireSafeFileName(language, QStringLiteral("Langue"));
    requireSafeFileName(category, QStringLiteral("Catégorie"));
    // Points into the cached list, so it must be used before the next call to catalogueList; the
    // lines below finish with it at once. Null only means that the category is not listed, which
    // is no refusal here.
    const Json* listed = categoryListed(catalogueList(QStringLiteral("categories:") + language), category);
    QString shownName = categoryName;
    // The name given wins, then the name in the category list, then the code. For "sermons" with
    // no name given and no listed category, the shown name is "sermons".
    if (shownName.isEmpty())
        shownName = listed ? QString::fromStdString(listed->value("name", json::utf8(category))) : category;
    const qint64 messages = qint64(r.array("messages").size());
    store_.writeFile(packagePath(category, language), bytes);
    // Category and language identify a package, so adding it again updates the same row and its
    // rowid, served as the package's "id", stays. The table is queried at each request rather than
    // cached, so the lists' version counter need not move.
    store_.db().exec(QStringLiteral("INSERT INTO catalog_packages (category, language, category_name, language_name, version, "
                                    "sha256, size_bytes, message_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                    "ON CONFLICT (category, language) DO UPDATE SET category_name = excluded.category_name, "
                                    "language_name = excluded.language_name, version = excluded.version, "
                                    "sha256 = excluded.sha256, size_bytes = excluded.size_bytes, "
                                    "message_count = excluded.message_count"),
                     {category, language, shownName, r.text("languageName", language),
                      r.integer("version", 1, 0, std::numeric_limits<int>::max()), sha256Of(bytes), qint64(bytes.size()),
                      messages});
    log(QStringLiteral("Paquet ajouté au catalogue : %1/%2").arg(category, language));
    return category + u'/' + language;
}

// Collects the message identifiers by reading and parsing every package file of the language, so
// its cost grows with the packages' size. The paths come from rows whose category was checked when
// addContentPackage recorded it.
QStringList ApiServer::packagedMessageIds(const QString& language)
{
    QStringList ids;
    for (const auto& row : store_.db()
                               .query(QStringLiteral("SELECT category FROM catalog_packages WHERE language = ?"), {language})
                               .rows) {
        const Json package = json::parse(store_.readFile(packagePath(cellText(row[0]), language)));
        for (const Json& message : json::readObject(package, QStringLiteral("paquet de contenu")).array("messages"))
            ids.append(json::readObject(message, QStringLiteral("message")).text("id"));
    }
    return ids;
}

void ApiServer::addRecording(const QString& language, const QString& messageId, const QString& fileName,
                             const QByteArray& bytes)
{
    // The format is told by the extension alone, the bytes are not examined. This cheap test comes
    // first, before the packages are read to look for the message.
    const QString type = recordingType(fileName);
    if (type.isEmpty())
        throw SorelError(QStringLiteral("Format audio non pris en charge : %1").arg(QFileInfo(fileName).fileName()));
    requireSafeFileName(language, QStringLiteral("Langue"));
    if (!packagedMessageIds(language).contains(messageId))
        throw SorelError(QStringLiteral("Aucun message « %1 » dans les paquets « %2 » du catalogue.").arg(messageId, language));
    // The stored name is the message's digest: any identifier gives a safe file name.
    const QString file = QString::fromLatin1(QCryptographicHash::hash(messageId.toUtf8(), QCryptographicHash::Sha1).toHex())
                         + u'.' + QFileInfo(fileName).suffix().toLower();
    // The name keeps the extension after 40 hexadecimal digits, since the serving route has no
    // other source for the type. As with a release, the file precedes the list entry that leads to
    // it.
    store_.writeFile(recordingPath(language, file), bytes);
    const QString listName = QStringLiteral("audio:") + language;
    Json list = Json::array();
    // Leaves out the former recording of this message, so that a message has one entry after the
    // new one is appended. Entries without a "message_id" are carried over unchanged.
    for (const Json& item : catalogueList(listName))
        if (!(item.is_object() && item.contains("message_id") && item.at("message_id") == json::utf8(messageId)))
            list.push_back(item);
    Json item = Json::object();
    item["message_id"] = json::utf8(messageId);
    item["file"] = json::utf8(file);
    item["sha256"] = json::utf8(sha256Of(bytes));
    item["size_bytes"] = qint64(bytes.size());
    item["content_type"] = json::utf8(type);
    list.push_back(item);
    setCatalogueList(listName, list);
    log(QStringLiteral("Enregistrement ajouté au catalogue : %1/%2").arg(language, messageId));
}

// Registers the open GET routes, of two sorts: lists and notes under "/api/", and file bytes under
// "/files/". The lists build the download addresses by hand in the form of the "/files/" routes
// below, so a changed pattern must be changed in both places. The handlers hold `this`, which is
// sound because the route table is a member of the same object.
void ApiServer::addCatalogueRoutes()
{
    routes_.add("GET", QStringLiteral("/api/catalog/languages/"), Access::open, [this](const RouteCall&) {
        Json list = Json::array();
        // The content packages count too: a language may have nothing but sermons. Its name is the one of its
        // Bibles and songbooks when it has some.
        for (const auto& row : store_.db()
                                   .query(QStringLiteral(
                                       "SELECT code, COALESCE(MAX(CASE WHEN p = 0 THEN name END), MAX(name)), SUM(b), "
                                       "SUM(s), SUM(p) FROM ("
                                       "SELECT language_code AS code, language AS name, CASE WHEN kind = 'bible' THEN 1 ELSE 0 END AS b, "
                                       "CASE WHEN kind = 'songbook' THEN 1 ELSE 0 END AS s, 0 AS p FROM library_files "
                                       "UNION ALL SELECT language, language_name, 0, 0, 1 FROM catalog_packages) AS listed "
                                       "GROUP BY code ORDER BY code"))
                                   .rows) {
            // The columns follow the query's order. Each file or package is one row with a 1 in
            // its own column, so the sums are counts: two Bibles, one songbook and three packages
            // in "fr" give 2, 1 and 3. Package rows have p = 1 and give no name in the first MAX;
            // when a language has nothing else, that MAX is null and COALESCE takes the packages'
            // name.
            Json language = Json::object();
            language["code"] = json::utf8(cellText(row[0]));
            language["name"] = json::utf8(cellText(row[1]));
            language["bibles"] = cellInt(row[2]);
            language["songbooks"] = cellInt(row[3]);
            language["packages"] = cellInt(row[4]);
            list.push_back(language);
        }
        return jsonResponse(200, list);
    });
    // A language without a stored list is answered with an empty array and 200, not with a 404.
    routes_.add("GET", QStringLiteral("/api/catalog/categories/"), Access::open, [this](const RouteCall& call) {
        return jsonResponse(200, catalogueList(QStringLiteral("categories:") + call.request.queryValue(QStringLiteral("lang"))));
    });
    routes_.add("GET", QStringLiteral("/api/catalog/speakers/"), Access::open, [this](const RouteCall&) {
        // A stored speaker names its portrait by key; the list gives its address.
        Json list = catalogueList(QStringLiteral("speakers"));
        for (Json& speaker : list) {
            // A speaker without the key is served as stored, including an "image_url" it may
            // already have.
            if (!speaker.is_object() || !speaker.contains("portrait"))
                continue;
            // Copied, not referenced: the erase on the next line destroys the value inside the
            // speaker. A portrait that is not text then gives a null "image_url".
            const Json portrait = speaker["portrait"];
            speaker.erase("portrait");
            speaker["image_url"] = portrait.is_string()
                                       ? Json(json::utf8(QStringLiteral("%1/files/portraits/%2/")
                                                             .arg(downloadOrigin(), QString::fromStdString(portrait.get<std::string>()))))
                                       : Json();
        }
        return jsonResponse(200, list);
    });
    routes_.add("GET", QStringLiteral("/api/catalog/audio/{language}/"), Access::open, [this](const RouteCall& call) {
        // A recording stored here names its file; the list gives its address.
        const QString language = call.param(QStringLiteral("language"));
        Json list = catalogueList(QStringLiteral("audio:") + language);
        for (Json& item : list) {
            // An entry that names no stored file is passed on as it is, so a list set through
            // setCatalogueList may hold complete addresses of its own.
            if (!item.is_object() || !item.contains("file") || !item["file"].is_string())
                continue;
            const QString file = QString::fromStdString(item["file"].get<std::string>());
            item.erase("file");
            item["url"] = json::utf8(QStringLiteral("%1/files/audio/%2/%3/").arg(downloadOrigin(), language, file));
        }
        return jsonResponse(200, list);
    });
    routes_.add("GET", QStringLiteral("/api/catalog/packages/"), Access::open, [this](const RouteCall&) {
        // The recordings' lists are counted from their parsed copies, which stay while the catalogue does.
        std::map<QString, QString> audioUpdated;
        // One query fetches the writing time of every language's recording list, so the loop below
        // needs no query for it per package.
        for (const auto& row : store_.db()
                                   .query(QStringLiteral("SELECT name, updated_at FROM catalog_lists WHERE name LIKE 'audio:%'"))
                                   .rows)
            audioUpdated.emplace(cellText(row[0]), cellText(row[1]));
        Json list = Json::array();
        for (const auto& row : store_.db()
                                   .query(QStringLiteral("SELECT rowid, category, category_name, language, language_name, version, "
                                                         "size_bytes, sha256, message_count FROM catalog_packages "
                                                         "ORDER BY category, language"))
                                   .rows) {
            const QString category = cellText(row[1]);
            const QString language = cellText(row[3]);
            const auto audio = audioUpdated.find(QStringLiteral("audio:") + language);
            // Zero stands for both a missing list and an empty one, and makes the address and the
            // date below null. A count above zero also proves that `audio` was found, which is why
            // the date can be read through it without another test. Two packages of one language
            // show the same count, as the list belongs to the language.
            const qint64 audioCount = audio == audioUpdated.end() ? 0 : qint64(catalogueList(audio->first).size());
            Json package = Json::object();
            package["id"] = cellInt(row[0]);
            package["category"] = json::utf8(category);
            package["category_name"] = json::utf8(cellText(row[2]));
            package["language"] = json::utf8(language);
            package["language_name"] = json::utf8(cellText(row[4]));
            package["version"] = cellInt(row[5]);
            package["size_bytes"] = cellInt(row[6]);
            package["sha256"] = json::utf8(cellText(row[7]));
            package["download_url"] = json::utf8(QStringLiteral("%1/files/packages/%2/%3/").arg(downloadOrigin(), category, language));
            package["audio_count"] = audioCount;
            package["audio_url"] = audioCount > 0 ? Json(json::utf8(QStringLiteral("%1/api/catalog/audio/%2/").arg(downloadOrigin(), language)))
                                                  : Json();
            package["audio_updated_at"] = audioCount > 0 ? Json(json::utf8(audio->second)) : Json();
            package["message_count"] = cellInt(row[8]);
            list.push_back(package);
        }
        return jsonResponse(200, list);
    });
    routes_.add("GET", QStringLiteral("/files/packages/{category}/{language}/"), Access::open, [this](const RouteCall& call) {
        const QString category = checkedName(call.param(QStringLiteral("category")));
        const QString language = checkedName(call.param(QStringLiteral("language")));
        // The row decides whether the package exists, so a file without its row is answered 404.
        if (store_.db().query(QStringLiteral("SELECT 1 FROM catalog_packages WHERE category = ? AND language = ?"),
                              {category, language}).rows.empty())
            throw ClientError(404, QStringLiteral("Paquet introuvable."));
        log(QStringLiteral("Fichier servi : paquet %1/%2").arg(category, language));
        return bytesResponse(store_.readFile(packagePath(category, language)), "application/json");
    });
    routes_.add("GET", QStringLiteral("/files/portraits/{key}/"), Access::open, [this](const RouteCall& call) {
        const QString key = checkedName(call.param(QStringLiteral("key")));
        const QByteArray bytes = store_.readFile(portraitPath(key));
        // Portraits have no table to ask, so empty content is what stands for an absent one.
        if (bytes.isEmpty())
            throw ClientError(404, QStringLiteral("Portrait introuvable."));
        log(QStringLiteral("Fichier servi : portrait %1").arg(key));
        // The type is fixed whatever was stored, so the pictures given to addPortrait should be
        // PNG.
        return bytesResponse(bytes, "image/png");
    });
    routes_.add("GET", QStringLiteral("/files/audio/{language}/{file}/"), Access::open, [this](const RouteCall& call) {
        const QString language = checkedName(call.param(QStringLiteral("language")));
        const QString file = checkedName(call.param(QStringLiteral("file")));
        const QByteArray bytes = store_.readFile(recordingPath(language, file));
        if (bytes.isEmpty())
            throw ClientError(404, QStringLiteral("Enregistrement introuvable."));
        log(QStringLiteral("Fichier servi : enregistrement %1/%2").arg(language, file));
        // Found from the extension that addRecording kept in the stored name.
        return bytesResponse(bytes, recordingType(file).toLatin1());
    });
    // The newest release published for the platform asked, its bundle served below.
    routes_.add("GET", QStringLiteral("/api/releases/latest/"), Access::open, [this](const RouteCall& call) {
        const QString platform = call.request.queryValue(QStringLiteral("platform"));
        // A missing or unusable platform gets the same 404 as one with no release, unlike the file
        // routes, which answer 400 to a bad name.
        if (!isSafeFileName(platform))
            return detailResponse(404, QStringLiteral("Aucune version publiée."));
        std::optional<Json> latest;
        // Goes through the whole list, as its order is that of publication: an older version
        // republished last must not win. The strict comparison keeps the first of two versions
        // that compare equal. The release is copied, so nothing below depends on the cached list.
        for (const Json& release : catalogueList(QStringLiteral("releases:") + platform))
            if (!latest || AppVersion::compare(json::text(release.at("version").get<std::string>()),
                                               json::text(latest->at("version").get<std::string>())) > 0)
                latest = release;
        if (!latest)
            return detailResponse(404, QStringLiteral("Aucune version publiée."));
        const QString file = json::text(latest->at("file").get<std::string>());
        Json note = Json::object();
        note["version"] = latest->at("version");
        note["date"] = latest->at("date");
        note["title"] = latest->at("title");
        // addRelease records no summary or notes, so these fields are present but empty.
        note["summary"] = "";
        note["platforms"] = Json::array({json::utf8(platform)});
        note["highlights"] = Json::array();
        note["changes"] = Json::array();
        note["download_url"] = json::utf8(QStringLiteral("%1/files/releases/%2/%3/").arg(downloadOrigin(), platform, file));
        // The digest and size are those recorded from the bundle's bytes at publication, under the
        // names this answer uses.
        note["download_sha256"] = latest->at("sha256");
        note["download_size"] = latest->at("size");
        return jsonResponse(200, note);
    });
    routes_.add("GET", QStringLiteral("/files/releases/{platform}/{file}/"), Access::open, [this](const RouteCall& call) {
        const QString platform = checkedName(call.param(QStringLiteral("platform")));
        const QString file = checkedName(call.param(QStringLiteral("file")));
        // The release list is not consulted: any bundle still in the store can be fetched by its
        // exact name, not only the latest one.
        const QByteArray bytes = store_.readFile(releasePath(platform, file));
        if (bytes.isEmpty())
            throw ClientError(404, QStringLiteral("Version introuvable."));
        log(QStringLiteral("Fichier servi : version %1/%2").arg(platform, file));
        return bytesResponse(bytes, "application/gzip");
    });
    // No list of places is carried yet; each search is logged, so a test sees how many the program sends.
    routes_.add("GET", QStringLiteral("/api/geo/countries/{country}/cities/"), Access::open, [this](const RouteCall& call) {
        log(QStringLiteral("Recherche de villes : %1 « %2 »")
                .arg(call.param(QStringLiteral("country")), call.request.queryValue(QStringLiteral("q"))));
        return jsonResponse(200, Json::array());
    });
}

} // namespace sorel::server
