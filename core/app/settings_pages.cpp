/*
 * Decides which settings pages are listed and which one is current, and builds the texts and rows
 * the sections show. The page table feeds the set of built keys; visibleSettingsPages filters the
 * table by that set and the settings, and currentSettingsPage picks a key from the filtered list.
 * The functions change no shared state: the tables are constants built on first use, and the rest
 * depends on the arguments and the translations.
 */
#include "core/app/settings_pages.h"

#include "core/app/translations.h"
#include "core/json/json.h"

#include <algorithm>
#include <cmath>

namespace sorel {

const QList<SettingsPage>& settingsPageTable()
{
    // Built once, on the first call, so the returned reference stays valid for callers. The order
    // here is the order of the listed pages and decides which page is the fallback; the keys are
    // what the filters below compare, so a renamed key must be changed there too.
    static const QList<SettingsPage> table{
        {QStringLiteral("apparence"), QStringLiteral("sun_1"), QStringLiteral("Apparence"), false},
        {QStringLiteral("lecture"), QStringLiteral("sermons"), QStringLiteral("Lecture et audio"), false},
        {QStringLiteral("audio"), QStringLiteral("headphone"), QStringLiteral("Audio"), true},
        {QStringLiteral("projection"), QStringLiteral("monitor"), QStringLiteral("Projection"), true},
        {QStringLiteral("reseau"), QStringLiteral("wifi"), QStringLiteral("Télécommande et réseau"), false},
        {QStringLiteral("navigateur"), QStringLiteral("global"), QStringLiteral("Navigateur"), false},
        {QStringLiteral("agenda"), QStringLiteral("agenda"), QStringLiteral("Agenda"), true},
        {QStringLiteral("contenu"), QStringLiteral("library"), QStringLiteral("Bibliothèques et contenu"), false},
        {QStringLiteral("ia"), QStringLiteral("magic_star"), QStringLiteral("Assistant IA"), false},
        {QStringLiteral("sauvegarde"), QStringLiteral("shield_tick"), QStringLiteral("Sauvegarde"), true},
        {QStringLiteral("compte"), QStringLiteral("account"), QStringLiteral("Mon compte"), false},
        {QStringLiteral("apropos"), QStringLiteral("about"), QStringLiteral("À propos"), false},
    };
    return table;
}

const QSet<QString>& builtSettingsPages()
{
    // Read from the table: a page added there needs no second entry for its menu entry to open it.
    static const QSet<QString> built = [] {
        QSet<QString> keys;
        for (const SettingsPage& page : settingsPageTable())
            keys.insert(page.key);
        return keys;
    }();
    return built;
}

QList<SettingsPage> visibleSettingsPages(const AppSettings& settings, const QSet<QString>& built)
{
    // Keys hidden outside projection mode. They must match the table's keys exactly, or the page
    // stays listed.
    static const QSet<QString> projectionOnly{QStringLiteral("projection"), QStringLiteral("reseau"),
                                              QStringLiteral("navigateur")};
    const bool projection = settings.mode == AppMode::projection;
    // The settings list the modules that are off, so an empty list means the agenda is on.
    const bool agenda = std::find(settings.disabledModules.begin(), settings.disabledModules.end(), AppModule::agenda)
                        == settings.disabledModules.end();
    QList<SettingsPage> visible;
    for (const SettingsPage& page : settingsPageTable()) {
        // With all twelve pages built, no projection mode and the agenda off, three pages and then
        // one drop out, leaving eight in table order.
        if (!built.contains(page.key))
            continue;
        if (!projection && projectionOnly.contains(page.key))
            continue;
        if (!agenda && page.key == QLatin1String("agenda"))
            continue;
        visible.push_back(page);
    }
    return visible;
}

QString currentSettingsPage(const std::optional<QString>& asked, const QList<SettingsPage>& visible)
{
    // The search covers the listed pages, not the table: asking for "projection" outside
    // projection mode falls through to the first listed page.
    if (asked) {
        for (const SettingsPage& page : visible)
            if (page.key == *asked)
                return page.key;
    }
    // The empty check protects front(), which needs at least one element.
    return visible.isEmpty() ? QStringLiteral("apparence") : visible.front().key;
}

QString scalePercentText(double scale)
{
    // Rounds rather than truncates: 1.15 * 100 is slightly below 115 in floating point and would
    // otherwise show as 114.
    return QString::number(std::lround(scale * 100)) + QStringLiteral(" %");
}

QString millisecondsText(int milliseconds)
{
    return QString::number(milliseconds) + QStringLiteral(" ms");
}

QString audioCacheSizeText(qint64 bytes)
{
    // A negative size is treated like an empty cache.
    if (bytes <= 0)
        return QStringLiteral("Aucun");
    // Divides by 1024 * 1024 as a double to keep the fraction: 3670016 bytes give "3.5 Mo". A very
    // small cache shows "0.0 Mo", not "Aucun". The decimal mark is a point whatever the locale.
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" Mo");
}

