// Sync: devices, the annotation journal pushed and pulled with a cursor, the configuration sections with their
// versions, and the manifest of everything the account keeps here.
#include "server/api_server.h"

#include "core/json/json.h"
#include "core/models/api/api_records.h"
#include "server/responses.h"

#include <algorithm>

namespace sorel::server {

namespace {

// Entries of one pull page at most.
constexpr int pullPage = 200;

// Refuses an id that is blank or longer than 200 UTF-16 units, and returns any other exactly as
// sent: surrounding spaces are not trimmed, so they count when ids are compared.
QString deviceOf(const QString& device)
{
    if (device.trimmed().isEmpty() || device.size() > 200)
        throw ClientError(400, {{QStringLiteral("device_id"), QStringLiteral("Identifiant d'appareil invalide.")}});
    return device;
}

// Expects the columns version, data, device_name in that order. A section never saved is answered
// as version 0 with empty data, the same 0 the PUT route compares `base_version` with, so a client
// can send back what it read here for its first save.
Json sectionJson(const QString& name, const SqlResult& found)
{
    Json section = Json::object();
    section["name"] = json::utf8(name);
    if (found.rows.empty()) {
        section["version"] = 0;
        section["data"] = Json::object();
        section["device_name"] = nullptr;
        return section;
    }
    const auto& row = found.rows[0];
    section["version"] = cellInt(row[0]);
    // Stored text that does not parse as an object is answered as an empty object, so `data` is an
    // object in every answer.
    Json data = json::parseOrDiscarded(cellText(row[1]).toUtf8());
    section["data"] = data.is_object() ? data : Json::object();
    // A NULL device name stays a JSON null; `cellText` alone would turn it into an empty string.
    if (std::holds_alternative<QString>(row[2]))
        section["device_name"] = json::utf8(cellText(row[2]));
    else
        section["device_name"] = nullptr;
    return section;
}

} // namespace

// `deviceOf` runs while the parameters are built, so a malformed id gets its 400 before the lookup
// can answer 404. The id comes back unchanged, for the caller to store or compare.
QString ApiServer::knownDevice(qint64 userId, const QString& device)
{
    // A device is the account's only once registered: another account's id, or one the server forgot, is refused
    // with the answer the program registers again on.
    if (store_.db()
            .query(QStringLiteral("SELECT 1 FROM devices WHERE user_id = ? AND device_id = ?"), {userId, deviceOf(device)})
            .rows.empty())
        throw ClientError(404, QStringLiteral("Appareil inconnu."));
    return device;
}

// Each handler runs on a later request and reaches the server through the captured `this`. All the
// routes ask for `Access::signedIn`, which is what their use of `*call.userId` rests on; a route
// added with another access must not read it unchecked.
void ApiServer::addSyncRoutes()
{
    routes_.add("POST", QStringLiteral("/api/sync/devices/"), Access::signedIn, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString device = deviceOf(requiredText(body, "device_id"));
        const QString name = requiredText(body, "name");
        const QString platform = textOr(body, "platform");
        // Registering again is harmless: the same id under the same account takes the new name and
        // platform, and the answer is 201 either way. The account is part of the key, so two
        // accounts may hold the same device id.
        store_.db().exec(QStringLiteral("INSERT INTO devices (user_id, device_id, name, platform) VALUES (?, ?, ?, ?) "
                                        "ON CONFLICT (user_id, device_id) DO UPDATE SET name = excluded.name, "
                                        "platform = excluded.platform"),
                         {*call.userId, device, name, platform});
        return jsonResponse(201, Json::object());
    });

