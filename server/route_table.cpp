/*
 * Matches a request against the routes in the order they were added and calls the first whose path
 * and method both fit. `add` splits a pattern once; `dispatch` splits the request's path the same
 * way, compares the two with `match`, asks the authenticator if the route wants a caller, then
 * runs the handler.
 */
#include "server/route_table.h"

#include "server/responses.h"

#include <QUrl>

namespace sorel::server {

RouteTable::RouteTable(Authenticator authenticator)
    : authenticator_(std::move(authenticator))
{
}

void RouteTable::add(QByteArray method, QString pattern, Access access, RouteHandler handler)
{
    // Split before `pattern` is moved into the route.
    QStringList segments = pattern.split(u'/');
    routes_.push_back(Route{std::move(method), std::move(pattern), access, std::move(handler), std::move(segments)});
}

std::optional<QHash<QString, QString>> RouteTable::match(const QStringList& pattern, const QStringList& path)
{
    // Empty segments count, so `/a/` has three and does not match `/a`, which has two.
    if (pattern.size() != path.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& segment = pattern[i];
        // Decoded after the split: an encoded "/" inside a segment stays inside it.
        const QString have = path[i].contains(u'%') ? QUrl::fromPercentEncoding(path[i].toUtf8()) : path[i];
        if (segment.startsWith(u'{') && segment.endsWith(u'}')) {
            // A variable segment needs a value: `/files//` does not match `/files/{code}/`.
            if (have.isEmpty())
                return std::nullopt;
            params.insert(segment.mid(1, segment.size() - 2), have);
        } else if (segment != have) {
            return std::nullopt;
        }
    }
    return params;
}

RouteAnswer RouteTable::dispatch(const HttpRequest& request) const
{
    bool pathKnown = false;
    const QStringList path = request.rawPath.split(u'/');
    for (const Route& route : routes_) {
        std::optional<QHash<QString, QString>> params = match(route.segments, path);
        if (!params)
            continue;
        pathKnown = true;
        // The search goes on, since another route may hold the same path with this method;
        // `pathKnown` turns a final miss into 405 instead of 404.
        if (route.method != request.method)
            continue;
        RouteCall call{request, std::move(*params), std::nullopt};
        if (route.access != Access::open)
            call.userId = authenticator_(request);
        // An `either` route goes on without a caller, so its handler must expect an empty
        // `userId`.
        if (route.access == Access::signedIn) {
            if (!call.userId)
                return detailResponse(401, QStringLiteral("Authentification requise ou jeton expiré."));
        }
        // Only `ClientError` becomes an answer here; other exceptions pass to the caller.
        try {
            return route.handler(call);
        } catch (const ClientError& error) {
            return error.response();
        }
    }
    if (pathKnown)
        return detailResponse(405, QStringLiteral("Méthode non permise."));
    return detailResponse(404, QStringLiteral("Introuvable."));
}

} // namespace sorel::server
