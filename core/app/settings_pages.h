// The pages of the settings view: the constant table of every page (key, icon, French title, whether the page
// fills the content pane alone), which of them show for the profile's usage and modules, which one is current for
// the location's "page" argument, and the texts of the values the sections show.
#pragma once

#include "core/controllers/content/content_controller.h"
#include "core/json/json_fwd.h"
#include "core/models/bibles/bible.h"
#include "core/models/library/category_tree.h"
#include "core/models/settings/app_settings.h"
#include "core/models/songbooks/songbook_meta.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

struct SettingsPage {
    QString key;   // the "page" argument of "/parametres"
    QString icon;  // catalogue or interface icon name
    QString title; // French, shown through the translation
    bool alone = false; // the page fills the content pane by itself, without the title above it
};

// All twelve pages in their order.
const QList<SettingsPage>& settingsPageTable();

// The pages whose view this program has, every page of the table; a menu entry naming another page is disabled.
const QSet<QString>& builtSettingsPages();

// The pages listed for `settings`, among those whose view exists (`built`): without projection mode no
// "projection", "reseau" and "navigateur"; without the agenda module no "agenda".
QList<SettingsPage> visibleSettingsPages(const AppSettings& settings, const QSet<QString>& built);

// The key of the current page: `asked` when it names a listed page, otherwise the first listed ("apparence").
QString currentSettingsPage(const std::optional<QString>& asked, const QList<SettingsPage>& visible);

// "120 %" for a reading scale of 1.2.
QString scalePercentText(double scale);
// "-350 ms".
QString millisecondsText(int milliseconds);
// "Aucun" for an empty audio cache, else the size in megabytes with one decimal: "3.5 Mo".
QString audioCacheSizeText(qint64 bytes);

// The language drop-down: the chosen content languages (`ChosenLanguages::list`) in their order, each with its name, then the current
// language when it is not among them, so that it is always selectable.
QList<QPair<QString, QString>> languageChoices(const QStringList& chosen, const QString& current);

// One row of the installed libraries: content packages (which can be deleted), then Bibles, then songbooks.
struct InstalledLibraryRow {
    QString icon;
    QString title;    // translated
    QString subtitle; // translated
    std::optional<InstalledPackage> package; // the content package the row deletes; none for Bibles and songbooks

    friend bool operator==(const InstalledLibraryRow&, const InstalledLibraryRow&) = default;
};

// The rows of the installed libraries. Titles are the category path, " — " and the language or the name; without
// a category tree (still loading, or unreadable) a package shows its category code, a Bible "Bibles" and a songbook
// "Cantiques" in place of the path, each with the default icon.
QList<InstalledLibraryRow> installedLibraryRows(const QList<InstalledPackage>& packages, const QList<BibleInfo>& bibles,
                                                const std::vector<SongbookMeta>& songbooks, const CategoryTree* tree);

} // namespace sorel
