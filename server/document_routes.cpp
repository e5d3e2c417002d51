// `.bas` documents, feedback, and who the server is. A `.bas` document of this server is its magic line followed by
// the compressed JSON of the file; only what the program's own reader accepts is encoded, and decoding checks the
// magic first. Feedback is kept with its attachments under the files folder, and answered with a reference.
#include "server/api_server.h"

#include "core/app/app_version.h"
#include "core/io/bounded_inflate.h"
#include "core/json/json.h"
#include "core/models/songbooks/bas_file.h"
#include "server/responses.h"

#include <QFileInfo>

namespace sorel::server {

namespace {

const QByteArray basMagic = "SOREL.BAS/1\n";

QByteArray encodedBas(const Json& file)
{
    BasFile read;
    try {
        read = BasFile::fromJson(file);
    } catch (const SorelError& error) {
        throw ClientError(400, {{QStringLiteral("files"), error.message()}});
    }
    return basMagic + qCompress(json::dump(read.toJson()), 9);
}

Json decodedBas(const QByteArray& bytes)
{
    const QString unreadable = QStringLiteral("Ce document .bas est illisible.");
    if (!bytes.startsWith(basMagic))
        throw ClientError(400, unreadable);
    QByteArray text;
    try {
        text = inflateBounded(QByteArrayView(bytes).sliced(basMagic.size()), CompressedForm::qtCompressed);
    } catch (const InflateLimitError&) {
        throw ClientError(400, QStringLiteral("Document trop volumineux"));
    } catch (const InflateError&) {
        throw ClientError(400, unreadable);
    }
    const Json tree = json::parseOrDiscarded(text);
    if (!tree.is_object())
        throw ClientError(400, unreadable);
    try {
        return BasFile::fromJson(tree).toJson();
    } catch (const SorelError&) {
        throw ClientError(400, unreadable);
    }
}

// The folder's path with links resolved, so that one folder reached by two paths is known as one.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

void ApiServer::addDocumentRoutes()
{
    // Who answers on this port: the run command starts its own server unless this one is it, on the same data
    // folder. Nothing here is a secret.
    routes_.add("GET", QStringLiteral("/api/identite/"), Access::open, [this](const RouteCall&) {
        return jsonResponse(200, Json{{"program", "la-sorel-server"},
                                      {"version", applicationVersion().toStdString()},
                                      {"dataFolder", canonicalFolder(options_.dataFolder).toStdString()}});
    });
    routes_.add("POST", QStringLiteral("/api/bas/encode/"), Access::either, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const auto files = body.find("files");
        if (files == body.end() || !files->is_array())
            throw ClientError(400, {{QStringLiteral("files"), QStringLiteral("Liste de fichiers attendue.")}});
        Json encoded = Json::array();
        for (const Json& file : *files)
            encoded.push_back(encodedBas(file).toBase64().toStdString());
        // One line a call, so the cost of a client's exports can be read in the console.
        log(QStringLiteral("Documents .bas encodés : %1").arg(encoded.size()));
        return jsonResponse(200, Json{{"files", encoded}});
    });
    routes_.add("POST", QStringLiteral("/api/bas/decode/"), Access::either, [](const RouteCall& call) {
        const QString file = requiredText(jsonBody(call.request), "file");
        const auto bytes = QByteArray::fromBase64Encoding(file.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            throw ClientError(400, {{QStringLiteral("file"), QStringLiteral("Base64 invalide.")}});
        return jsonResponse(200, decodedBas(*bytes));
    });

    routes_.add("POST", QStringLiteral("/api/feedback/"), Access::either, [this](const RouteCall& call) {
        const QString peer = call.request.peer.toString();
        const qint64 now = nowSeconds();
        if (!feedbackByPeer_.allows(peer, now))
            throw ClientError(429, QStringLiteral("Trop d'avis envoyés : réessayez dans une heure."));
        const QList<FormField> form = formBody(call.request);
        Json fields = Json::object();
        int attachments = 0;
        qint64 attachedBytes = 0;
        for (const FormField& field : form) {
            if (field.fileName) {
                ++attachments;
                attachedBytes += field.data.size();
            } else {
                fields[json::utf8(field.name)] = json::utf8(QString::fromUtf8(field.data));
            }
        }
        // The room is the store's, spent in one statement: instances of one database never grant it twice.
        if (store_.db().exec(QStringLiteral("UPDATE feedback_space SET used_bytes = used_bytes + ? "
                                            "WHERE id = 1 AND used_bytes + ? <= ?"),
                             {attachedBytes, attachedBytes, options_.maxFeedbackBytes})
            == 0)
            throw ClientError(503, QStringLiteral("La place réservée aux avis est pleine : réessayez plus tard."));
        feedbackByPeer_.fail(peer, now);
        SqlValue owner;
        if (call.userId)
            owner = *call.userId;
        qint64 id = 0;
        store_.transaction([&](StoreDb& db) {
            id = cellInt(db.query(QStringLiteral("INSERT INTO feedback (user_id, fields, attachments, created_at) "
                                                 "VALUES (?, ?, ?, ?) RETURNING id"),
                                  {owner, QString::fromUtf8(json::dump(fields)), qint64(attachments), nowSeconds()})
                             .rows.at(0)
                             .at(0));
        });
        int index = 0;
        for (const FormField& field : form)
            if (field.fileName)
                store_.writeFile(QStringLiteral("feedback/%1/%2.bin").arg(id).arg(++index), field.data);
        const QString reference = QStringLiteral("LS-%1").arg(id, 6, 10, QLatin1Char('0'));
        log(QStringLiteral("Avis reçu : %1 (%2 pièce(s) jointe(s))").arg(reference).arg(attachments));
        return jsonResponse(201, Json{{"id", id}, {"reference", reference.toStdString()}});
    });
}

} // namespace sorel::server
