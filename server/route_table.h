// The one table from routes to handlers. A pattern names its variable segments in braces
// ("/api/library/files/{kind}/{code}/"); a route is public or needs a signed-in caller, whose id the handler gets.
#pragma once

#include "server/http_server.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sorel::server {

struct RouteCall {
    const HttpRequest& request;
    QHash<QString, QString> params; // the braced segments, decoded
    std::optional<qint64> userId;   // the caller, on routes that need one
    QString param(const QString& name) const { return params.value(name); }
};

// The second step of an answer that waited for work off the server's thread: run on the server's thread, in a
// transaction of its own; a `ClientError` it throws is its answer, as a handler's is.
using AnswerStep = std::function<HttpResponse()>;
// Work too slow for the server's thread (a password's digest): run on a worker, it reads no store and returns
// the step that answers with its result.
using OffThreadWork = std::function<AnswerStep()>;

// A route's answer: a response now, or the work whose step gives it.
struct RouteAnswer {
    RouteAnswer() = default;
    RouteAnswer(HttpResponse response)
        : response(std::move(response))
    {
    }
    static RouteAnswer afterWork(OffThreadWork work)
    {
        RouteAnswer answer;
        answer.work = std::move(work);
        return answer;
    }
    HttpResponse response;
    OffThreadWork work; // when set, the answer is its step's
};

using RouteHandler = std::function<RouteAnswer(const RouteCall&)>;

// `either`: open, but the caller is known when a valid token comes with the request.
enum class Access { open, either, signedIn };

struct Route {
    QByteArray method;
    QString pattern;
    Access access;
    RouteHandler handler;
    QStringList segments; // the pattern split at "/", once
};

class RouteTable {
public:
    // Who holds a valid access token in `request`; none when nobody does.
    using Authenticator = std::function<std::optional<qint64>(const HttpRequest&)>;

    explicit RouteTable(Authenticator authenticator);
    void add(QByteArray method, QString pattern, Access access, RouteHandler handler);
    // Finds the route and calls it: 404 for an unknown path, 405 for a known path with another method, 401 on a
    // signed-in route without a valid token.
    RouteAnswer dispatch(const HttpRequest& request) const;
    const std::vector<Route>& routes() const { return routes_; }

private:
    // The braced segments of a path, split at "/" before decoding, when it has the pattern's shape.
    static std::optional<QHash<QString, QString>> match(const QStringList& pattern, const QStringList& path);
    Authenticator authenticator_;
    std::vector<Route> routes_;
};

} // namespace sorel::server
