// Why a page load failed, in the terms the browser's messages are chosen by, and the table that reads the web
// engine's report (an error domain and a code: Chromium's network error codes, an HTTP status) into them.
#pragma once

namespace sorel {

enum class WebErrorStatus {
    unknown,
    certificateCommonNameIncorrect,
    certificateExpired,
    clientCertificateContainsErrors,
    certificateRevoked,
    certificateIsInvalid,
    serverUnreachable,
    timeout,
    invalidServerResponse,
    connectionAborted,
    connectionReset,
    disconnected,
    cannotConnect,
    hostNameNotResolved,
    operationCanceled,
    redirectFailed,
    unexpectedError,
    authenticationRequired,
    proxyAuthenticationRequired,
};

// The web engine's error domains (as Qt WebEngine reports them).
enum class WebErrorDomain { none, internal, connection, certificate, http, ftp, dns };

// The status of a failed load reported with `domain` and `code`: a Chromium network error code (negative) for
// the connection, certificate and DNS domains, the HTTP status for the HTTP domain. Codes the table does not
// know give `unknown` (no message), except in the certificate domain (an invalid certificate) and the DNS
// domain (a name that does not resolve).
WebErrorStatus webErrorStatusOf(WebErrorDomain domain, int code);

} // namespace sorel
