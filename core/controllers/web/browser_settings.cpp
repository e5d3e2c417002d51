/*
 * Supplies the browser's settings section with its choices, texts and typed values, as plain
 * functions without shared state. Translated lists are built afresh at each call, so their texts
 * are translated at that moment. WebDataRow ties a clearable kind to its texts, and the
 * confirmation is drawn from the same rows as the section. webOptionSwitch leads from a name to a
 * field of WebBrowserOptions.
 */
#include "core/controllers/web/browser_settings.h"

#include "core/app/translations.h"

#include <QUrl>

#include <algorithm>

namespace sorel {

QList<SearchEngineEntry> searchEngines(const QString& current)
{
    QList<SearchEngineEntry> entries{
        {QStringLiteral("Google"), QString::fromLatin1(defaultWebSearch)},
        {QStringLiteral("Bing"), QStringLiteral("https://www.bing.com/search?q=")},
        {QStringLiteral("DuckDuckGo"), QStringLiteral("https://duckduckgo.com/?q=")},
        {QStringLiteral("Qwant"), QStringLiteral("https://www.qwant.com/?q=")},
        {QStringLiteral("Ecosia"), QStringLiteral("https://www.ecosia.org/search?q=")},
    };
    // Prefixes are compared exactly: one that differs from Google's by a single character counts
    // as unknown and gets its own row, so the stored choice is in the list whatever it is.
    const bool known = std::any_of(entries.begin(), entries.end(),
                                   [&current](const SearchEngineEntry& entry) { return entry.prefix == current; });
    if (!known) {
        const QString host = QUrl(current).host();
        entries.append({host.isEmpty() ? current : host, current});
    }
    return entries;
}

QList<SleepEntry> sleepChoices()
{
    // 0 stands for no sleep: WebBrowserController runs its idle timer for delays above 0.
    QList<SleepEntry> entries{{0, tr(QStringLiteral("Jamais"))}};
    for (const int minutes : {5, 10, 30, 60})
        entries.append({minutes, tr(QStringLiteral("Après {n} min"), {{QStringLiteral("n"), minutes}})});
    return entries;
}

std::optional<QString> typedHome(const QString& typed, const QString& current)
{
    QString text = typed.trimmed();
    if (text.isEmpty() || text == current)
        return std::nullopt;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("https://"));
    return text;
}

QList<WebDataRow> webDataRows()
{
    return {
        {WebDataKind::cookies, tr(QStringLiteral("Cookies et données des sites")),
         tr(QStringLiteral("Vous déconnecte de la plupart des sites")),
         tr(QStringLiteral("• Cookies et données des sites : vous serez déconnecté des sites."))},
        {WebDataKind::cache, tr(QStringLiteral("Images et fichiers en cache")),
         tr(QStringLiteral("Libère de l'espace ; les sites se rechargent")),
         tr(QStringLiteral("• Images et fichiers en cache."))},
        {WebDataKind::history, tr(QStringLiteral("Historique")),
         tr(QStringLiteral("Navigation, téléchargements et saisies de formulaires")),
         tr(QStringLiteral("• Historique de navigation, des téléchargements et des formulaires."))},
        {WebDataKind::permissions, tr(QStringLiteral("Autorisations des sites")),
         tr(QStringLiteral("Micro, caméra, notifications, lecture auto…")),
         tr(QStringLiteral("• Autorisations et réglages des sites."))},
    };
}

QString clearConfirmation(const QSet<WebDataKind>& ticked)
{
    QStringList lines;
    // Walks the rows and not the set: a QSet has no fixed order, so the lines could otherwise
    // change places from one run to the next.
    for (const WebDataRow& row : webDataRows())
        if (ticked.contains(row.kind))
            lines.append(row.confirmation);
    return lines.join(u'\n');
}

QString clearedMessage(bool cleared)
{
    return cleared ? tr(QStringLiteral("Données de navigation effacées"))
                   : tr(QStringLiteral("Une partie des données n'a pas pu être effacée (moteur WebView2 à mettre à "
                                       "jour ?)"));
}

QString closeBrowserText(int tabs)
{
    const TrArgs args{{QStringLiteral("n"), tabs}};
    return tabs == 1 ? tr(QStringLiteral("Fermer le navigateur ({n} onglet)"), args)
                     : tr(QStringLiteral("Fermer le navigateur ({n} onglets)"), args);
}

bool WebBrowserOptions::*webOptionSwitch(const QString& name)
{
    // The caller applies the returned member pointer to its own options and must test it for null
    // first. Case matters: "Muted" gives null.
    if (name == u"muted")
        return &WebBrowserOptions::muted;
    if (name == u"invert")
        return &WebBrowserOptions::invert;
    if (name == u"hideCursor")
        return &WebBrowserOptions::hideCursor;
    if (name == u"fitWidth")
        return &WebBrowserOptions::fitWidth;
    if (name == u"followScroll")
        return &WebBrowserOptions::followScroll;
    if (name == u"syncMedia")
        return &WebBrowserOptions::syncMedia;
    return nullptr;
}

} // namespace sorel
