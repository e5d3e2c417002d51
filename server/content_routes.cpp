// The online content catalogue: items of seven kinds (pictures, videos, audio, colours, scores, templates and
// announcements), listed by kind in pages, each with its file and an optional preview picture. The items are kept
// per kind in the catalogue lists ("content:<kind>", in the order they were added) without their addresses, which
// are made from the download origin when served, so a data folder keeps working under another address.
#include "server/api_server.h"

#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/catalogue/remote_content_item.h"
#include "server/responses.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUuid>

#include <limits>

using namespace Qt::StringLiterals;

namespace sorel::server {

namespace {

// The path is made from the id alone, so writing and reading agree on it without the entry having
// to keep a path. The id must have passed a file name check before it gets here, as addContentItem
// and findContentItem see to.
QString contentFilePath(const QString& id)
{
    return QStringLiteral("content/%1/fichier").arg(id);
}

QString contentPreviewPath(const QString& id)
{
    return QStringLiteral("content/%1/apercu").arg(id);
}

// Adding, listing and searching all take the list name from here; another prefix would leave the
// lists already kept out of reach.
QString contentListName(ContentKind kind)
{
    return QStringLiteral("content:") + contentKindName(kind);
}

// The MIME type the program installs a file of `kind` by.
QString contentMimeOf(ContentKind kind, const QString& fileName)
{
    // Built once, on the first call. The keys are lower case because the suffix is lowered before
    // the lookup: "Photo.JPG" gives "jpg", then image/jpeg. An extension not in the table gives an
    // empty string.
    static const QHash<QString, QString> types{
        {u"jpg"_s, u"image/jpeg"_s},  {u"jpeg"_s, u"image/jpeg"_s},     {u"png"_s, u"image/png"_s},
        {u"webp"_s, u"image/webp"_s}, {u"gif"_s, u"image/gif"_s},       {u"bmp"_s, u"image/bmp"_s},
        {u"mp4"_s, u"video/mp4"_s},   {u"mov"_s, u"video/quicktime"_s}, {u"webm"_s, u"video/webm"_s},
        {u"mkv"_s, u"video/x-matroska"_s}, {u"avi"_s, u"video/x-msvideo"_s}, {u"wmv"_s, u"video/x-ms-wmv"_s},
        {u"mp3"_s, u"audio/mpeg"_s},  {u"m4a"_s, u"audio/mp4"_s},       {u"aac"_s, u"audio/aac"_s},
        {u"ogg"_s, u"audio/ogg"_s},   {u"flac"_s, u"audio/flac"_s},     {u"wav"_s, u"audio/wav"_s}};
    // Packages and scores have a type fixed by their kind, whatever the file is called; a colour
    // has no file and so no type.
    switch (kind) {
    case ContentKind::template_:
    case ContentKind::announcement:
        return u"application/zip"_s;
    case ContentKind::score:
        return u"application/vnd.recordare.musicxml+xml"_s;
    case ContentKind::color:
        return {};
    default:
        return types.value(QFileInfo(fileName).suffix().toLower());
    }
}

// A parameter that is absent or empty gives `fallback`, which is not itself checked against the
// range. Other text must be a whole decimal number within min and max, both included; a value
// outside is refused, not moved to the nearest bound, so a limit of 101 where 100 is the maximum
// answers 400.
qint64 queryNumber(const HttpRequest& request, const QString& name, qint64 fallback, qint64 min, qint64 max)
{
    const QString text = request.queryValue(name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw ClientError(400, QStringLiteral("Valeur invalide pour %1 : %2").arg(name, text.left(20)));
    return value;
}

} // namespace

// The description is checked before the first write, and the list is saved after the files, so an
// entry never appears in the catalogue ahead of its file. The id comes back because it may have
// been made here.
QString ApiServer::addContentItem(const Json& description, const QByteArray& file, const QByteArray& preview)
{
    Json described = description;
    if (!described.is_object())
        throw SorelError(QStringLiteral("La description d'un contenu doit être un objet."));
    // The first 12 of the UUID's 32 hexadecimal digits. It is put in before fromJson, so that the
    // item, its file paths and its entry share one id.
    if (!described.contains("id"))
        described["id"] = json::utf8(QUuid::createUuid().toString(QUuid::Id128).left(12));
    RemoteContentItem item = RemoteContentItem::fromJson(described);
    // The kind is parsed again from the raw text, so an unknown one is refused whatever fromJson
    // has put in item.kind.
    const QString kindName = json::readObject(described, u"contenu"_s).text("kind");
    if (!parseContentKind(kindName))
        throw SorelError(QStringLiteral("Genre de contenu inconnu : %1").arg(kindName.left(40)));
    // The id becomes part of a path in the store and of the served addresses, hence the check
    // before any writeFile.
    requireSafeFileName(item.id, QStringLiteral("Identifiant de contenu"));
    // A colour is held entirely in its entry: bytes passed in `file` for one are neither stored
    // nor measured.
    if (item.kind == ContentKind::color) {
        if (!item.argb() && item.gradient().isEmpty())
            throw SorelError(QStringLiteral("Une couleur ou un dégradé d'au moins deux couleurs est attendu."));
    } else {
        if (file.isEmpty())
            throw SorelError(QStringLiteral("Le fichier du contenu « %1 » est vide.").arg(item.title));
        store_.writeFile(contentFilePath(item.id), file);
        // Hash and size are taken from the bytes just stored and overwrite whatever the
        // description claimed.
        item.sha256 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        item.sizeBytes = file.size();
    }
    if (!preview.isEmpty())
        store_.writeFile(contentPreviewPath(item.id), preview);
    // The entry keeps two flags in place of the addresses; servedContentItem turns them into
    // addresses. has_preview follows this call alone, so adding an id again without a preview
    // stops its picture from being served.
    Json stored = item.toJson();
    stored["download_url"] = nullptr;
    stored["thumbnail_url"] = nullptr;
    stored["has_file"] = item.kind != ContentKind::color;
    stored["has_preview"] = !preview.isEmpty();
    // The same id again is a new version of that item, in its place.
    const QString listName = contentListName(item.kind);
    // The list is copied entry by entry, so a replaced item keeps its position and the pages keep
    // their order. Its version is the old one plus one: 3 becomes 4, and an entry without a
    // version counts as 1 and becomes 2. The version has to be set before `stored` is copied into
    // the entry.
    Json list = Json::array();
    bool replaced = false;
    for (Json entry : catalogueList(listName)) {
        if (entry.at("id") == stored.at("id")) {
            stored["version"] = entry.value("version", 1) + 1;
            entry = stored;
            replaced = true;
        }
        list.push_back(std::move(entry));
    }
    if (!replaced)
        list.push_back(stored);
    setCatalogueList(listName, list);
    log(QStringLiteral("Contenu ajouté au catalogue : %1 %2 (%3)").arg(contentKindName(item.kind), item.id, item.title));
    return item.id;
}

// Works on its own copy, so the catalogue entry keeps its flags and null addresses. The paths made
// here must match the two file routes in addContentRoutes; an item without a file or preview gets
// null in that field.
Json ApiServer::servedContentItem(Json stored) const
{
    const QString id = json::text(stored.at("id").get<std::string>());
    const QString base = downloadOrigin() + QStringLiteral("/files/content/") + id;
    stored["download_url"] = stored.value("has_file", false) ? Json(json::utf8(base + u'/')) : Json();
    stored["thumbnail_url"] = stored.value("has_preview", false) ? Json(json::utf8(base + QStringLiteral("/apercu/"))) : Json();
    stored.erase("has_file");
    stored.erase("has_preview");
    return stored;
}

// Goes through the lists kind by kind and returns a copy of the first entry with this id. An id
// that is not a safe file name finds nothing, so the file routes answer 404 before they build a
// path from it.
std::optional<Json> ApiServer::findContentItem(const QString& id)
{
    if (!isSafeFileName(id))
        return std::nullopt;
    for (const auto& [kind, name] : enumNames(ContentKind{}))
        for (const Json& entry : catalogueList(contentListName(kind)))
            if (entry.at("id") == json::utf8(id))
                return entry;
    return std::nullopt;
}

void ApiServer::addContentRoutes()
{
    routes_.add("GET", QStringLiteral("/api/content/items/"), Access::either, [this](const RouteCall& call) {
        const QString kindName = call.request.queryValue(QStringLiteral("kind"));
        const std::optional<ContentKind> kind = parseContentKind(kindName);
        if (!kind)
            throw ClientError(400, QStringLiteral("Genre de contenu inconnu : %1").arg(kindName.left(40)));
        // The bounds keep offset + limit far from overflowing. An offset past the end is no error:
        // it gives an empty page.
        const qint64 offset = queryNumber(call.request, u"offset"_s, 0, 0, std::numeric_limits<int>::max());
        const qint64 limit = queryNumber(call.request, u"limit"_s, 40, 1, 100);
        const Json& list = catalogueList(contentListName(*kind));
        Json page = Json::object();
        // The count is that of the whole kind, not of the page, so a client can tell whether more
        // follows. With 95 items, offset 80 and limit 40, the loop runs from 80 to 94 and the page
        // holds 15.
        page["count"] = qint64(list.size());
        page["results"] = Json::array();
        for (qint64 i = offset; i < qint64(list.size()) && i < offset + limit; ++i)
            page["results"].push_back(servedContentItem(list.at(size_t(i))));
        return jsonResponse(200, page);
    });
    routes_.add("GET", QStringLiteral("/api/content/items/{id}/"), Access::either, [this](const RouteCall& call) {
        const std::optional<Json> item = findContentItem(call.param(QStringLiteral("id")));
        if (!item)
            return detailResponse(404, QStringLiteral("Contenu introuvable."));
        return jsonResponse(200, servedContentItem(*item));
    });
    // The report is logged and changes nothing in the catalogue. The handler dereferences
    // call.userId, so the route needs an access level that fills it.
    routes_.add("POST", QStringLiteral("/api/content/items/{id}/downloaded/"), Access::signedIn,
                [this](const RouteCall& call) {
                    const QString id = call.param(QStringLiteral("id"));
                    if (!findContentItem(id))
                        return detailResponse(404, QStringLiteral("Contenu introuvable."));
                    log(QStringLiteral("Contenu téléchargé : %1 par le compte %2").arg(id).arg(*call.userId));
                    return jsonResponse(200, Json::object());
                });
    routes_.add("GET", QStringLiteral("/files/content/{id}/"), Access::open, [this](const RouteCall& call) {
        const QString id = call.param(QStringLiteral("id"));
        const std::optional<Json> item = findContentItem(id);
        // Colours have an entry but no file; the flag turns them away before the store is asked
        // for one.
        if (!item || !item->value("has_file", false))
            throw ClientError(404, QStringLiteral("Fichier introuvable."));
        return bytesResponse(store_.readFile(contentFilePath(id)), item->value("mime", std::string()).empty()
                                                                       ? QByteArray("application/octet-stream")
                                                                       : QByteArray::fromStdString(item->value("mime", std::string())));
    });
    routes_.add("GET", QStringLiteral("/files/content/{id}/apercu/"), Access::open, [this](const RouteCall& call) {
        const QString id = call.param(QStringLiteral("id"));
        const std::optional<Json> item = findContentItem(id);
        if (!item || !item->value("has_preview", false))
            throw ClientError(404, QStringLiteral("Aperçu introuvable."));
        // The entry records no type for a preview, so callers of addContentItem must supply PNG
        // bytes.
        return bytesResponse(store_.readFile(contentPreviewPath(id)), "image/png");
    });
}

// Turns plain arguments into the description addContentItem expects. `argument` is a file name,
// used for the title and the type, except for a colour, where it is the value itself.
QString ApiServer::addContentFile(const QString& kindName, const QString& argument, const QString& title,
                                  const QByteArray& preview, const QByteArray& fileBytes, const QString& id)
{
    const std::optional<ContentKind> kind = parseContentKind(kindName);
    if (!kind)
        throw SorelError(QStringLiteral("Genre de contenu inconnu : %1").arg(kindName.left(40)));
    Json description = Json::object();
    // An empty id is left out altogether: addContentItem makes a new one when the key is missing,
    // not when it is blank.
    if (!id.isEmpty())
        description["id"] = json::utf8(id);
    description["kind"] = json::utf8(kindName);
    // completeBaseName drops the last extension alone: "chant.du.soir.mp3" gives "chant.du.soir".
    description["title"] = json::utf8(title.isEmpty() ? QFileInfo(argument).completeBaseName() : title);
    if (*kind == ContentKind::color) {
        // The argument is the colour, or the stops of a gradient separated by commas.
        const QStringList codes = argument.split(u',', Qt::SkipEmptyParts);
        // One code makes a plain colour, several a gradient. Empty parts are skipped, so
        // "#ff0000," is still a single colour.
        if (codes.size() == 1) {
            description["color"] = json::utf8(codes[0].trimmed());
        } else {
            description["colors"] = Json::array();
            for (const QString& code : codes)
                description["colors"].push_back(json::utf8(code.trimmed()));
        }
        // The title set above treated the argument as a file name; for a colour the codes are
        // shown whole instead.
        if (title.isEmpty())
            description["title"] = json::utf8(argument);
        return addContentItem(description, {}, preview);
    }
    description["mime"] = json::utf8(contentMimeOf(*kind, argument));
    return addContentItem(description, fileBytes, preview);
}

} // namespace sorel::server
