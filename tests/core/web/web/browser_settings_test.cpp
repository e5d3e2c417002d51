// The rules of the browser's settings section: the engines and delays offered, the typed home page and the
// texts of the clearing and of the close button.
#include "core/app/translations.h"
#include "core/controllers/web/browser_settings.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// The list is built from the prefix in use, so that the current choice can always be shown in it.
TEST(BrowserSettings, ACustomSearchPrefixShowsAsOneMoreEntryNamedByItsHost)
{
    const QList<SearchEngineEntry> known = searchEngines(QString::fromLatin1(defaultWebSearch));
    // The default prefix belongs to a known engine and adds no entry of its own.
    ASSERT_EQ(known.size(), 5);
    QStringList labels;
    for (const SearchEngineEntry& entry : known) {
        labels.append(entry.label);
        EXPECT_TRUE(entry.prefix.startsWith(QLatin1String("https://"))) << entry.prefix.toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"Google", "Bing", "DuckDuckGo", "Qwant", "Ecosia"}));

    // An unknown prefix is appended after the five known engines, which keep their places; its
    // label is the host alone, without scheme, path or query.
    const QList<SearchEngineEntry> custom = searchEngines(QStringLiteral("https://cherche.exemple.fr/?s="));
    ASSERT_EQ(custom.size(), 6);
    EXPECT_EQ(custom.last(), (SearchEngineEntry{"cherche.exemple.fr", "https://cherche.exemple.fr/?s="}));
    EXPECT_EQ(searchEngines(QStringLiteral("recherche:")).last().label, QStringLiteral("recherche:"))
        << "a prefix without a host is its own label";
}

TEST(BrowserSettings, SleepDelaysAndTheTypedHomePage)
{
    const QList<SleepEntry> delays = sleepChoices();
    ASSERT_EQ(delays.size(), 5);
    // Zero minutes stands for never sleeping.
    EXPECT_EQ(delays.first(), (SleepEntry{0, "Jamais"}));
    EXPECT_EQ(delays.at(3), (SleepEntry{30, "Après 30 min"}));
    EXPECT_FALSE(std::any_of(delays.begin(), delays.end(), [](const SleepEntry& e) { return e.minutes == 15; }))
        << "15 minutes set by hand shows no selection";

    // The home page that typed text is compared with; typing it again leaves nothing to store.
    const QString home = QStringLiteral("https://accueil.fr/");
    struct Case {
        const char* typed;
        // No value means that there is nothing to store, which differs from storing an empty text.
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"  eglise.fr ", QStringLiteral("https://eglise.fr")},
        {"http://local:8080/", QStringLiteral("http://local:8080/")},
        {"   ", std::nullopt},
        {" https://accueil.fr/ ", std::nullopt},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(typedHome(QString::fromUtf8(entry.typed), home), entry.stored) << entry.typed;
}

TEST(BrowserSettings, TextsOfTheClearingAndOfTheCloseButton)
{
    // Permissions are passed first, yet cookies are listed first. Lines are separated by a break,
    // with none after the last.
    EXPECT_EQ(clearConfirmation({WebDataKind::permissions, WebDataKind::cookies}),
              QStringLiteral("• Cookies et données des sites : vous serez déconnecté des sites.\n"
                             "• Autorisations et réglages des sites."))
        << "in the rows' order, whatever the order ticked";
    // The count picks the singular or the plural, and the English text below has to do the same
    // through its own translation.
    EXPECT_EQ(closeBrowserText(1), QStringLiteral("Fermer le navigateur (1 onglet)"));
    EXPECT_EQ(closeBrowserText(3), QStringLiteral("Fermer le navigateur (3 onglets)"));
    EXPECT_EQ(clearedMessage(true), QStringLiteral("Données de navigation effacées"));
    const QString partial = clearedMessage(false);
    EXPECT_TRUE(partial.startsWith(QStringLiteral("Une partie des données n'a pas pu être effacée")));
    EXPECT_FALSE(partial.contains(QStringLiteral("WebView2"))) << "no such engine here";
    // The translated text is checked separately, since it could name the engine even when the
    // French one does not.
    setInterfaceLanguage(QStringLiteral("en"));
    EXPECT_FALSE(clearedMessage(false).contains(QStringLiteral("WebView2")));
    EXPECT_EQ(closeBrowserText(3), QStringLiteral("Close the browser (3 tabs)"));
    // The language is shared by the whole process, so French is restored for later tests. The
    // checks above are non-fatal, so this line is reached even when one fails.
    setInterfaceLanguage(QStringLiteral("fr"));
}

} // namespace
} // namespace sorel
