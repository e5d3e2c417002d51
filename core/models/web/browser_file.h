// "navigateur.json", the browser's state file in the profile's projection folder: the options, the favourites,
// the open tabs (title and url, in strip order) and the position of the active tab, indented by two spaces.
#pragma once

#include "core/models/web/web_browser_state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sorel {

struct BrowserFile {
    WebBrowserOptions options;
    QList<WebFavorite> favorites;
    QList<WebFavorite> tabs;
    // Position of the active tab in `tabs`; -1 when the active tab is in none.
    int active = 0;

    QByteArray encode() const;
};

// What a read of the file gave. On a failure (text that is not JSON, a value of the wrong type) the tabs and the
// active position read before it stay, while the options and favourites keep their defaults; `failure` says why.
struct BrowserFileRead {
    BrowserFile file;
    std::optional<QString> failure;
};

// Entries of "tabs" and "favorites" that are not objects with a text "url" are skipped; when "tabs" yields none
// and "last" (an older form of the file) holds a non-empty url, that url is the one saved tab.
BrowserFileRead readBrowserFile(const QByteArray& bytes);

} // namespace sorel
