// Google sign-in for an installed application: the authorization-code flow with PKCE (S256), the user's browser,
// and a one-shot HTTP listener on 127.0.0.1 that receives the redirect. It returns the code with its verifier and
// the exact redirect address; the server exchanges the code. The authorization endpoint is a setting: Google's by
// default, the local server's stand-in on this computer.
#pragma once

#include "core/error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace sorel {

struct GoogleAuthorization {
    QString code;
    QString codeVerifier;
    QString redirectUri;
};

// A failed attempt, with the French message the user is shown.
class GoogleSignInException : public ErrorOf<GoogleSignInException> {
public:
    using ErrorOf::ErrorOf;
};

class GoogleSignIn {
public:
    inline static const char* const googleEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    // Opens an address in the user's browser.
    using Browser = std::function<void(const QUrl&)>;

    // `browser` empty: the desktop's default browser.
    explicit GoogleSignIn(QString endpoint = QString::fromLatin1(googleEndpoint), Browser browser = {},
                          int quietTimeoutMs = 300'000);

    // One complete attempt. Failures: "Connexion annulée." (consent refused), "Google a refusé la connexion.",
    // "Délai dépassé : la connexion Google n'a pas été terminée.", "Connexion interrompue."; a listener that
    // cannot be opened is a `SorelError`.
    QCoro::Task<GoogleAuthorization> authorize(QString clientId, QStringList scopes);

    // Where the users of a server sign in: a server on this computer stands in for the provider too (its
    // "/oauth/authorize/" page), any other server's users sign in at Google's.
    static QString endpointFor(const QString& serverAddress);

    // 48 random bytes in URL-safe Base64 without "=" (64 characters), and its S256 challenge (43 characters).
    static QString newVerifier();
    static QString challengeOf(const QString& verifier);

private:
    QString endpoint_;
    Browser browser_;
    int quietTimeoutMs_;
};

} // namespace sorel
