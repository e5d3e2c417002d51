/*
 * Builds HTTP answers and reads request bodies for the handlers. The readers `jsonBody`,
 * `requiredText` and `formBody` throw `ClientError` on bad input, and its `response` turns that
 * into either a "detail" body or a body of field errors. `textOr` and `findField` do not throw for
 * an absent value: they give a fallback or a null pointer.
 */
#include "server/responses.h"

#include <QRegularExpression>

namespace sorel::server {

HttpResponse jsonResponse(int status, const Json& body)
{
    return HttpResponse{status, "application/json", json::dump(body), {}, false};
}

HttpResponse detailResponse(int status, const QString& detail)
{
    Json body = Json::object();
    body["detail"] = json::utf8(detail);
    return jsonResponse(status, body);
}

HttpResponse bytesResponse(QByteArray bytes, QByteArray contentType)
{
    return HttpResponse{200, std::move(contentType), std::move(bytes), {}, false};
}

ClientError::ClientError(int status, QString detail)
    : ErrorOf(std::move(detail))
    , status_(status)
{
}

// The base is initialised before `fields_`, so the first message is read before the list is moved
// away.
ClientError::ClientError(int status, QList<QPair<QString, QString>> fields)
    : ErrorOf(fields.isEmpty() ? QString() : fields.first().second)
    , status_(status)
    , fields_(std::move(fields))
{
}

HttpResponse ClientError::response() const
{
    // The field list decides the shape: none gives `{"detail": "…"}`, while a field `email` gives
    // `{"email": ["…"]}`. If a field is listed twice, its last message stays.
    if (fields_.isEmpty())
        return detailResponse(status_, message());
    Json body = Json::object();
    for (const auto& [field, text] : fields_)
        body[json::utf8(field)] = Json::array({json::utf8(text)});
    return jsonResponse(status_, body);
}

Json jsonBody(const HttpRequest& request)
{
    Json body = json::parseOrDiscarded(request.body);
    if (!body.is_object())
        throw ClientError(400, QStringLiteral("Le corps de la requête doit être un objet JSON."));
    return body;
}

// An empty text counts as present; a caller that needs more must test it.
QString requiredText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw ClientError(400, {{QString::fromLatin1(key), QStringLiteral("Ce champ est obligatoire.")}});
    return json::text(found->get_ref<const std::string&>());
}

QString textOr(const Json& object, const char* key, const QString& fallback)
{
    if (!object.is_object())
        return fallback;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return fallback;
    return json::text(found->get_ref<const std::string&>());
}

QList<FormField> formBody(const HttpRequest& request)
{
    const QString contentType = QString::fromLatin1(request.header("content-type"));
    // The value may be quoted and ends at a quote or semicolon: `boundary=abc; x=y` gives `abc`.
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch found = boundaryPattern.match(contentType);
    if (!contentType.startsWith(QLatin1String("multipart/form-data")) || !found.hasMatch())
        throw ClientError(400, QStringLiteral("Formulaire attendu (multipart/form-data)."));
    const QByteArray delimiter = "--" + found.captured(1).toLatin1();
    const QByteArray& body = request.body;
    QList<FormField> fields;
    // Whatever precedes the first delimiter is skipped.
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        // The closing `--` is the one way to succeed. A body cut short falls out of the loop to
        // the 400 below, so no partial list is returned.
        if (body.mid(at, 2) == "--")
            return fields;
        if (body.mid(at, 2) != "\r\n")
            break;
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, not to the data. The search
        // starts right after the blank line, so an empty part is found too.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        FormField field;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            if (!line.trimmed().toLower().startsWith("content-disposition:"))
                continue;
            // The leading `[; ]` keeps this from matching inside `filename="…"`.
            static const QRegularExpression name(QStringLiteral("[; ]name=\"([^\"]*)\""));
            static const QRegularExpression fileName(QStringLiteral("filename=\"([^\"]*)\""));
            const QString text = QString::fromUtf8(line);
            field.name = name.match(text).captured(1);
            const QRegularExpressionMatch file = fileName.match(text);
            if (file.hasMatch())
                field.fileName = file.captured(1);
        }
        // With `headEnd` at 50 and `next` at 60, the data is the 6 bytes from 54 to 59.
        field.data = body.mid(headEnd + 4, next - headEnd - 4);
        fields.append(std::move(field));
        // Steps over the line break, leaving `at` on the delimiter as the first search did.
        at = next + 2;
    }
    throw ClientError(400, QStringLiteral("Formulaire illisible."));
}

// The pointer leads into `fields`, so the list must outlive it unchanged. The first of several
// parts with one name wins.
const FormField* findField(const QList<FormField>& fields, const QString& name)
{
    for (const FormField& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

} // namespace sorel::server
