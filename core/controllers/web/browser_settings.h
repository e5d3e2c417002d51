// The rules of the browser's settings section, without a window: the search engines and sleep delays offered,
// the home page typed, the texts of the clearing and of the close button. Texts are translated.
#pragma once

#include "core/models/web/web_browser_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace sorel {

struct SearchEngineEntry {
    QString label;
    QString prefix;
    bool operator==(const SearchEngineEntry&) const = default;
};
// Google, Bing, DuckDuckGo, Qwant and Ecosia, then `current` when it is none of them, labelled with its host
// (the whole prefix when it has none).
QList<SearchEngineEntry> searchEngines(const QString& current);

struct SleepEntry {
    int minutes = 0;
    QString label;
    bool operator==(const SleepEntry&) const = default;
};
// 0 ("Jamais"), 5, 10, 30 and 60 minutes ("Après {n} min").
QList<SleepEntry> sleepChoices();

// The home page to store for the text typed: none when the trimmed text is empty or already the home page;
// "https://" in front when it holds no "://".
std::optional<QString> typedHome(const QString& typed, const QString& current);

// One clearable kind as its row and the confirmation show it.
struct WebDataRow {
    WebDataKind kind;
    QString title;
    QString text;
    QString confirmation;
};
// The four kinds in their order.
QList<WebDataRow> webDataRows();
// The confirmation lines of the ticked kinds, in the rows' order, one per line.
QString clearConfirmation(const QSet<WebDataKind>& ticked);
// The snack message after a clearing.
QString clearedMessage(bool cleared);
// "Fermer le navigateur ({n} onglet)" for one tab, "… onglets" otherwise.
QString closeBrowserText(int tabs);

// The switch named "muted", "invert", "hideCursor", "fitWidth", "followScroll" or "syncMedia"; null for any other
// name.
bool WebBrowserOptions::*webOptionSwitch(const QString& name);

} // namespace sorel
