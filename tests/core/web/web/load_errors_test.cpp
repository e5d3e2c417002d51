// The messages of failed page loads, over a resolver whose answers the test sets, and the engine's error table.
#include "core/models/web/web_error_status.h"
#include "core/services/web/load_errors.h"

#include "tests/core/web/web/web_fakes.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// One failed load: what the engine reported, the state of the network, and the message and lookups
// expected from them.
struct LoadErrorCase {
    const char* name;
    WebErrorStatus status;
    const char* url;
    bool online;
    // Hosts the resolver does not find even when online.
    QStringList missingHosts;
    // Empty: no message.
    QString title;
    QString text;
    // Whether the page should reload by itself; among these cases it is true only when the
    // internet is gone.
    bool retry;
    // The lookups made, in order.
    QStringList asked;
};

// The engine's status alone cannot tell a dead connection from a dead site, so lookups settle it.
// The connectivity host is asked first: if it fails, the answer is "offline" and the site is not
// looked up. If it resolves, the site's own host is asked, and a failure there means that the
// address does not exist. Only then does the status choose between a slow site and one that does
// not respond.
TEST(LoadErrors, DescribesEachFailureByProbingTheNetwork)
{
    const QString probe = QStringLiteral("connectivite.test");
    // Certificate and sign-in failures are explained without any lookup, even offline, because the
    // status already says enough. For cannotConnect on nulle-part.fr, the probe resolves, the host
    // does not, and the site is reported as missing. "pas une adresse" has no host, so only the
    // probe is asked and the text names no site. A cancelled load asks nothing and shows nothing;
    // an invalid response makes both lookups and still gives no message.
    const LoadErrorCase cases[] = {
        {"certificate while offline", WebErrorStatus::certificateExpired, "https://banque.fr/x", false, {},
         "Connexion non sécurisée",
         "Le site « banque.fr » présente un certificat de sécurité invalide ou expiré : la page n'a pas été ouverte. "
         "Vérifiez aussi la date et l'heure de l'ordinateur.",
         false, {}},
        {"identification", WebErrorStatus::authenticationRequired, "http://intranet/", true, {},
         "Identification demandée",
         "Le site « intranet » (ou le réseau) demande un nom d'utilisateur et un mot de passe.", false, {}},
        {"offline", WebErrorStatus::cannotConnect, "https://exemple.fr/", false, {}, "Pas de connexion à internet",
         "Vérifiez le câble réseau, le Wi-Fi ou le partage de connexion du téléphone. La page se rechargera d'elle-même "
         "dès que la connexion reviendra.",
         true, {probe}},
        {"site missing, with host", WebErrorStatus::cannotConnect, "https://nulle-part.fr/", true, {"nulle-part.fr"},
         "Site introuvable", "L'adresse « nulle-part.fr » n'existe pas. Vérifiez qu'elle est bien écrite.", false,
         {probe, "nulle-part.fr"}},
        {"site missing, without host", WebErrorStatus::hostNameNotResolved, "pas une adresse", true, {},
         "Site introuvable", "Cette adresse n'existe pas. Vérifiez-la.", false, {probe}},
        {"timeout", WebErrorStatus::timeout, "https://lent.fr/", true, {}, "Le site met trop de temps à répondre",
         "Le site « lent.fr » ne répond pas assez vite (connexion lente ou site surchargé). Réessayez dans un instant.",
         false, {probe, "lent.fr"}},
        {"refused", WebErrorStatus::cannotConnect, "http://127.0.0.1:9/", true, {}, "Le site ne répond pas",
         "Le site « 127.0.0.1 » est injoignable : il est peut-être en panne, ou bloqué par le réseau (pare-feu, filtre). "
         "Réessayez dans un instant.",
         false, {probe, "127.0.0.1"}},
        {"invalid response", WebErrorStatus::invalidServerResponse, "https://casse.fr/", true, {}, {}, {}, false,
         {probe, "casse.fr"}},
        {"replaced by another navigation", WebErrorStatus::operationCanceled, "https://a.fr/", false, {}, {}, {}, false,
         {}},
    };
    for (const LoadErrorCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new resolver for each case, so that the recorded lookups start empty.
        test::FakeResolver resolver;
        resolver.connectivityHost = probe;
        resolver.online = entry.online;
        resolver.missingHosts = entry.missingHosts;
        const std::optional<WebLoadError> error = test::await(describeLoadError(
            entry.status, QString::fromUtf8(entry.url), QStringLiteral("fr"), resolver, probe));
        // Checked before the message, so the lookups are verified for the silent cases too.
        EXPECT_EQ(resolver.asked, entry.asked);
        // An empty expected title means that no error may be returned at all; the checks on its
        // fields are then skipped.
        if (entry.title.isEmpty()) {
            EXPECT_FALSE(error);
            continue;
        }
        // Fatal, because the lines below read the optional's content. It ends the whole test, so
        // later cases do not run.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title, entry.title);
        EXPECT_EQ(error->text, entry.text);
        EXPECT_EQ(error->retry, entry.retry);
    }
}

