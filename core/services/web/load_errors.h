// What the operator reads when a page fails to load, chosen by probing the network: a name lookup of the
// connectivity host (is the internet there?) and of the page's own host (does the site exist?).
#pragma once

#include "core/models/web/web_browser_state.h"
#include "core/models/web/web_error_status.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

// Name lookups with a time limit. Lookups never fail: a failure, a time-out and no address all answer false.
class HostResolver {
public:
    static constexpr int limitMs = 3000;
    virtual ~HostResolver() = default;
    // True when `host` resolves to at least one address within 3 s.
    virtual QCoro::Task<bool> resolves(QString host) = 0;
};

// The system's resolver (QHostInfo), abandoned after 3 s.
class SystemHostResolver : public HostResolver {
public:
    QCoro::Task<bool> resolves(QString host) override;
};

// The host whose lookup tells whether the internet is there: the API server's own name, or a well-known name
// when the server is an address or this machine, which answer offline too.
QString connectivityHostFor(const QString& serverAddress);

// The message for a failed load of `url`, translated into `language`; none for a navigation replaced by
// another and for failures the operator can do nothing about (an invalid answer, a failed redirect...).
// Certificate and identification failures are described without probing; any other failure first asks whether
// `connectivityHost` resolves (else "Pas de connexion à internet", with automatic retry), then whether the page's
// host does (else "Site introuvable").
QCoro::Task<std::optional<WebLoadError>> describeLoadError(WebErrorStatus status, QString url, QString language,
                                                           HostResolver& resolver, QString connectivityHost);

} // namespace sorel
