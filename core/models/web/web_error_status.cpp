/*
 * Reduces the web engine's error domain and code to one reason for a failed load. A constant table
 * of Chromium's codes gives the precise reasons; the domain decides alone for HTTP, and otherwise
 * only for codes the table lacks. Several codes may share a reason: -102, -104, -111 and -130 all
 * give `cannotConnect`. The table's size is written in its type, so a new entry needs the number
 * raised too.
 */
#include "core/models/web/web_error_status.h"

#include <array>
#include <utility>

namespace sorel {

namespace {
// Chromium's network error codes that have a status of their own.
constexpr std::array<std::pair<int, WebErrorStatus>, 33> networkErrors{{
    {-3, WebErrorStatus::operationCanceled},            // ABORTED
    {-7, WebErrorStatus::timeout},                      // TIMED_OUT
    {-9, WebErrorStatus::unexpectedError},              // UNEXPECTED
    {-21, WebErrorStatus::disconnected},                // NETWORK_CHANGED
    {-100, WebErrorStatus::disconnected},               // CONNECTION_CLOSED
    {-101, WebErrorStatus::connectionReset},            // CONNECTION_RESET
    {-102, WebErrorStatus::cannotConnect},              // CONNECTION_REFUSED
    {-103, WebErrorStatus::connectionAborted},          // CONNECTION_ABORTED
    {-104, WebErrorStatus::cannotConnect},              // CONNECTION_FAILED
    {-105, WebErrorStatus::hostNameNotResolved},        // NAME_NOT_RESOLVED
    {-106, WebErrorStatus::disconnected},               // INTERNET_DISCONNECTED
    {-109, WebErrorStatus::serverUnreachable},          // ADDRESS_UNREACHABLE
    {-110, WebErrorStatus::clientCertificateContainsErrors}, // SSL_CLIENT_AUTH_CERT_NEEDED
    {-111, WebErrorStatus::cannotConnect},              // TUNNEL_CONNECTION_FAILED
    {-117, WebErrorStatus::clientCertificateContainsErrors}, // BAD_SSL_CLIENT_AUTH_CERT
    {-118, WebErrorStatus::timeout},                    // CONNECTION_TIMED_OUT
    {-127, WebErrorStatus::proxyAuthenticationRequired}, // PROXY_AUTH_REQUESTED
    {-130, WebErrorStatus::cannotConnect},              // PROXY_CONNECTION_FAILED
    {-137, WebErrorStatus::hostNameNotResolved},        // NAME_RESOLUTION_FAILED
    {-200, WebErrorStatus::certificateCommonNameIncorrect}, // CERT_COMMON_NAME_INVALID
    {-201, WebErrorStatus::certificateExpired},         // CERT_DATE_INVALID
    {-202, WebErrorStatus::certificateIsInvalid},       // CERT_AUTHORITY_INVALID
    {-203, WebErrorStatus::certificateIsInvalid},       // CERT_CONTAINS_ERRORS
    {-206, WebErrorStatus::certificateRevoked},         // CERT_REVOKED
    {-207, WebErrorStatus::certificateIsInvalid},       // CERT_INVALID
    {-310, WebErrorStatus::redirectFailed},             // TOO_MANY_REDIRECTS
    {-311, WebErrorStatus::redirectFailed},             // UNSAFE_REDIRECT
    {-320, WebErrorStatus::invalidServerResponse},      // INVALID_RESPONSE
    {-323, WebErrorStatus::proxyAuthenticationRequired}, // UNEXPECTED_PROXY_AUTH
    {-324, WebErrorStatus::invalidServerResponse},      // EMPTY_RESPONSE
    {-338, WebErrorStatus::authenticationRequired},     // INVALID_AUTH_CREDENTIALS
    {-370, WebErrorStatus::invalidServerResponse},      // INVALID_HTTP_RESPONSE
    {-800, WebErrorStatus::hostNameNotResolved},        // DNS_MALFORMED_RESPONSE
}};
} // namespace

// The first step that knows an answer wins: HTTP statuses, then the table, then a fallback for the
// domain. In the certificate domain, -201 gives `certificateExpired` from the table, while -299,
// which is not listed, gives `certificateIsInvalid`.
WebErrorStatus webErrorStatusOf(WebErrorDomain domain, int code)
{
    if (domain == WebErrorDomain::http) {
        if (code == 401)
            return WebErrorStatus::authenticationRequired;
        if (code == 407)
            return WebErrorStatus::proxyAuthenticationRequired;
        // Any other status, such as 404, ends here instead of going on to the table, whose codes
        // are all negative.
        return WebErrorStatus::unknown;
    }
    // The domain is not compared, so -105 gives `hostNameNotResolved` under the connection domain
    // as well as under DNS. Each code is listed once, so the order of the entries does not affect
    // the result.
    for (const auto& [known, status] : networkErrors)
        if (known == code)
            return status;
    // The two domain fallbacks have to stay below the scan; above it they would hide the precise
    // reasons, such as a revoked certificate.
    if (domain == WebErrorDomain::certificate)
        return WebErrorStatus::certificateIsInvalid;
    if (domain == WebErrorDomain::dns)
        return WebErrorStatus::hostNameNotResolved;
    return WebErrorStatus::unknown;
}

} // namespace sorel