QList<QPair<QString, QString>> languageChoices(const QStringList& chosen, const QString& current)
{
    QList<QPair<QString, QString>> choices;
    for (const QString& code : chosen)
        choices.push_back({code, AppLanguages::nameOf(code)});
    // With "fr" and "en" chosen and "sw" current, the codes are fr, en, sw; with nothing chosen,
    // the current language stands alone.
    if (!chosen.contains(current))
        choices.push_back({current, AppLanguages::nameOf(current)});
    return choices;
}

namespace {

const QString kDefaultLibraryIcon = QStringLiteral("library");

QString libraryIconOf(const CategoryTree* tree, const QString& category)
{
    // A null tree and a category the tree does not know both end in the default icon.
    const ContentCategory* found = tree ? tree->find(category) : nullptr;
    return found ? found->icon() : kDefaultLibraryIcon;
}

QString libraryTitleOf(const CategoryTree* tree, const QString& category, const QString& fallback, const QString& name)
{
    // The fallback also serves a loaded tree that lacks the category, so tree->path is asked only
    // for a category that find has returned.
    const QString path = tree && tree->find(category) ? tree->path(category) : fallback;
    return path + QStringLiteral(" — ") + name;
}

// The number is passed as the argument "v", so the translated sentence can place it where its
// language needs it.
QString versionText(int version) { return sorel::tr(QStringLiteral("Version {v}"), {{QStringLiteral("v"), version}}); }

} // namespace

// The tree may be null; the helpers above check it. Rows hold finished texts and copies of the
// packages, so they have to be built again when the lists, the tree or the language change.
QList<InstalledLibraryRow> installedLibraryRows(const QList<InstalledPackage>& packages, const QList<BibleInfo>& bibles,
                                                const std::vector<SongbookMeta>& songbooks, const CategoryTree* tree)
{
    QList<InstalledLibraryRow> rows;
    // The package itself goes in the last field, which marks the row as deletable; the other two
    // loops leave that field empty.
    for (const InstalledPackage& package : packages)
        rows.push_back({libraryIconOf(tree, package.categoryCode),
                        libraryTitleOf(tree, package.categoryCode, package.categoryCode,
                                       AppLanguages::nameOf(package.languageCode)),
                        versionText(package.version), package});
    // A version below 1 is shown as imported instead of as a number, so version 0 never appears as
    // "Version 0".
    for (const BibleInfo& bible : bibles)
        rows.push_back({libraryIconOf(tree, bible.category),
                        libraryTitleOf(tree, bible.category, sorel::tr(QStringLiteral("Bibles")), bible.name),
                        bible.version < 1 ? sorel::tr(QStringLiteral("Importée")) : versionText(bible.version), {}});
    // Songbooks show no version: the subtitle depends on the local-change flag alone.
    for (const SongbookMeta& book : songbooks)
        rows.push_back({libraryIconOf(tree, book.category),
                        libraryTitleOf(tree, book.category, sorel::tr(QStringLiteral("Cantiques")), book.name),
                        book.localModified ? sorel::tr(QStringLiteral("Modifié sur ce poste"))
                                           : sorel::tr(QStringLiteral("Recueil installé")),
                        {}});
    return rows;
}

} // namespace sorel