// The text is a translated sentence with the site put into it, so the quotes around the host must
// be the English ones too.
TEST(LoadErrors, EnglishPutsTheTranslatedSiteIntoTheTranslatedText)
{
    test::FakeResolver resolver;
    const std::optional<WebLoadError> error = test::await(describeLoadError(
        WebErrorStatus::timeout, QStringLiteral("https://lent.fr/"), QStringLiteral("en"), resolver,
        resolver.connectivityHost));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->text.startsWith(QStringLiteral("The site “lent.fr”"))) << error->text.toStdString();
}

TEST(LoadErrors, TheConnectivityHostIsANameThatNeedsTheInternet)
{
    // An address or this machine resolves offline too: it could never tell that the internet is gone.
    const struct {
        const char* server;
        const char* host;
    } cases[] = {
        {"https://api.lasorel.fr", "api.lasorel.fr"},
        {"http://Serveur.Eglise.org:8443/api", "serveur.eglise.org"},
        {"http://127.0.0.1:8000", "deb.debian.org"},
        {"http://[::1]:8000", "deb.debian.org"},
        {"http://192.168.1.20", "deb.debian.org"},
        {"http://localhost:8000", "deb.debian.org"},
        {"", "deb.debian.org"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(connectivityHostFor(QString::fromUtf8(entry.server)), QString::fromUtf8(entry.host)) << entry.server;
}

// The same status can be reached from several domains, so the domain and the code are read
// together.
TEST(LoadErrors, ReadsTheEnginesErrorCodes)
{
    struct Case {
        WebErrorDomain domain;
        int code;
        WebErrorStatus status;
    };
    // The domain can decide alone: a dns error with the unlisted code -9999 still means that the
    // name was not resolved, while an unlisted connection code gives unknown. Among the http codes
    // here, 401 and 407 ask for credentials, and 500 has no status of its own.
    const Case cases[] = {
        {WebErrorDomain::connection, -102, WebErrorStatus::cannotConnect},
        {WebErrorDomain::connection, -105, WebErrorStatus::hostNameNotResolved},
        {WebErrorDomain::connection, -118, WebErrorStatus::timeout},
        {WebErrorDomain::internal, -3, WebErrorStatus::operationCanceled},
        {WebErrorDomain::certificate, -201, WebErrorStatus::certificateExpired},
        {WebErrorDomain::certificate, -213, WebErrorStatus::certificateIsInvalid},
        {WebErrorDomain::http, 401, WebErrorStatus::authenticationRequired},
        {WebErrorDomain::http, 407, WebErrorStatus::proxyAuthenticationRequired},
        {WebErrorDomain::http, 500, WebErrorStatus::unknown},
        {WebErrorDomain::dns, -9999, WebErrorStatus::hostNameNotResolved},
        {WebErrorDomain::connection, -320, WebErrorStatus::invalidServerResponse},
        {WebErrorDomain::connection, -12345, WebErrorStatus::unknown},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(webErrorStatusOf(entry.domain, entry.code), entry.status) << entry.code;
}

// Uses the real system resolver, but only with names that need no internet: localhost has to
// resolve, and an empty name has to give false instead of an error.
TEST(LoadErrors, TheSystemResolverAnswersWithinItsLimit)
{
    SystemHostResolver resolver;
    EXPECT_TRUE(test::await(resolver.resolves(QStringLiteral("localhost"))));
    EXPECT_FALSE(test::await(resolver.resolves(QString())));
}

} // namespace
} // namespace sorel
