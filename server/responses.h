// The answers every handler gives: JSON bodies, "detail" errors and per-field errors, and the reading of request
// bodies, whose failures answer 400 with a French text.
#pragma once

#include "core/error.h"
#include "core/json/json.h"
#include "server/http_server.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace sorel::server {

HttpResponse jsonResponse(int status, const Json& body);
HttpResponse detailResponse(int status, const QString& detail);
HttpResponse bytesResponse(QByteArray bytes, QByteArray contentType = "application/octet-stream");

// A refusal of the client's request, thrown by a handler and answered as it says.
class ClientError : public ErrorOf<ClientError> {
public:
    ClientError(int status, QString detail);
    // A validation error: one message per field (the body maps each field to a list of one message).
    ClientError(int status, QList<QPair<QString, QString>> fields);
    HttpResponse response() const;

private:
    int status_;
    QList<QPair<QString, QString>> fields_;
};

// The body as a JSON object; anything else is a 400.
Json jsonBody(const HttpRequest& request);
// A required text member of a body object; missing or of another type is a 400 naming the field.
QString requiredText(const Json& object, const char* key);
// A text member, or `fallback` when `object` is no object or the member is absent or not a text.
QString textOr(const Json& object, const char* key, const QString& fallback = {});

// One part of a multipart form body.
struct FormField {
    QString name;
    std::optional<QString> fileName;
    QByteArray data;
};
// The parts of a multipart/form-data body, in order; a body that is not one is a 400.
QList<FormField> formBody(const HttpRequest& request);
const FormField* findField(const QList<FormField>& fields, const QString& name);

} // namespace sorel::server