    // Every entry is read by the program's own reader; the page is stored in one transaction, committed before the
    // answer, so an acknowledged entry is on the disk. A repeated entry (same client id) is kept once.
    routes_.add("POST", QStringLiteral("/api/sync/push/"), Access::signedIn, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString device = knownDevice(*call.userId, requiredText(body, "device_id"));
        const auto entries = body.find("entries");
        if (entries == body.end() || !entries->is_array())
            throw ClientError(400, {{QStringLiteral("entries"), QStringLiteral("Liste d'entrées attendue.")}});
        std::vector<std::vector<SqlValue>> rows;
        rows.reserve(entries->size());
        // All entries are read before the transaction opens, so a single unreadable one refuses
        // the whole push and nothing of it is stored.
        for (const Json& item : *entries) {
            JournalEntry entry;
            try {
                entry = JournalEntry::fromJson(item);
            } catch (const SorelError& error) {
                throw ClientError(400, {{QStringLiteral("entries"), error.message()}});
            }
            // What is stored is the record written out again, not the client's own text. The pull
            // route splices into this text and relies on it being one JSON object.
            rows.push_back({*call.userId, device, entry.clientEntryId, QString::fromUtf8(json::dump(entry.toJson()))});
        }
        store_.transaction([&](StoreDb& db) {
            db.execBatch(QStringLiteral("INSERT INTO journal (user_id, device_id, client_entry_id, entry) "
                                        "VALUES (?, ?, ?, ?) ON CONFLICT (user_id, client_entry_id) DO NOTHING"),
                         rows);
        });
        log(QStringLiteral("Journal reçu de %1 : %2 entrée(s)").arg(device).arg(rows.size()));
        Json answer = Json::object();
        // Counts the entries received, not the rows added: three entries of which one was already
        // stored still answer 3, so the client can count a repeated push as delivered.
        answer["accepted"] = static_cast<qint64>(rows.size());
        return jsonResponse(200, answer);
    });

    // The entries of the account's other devices after the cursor, one page at a time.
    routes_.add("GET", QStringLiteral("/api/sync/pull/"), Access::signedIn, [this](const RouteCall& call) {
        const QString device = knownDevice(*call.userId, call.request.queryValue(QStringLiteral("device_id")));
        bool ok = true;
        const QString sinceText = call.request.queryValue(QStringLiteral("since"));
        // An empty cursor skips the conversion and leaves `ok` true, so reading starts at 0. Text
        // that is no number, or one too large for 64 bits, clears `ok`; "-1" converts and is
        // refused by the sign test.
        const qint64 since = sinceText.isEmpty() ? 0 : sinceText.toLongLong(&ok);
        if (!ok || since < 0)
            throw ClientError(400, {{QStringLiteral("since"), QStringLiteral("Curseur invalide.")}});
        // One row more than a page is asked for: with 201 rows found, 200 are handled and the
        // extra one only tells that more follow, without a second query.
        const SqlResult found = store_.db().query(
            QStringLiteral("SELECT seq, device_id, entry FROM journal WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?"),
            {*call.userId, since, qint64(pullPage + 1)});
        // Each entry is stored as the compact text of an object without "seq": the page is written around those
        // texts, "seq" added as the object's last member, the same bytes as parsing and writing each entry again.
        QByteArray body = R"({"entries":[)";
        qint64 cursor = since;
        bool first = true;
        const std::size_t count = std::min<std::size_t>(found.rows.size(), pullPage);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& row = found.rows[i];
            // The cursor moves before the device is compared, so the device's own entries are
            // passed over for good. From cursor 10, with rows 11 (own), 12 (another's) and 13
            // (own), the answer holds one entry and cursor 13. A page may thus be empty while
            // `has_more` is true.
            cursor = cellInt(row[0]);
            if (cellText(row[1]) == device)
                continue;
            QByteArray entry = cellText(row[2]).toUtf8();
            // The splice below removes the last byte blindly, so the text must have both braces.
            // The size test catches a lone "{" or "}".
            if (entry.size() < 2 || !entry.startsWith('{') || !entry.endsWith('}'))
                throw SorelError(QStringLiteral("Entrée du journal illisible (n° %1).").arg(cursor));
            entry.chop(1);
            if (!first)
                body += ',';
            first = false;
            // The closing brace is gone by now, so a size of 1 means an empty object, which takes
            // no comma. For number 7, {"a":1} becomes {"a":1,"seq":7} and {} becomes {"seq":7}.
            body += entry + (entry.size() > 1 ? R"(,"seq":)" : R"("seq":)") + QByteArray::number(cursor) + '}';
        }
        // When no row was found the cursor is still `since`, so the client can ask again from the
        // same place.
        body += R"(],"cursor":)" + QByteArray::number(cursor) + R"(,"has_more":)"
                + (found.rows.size() > pullPage ? "true" : "false") + '}';
        return HttpResponse{200, "application/json", body, {}, false};
    });

    routes_.add("GET", QStringLiteral("/api/sync/sections/{name}/"), Access::signedIn, [this](const RouteCall& call) {
        const QString name = call.param(QStringLiteral("name"));
        // An unknown name is no error: it answers 200 with the version 0 form.
        return jsonResponse(200, sectionJson(name, store_.db().query(
                                                       QStringLiteral("SELECT version, data, device_name FROM sections "
                                                                      "WHERE user_id = ? AND name = ?"),
                                                       {*call.userId, name})));
    });

    // A save names the version it started from; another version on the server is a conflict (409, with the
    // server's section).
    routes_.add("PUT", QStringLiteral("/api/sync/sections/{name}/"), Access::signedIn, [this](const RouteCall& call) {
        const QString name = call.param(QStringLiteral("name"));
        if (name.size() > 100)
            throw ClientError(400, QStringLiteral("Nom de section trop long."));
        const Json body = jsonBody(call.request);
        const auto data = body.find("data");
        if (data == body.end() || !data->is_object())
            throw ClientError(400, {{QStringLiteral("data"), QStringLiteral("Objet attendu.")}});
        // Kept apart from `forUpdate` because it runs twice, first to lock and compare, then to
        // read the result back. Its columns are in the order `sectionJson` reads.
        const QString select = QStringLiteral("SELECT version, data, device_name FROM sections WHERE user_id = ? AND name = ?");
        int status = 200;
        Json section;
        // Version check and write share one transaction, and `forUpdate` keeps a row that was
        // found as read until the end. The outcome leaves through `status` and `section`.
        store_.transaction([&](StoreDb& db) {
            const SqlResult current = db.query(select + db.forUpdate(), {*call.userId, name});
            const qint64 version = current.rows.empty() ? 0 : cellInt(current.rows[0][0]);
            const auto base = body.find("base_version");
            // Only an integer `base_version` is compared; without one the save goes ahead over the
            // version present. With version 4 stored, base 3 gives 409 and base 4 stores version
            // 5.
            if (base != body.end() && base->is_number_integer() && base->get<qint64>() != version) {
                status = 409;
                section = sectionJson(name, current);
                // Returning rather than throwing ends the transaction normally with nothing
                // written, and lets the answer carry the server's section.
                return;
            }
            const QString device = textOr(body, "device_name");
            const QString clientTime = textOr(body, "client_updated_at", nowIsoText());
            // A section's first save finds no row, counts from 0 and stores version 1.
            db.exec(QStringLiteral("INSERT INTO sections (user_id, name, version, data, device_name, client_updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, name) DO UPDATE SET "
                                   "version = excluded.version, data = excluded.data, "
                                   "device_name = excluded.device_name, client_updated_at = excluded.client_updated_at"),
                    {*call.userId, name, version + 1, QString::fromUtf8(json::dump(*data)), device, clientTime});
            // Read back inside the transaction, so the answer shows this save in the same form as
            // the GET route.
            section = sectionJson(name, db.query(select, {*call.userId, name}));
        });
        return jsonResponse(status, section);
    });

    // Lists versions and digests rather than contents, so that a client can compare them with its
    // own copies.
    routes_.add("GET", QStringLiteral("/api/sync/manifest/"), Access::signedIn, [this](const RouteCall& call) {
        Json manifest = Json::object();
        manifest["sections"] = Json::object();
        for (const auto& row : store_.db()
                                   .query(QStringLiteral("SELECT name, version, client_updated_at FROM sections WHERE user_id = ?"),
                                          {*call.userId})
                                   .rows) {
            Json info = Json::object();
            info["version"] = cellInt(row[1]);
            info["client_updated_at"] = json::utf8(cellText(row[2]));
            manifest["sections"][json::utf8(cellText(row[0]))] = info;
        }
        // Created before the loop, so a list without rows is answered as [] instead of being
        // absent.
        manifest["scores"] = Json::array();
        manifest["files"] = Json::array();
        manifest["songbooks"] = Json::array();
        for (const auto& row : store_.db()
                                   .query(QStringLiteral("SELECT area, code, name, sha256, meta, client_updated_at, deleted "
                                                         "FROM user_files WHERE user_id = ? ORDER BY area, code"),
                                          {*call.userId})
                                   .rows) {
            const QString area = cellText(row[0]);
            Json entry = Json::object();
            entry["sha256"] = json::utf8(cellText(row[3]));
            // The area decides the list: "mine" goes to `songbooks` with only its digest and code,
            // "score" to `scores`, and any other to `files`. The query's order leaves each list
            // sorted by code within its area.
            if (area == QLatin1String("mine")) {
                entry["code"] = json::utf8(cellText(row[1]));
                manifest["songbooks"].push_back(entry);
                continue;
            }
            // Rows marked deleted stay in the manifest with this flag, which is how other devices
            // can learn of a removal.
            entry["deleted"] = cellInt(row[6]) != 0;
            entry["client_updated_at"] = json::utf8(cellText(row[5]));
            if (area == QLatin1String("score")) {
                entry["id"] = json::utf8(cellText(row[1]));
                entry["title"] = json::utf8(cellText(row[2]));
                const Json meta = json::parseOrDiscarded(cellText(row[4]).toUtf8());
                // The members of `meta` are laid flat into the entry after the fixed ones, so one
                // of the same name replaces the value set above. Text that is not an object adds
                // nothing.
                if (meta.is_object())
                    for (const auto& [key, value] : meta.items())
                        entry[key] = value;
                manifest["scores"].push_back(entry);
            } else {
                // Several areas can share this list, so the area is given as `kind` to tell apart
                // entries with the same code.
                entry["kind"] = json::utf8(area);
                entry["code"] = json::utf8(cellText(row[1]));
                entry["name"] = json::utf8(cellText(row[2]));
                manifest["files"].push_back(entry);
            }
        }
        return jsonResponse(200, manifest);
    });
}

} // namespace sorel::server
