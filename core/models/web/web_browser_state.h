// The web browser of the media page as its views see it: the tabs, the favourites, the options kept in
// "navigateur.json" and the description of a failed page load.
//
// All values are immutable in use: the controller publishes a new `WebBrowserState` for every change.
#pragma once

#include "core/json/json_fwd.h"

#include <QHashFunctions>
#include <QList>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace sorel {

// A failed page load as the operator reads it in place of the page. `retry`: the page reloads itself once the
// internet answers again (only when it did not).
struct WebLoadError {
    QString title;
    QString text;
    bool retry = false;
    bool operator==(const WebLoadError&) const = default;
};

// One tab as the panel shows it. `id` never changes; ids are handed out from 1 and never reused.
struct WebTabInfo {
    int id = 0;
    QString url;
    QString title;
    bool loading = false;
    bool canBack = false;
    bool canForward = false;
    // The tab has a live web view.
    bool ready = false;
    // No web view: put to sleep or restored from the file; the url is loaded again when the tab is opened.
    bool sleeping = false;
    // The page or one of its frames plays audio or video.
    bool playing = false;
    // The tab's view among the views of the main window (see WebViewHost); none while the tab has no view.
    std::optional<int> textureId;
    std::optional<WebLoadError> loadError;

    // The title, else the url, else "Nouvel onglet" (French source text).
    QString label() const;
    bool operator==(const WebTabInfo&) const = default;
};

// A favourite page. Whether a page is a favourite is always decided by comparing urls.
struct WebFavorite {
    QString title;
    QString url;

    // {"title", "url"}
    Json toJson() const;
    // None unless `value` is an object whose "url" is a text; a missing "title" is empty; a "title" of another
    // type fails with JsonReadError.
    static std::optional<WebFavorite> fromJson(const Json& value);
    bool operator==(const WebFavorite&) const = default;
};

inline const char* const defaultWebHome = "https://www.google.com/";
inline const char* const defaultWebSearch = "https://www.google.com/search?q=";

struct WebBrowserOptions {
    QString home = QString::fromLatin1(defaultWebHome);
    QString search = QString::fromLatin1(defaultWebSearch);
    // An idle tab is put to sleep after this many minutes; 0 or less never.
    int sleepMinutes = 10;
    bool hideCursor = true;
    bool fitWidth = true;
    double projectionZoom = 1.0;
    bool followScroll = true;
    bool syncMedia = true;
    bool muted = false;
    bool invert = false;
    double zoom = 1.0;

    // The eleven keys in this order, each always written.
    Json toJson() const;
    // Each key present and of its type is taken, a missing or null one keeps its default; a value of another
    // type fails the read with JsonReadError. Numbers are truncated for "sleepMinutes".
    static WebBrowserOptions fromJson(const Json& object);
    bool operator==(const WebBrowserOptions&) const = default;
};

// The browsing data that can be cleared, in this order.
enum class WebDataKind { cookies, cache, history, permissions };
constexpr std::array<std::pair<WebDataKind, std::string_view>, 4> enumNames(WebDataKind)
{
    return {{{WebDataKind::cookies, "cookies"},
             {WebDataKind::cache, "cache"},
             {WebDataKind::history, "history"},
             {WebDataKind::permissions, "permissions"}}};
}
inline size_t qHash(WebDataKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

struct WebBrowserState {
    QList<WebTabInfo> tabs;
    std::optional<int> activeId;
    std::optional<int> projectedId;
    // The projected page is held: the outputs keep it while the operator browses elsewhere.
    bool held = false;
    bool mouseLocked = false;
    WebBrowserOptions options;
    QList<WebFavorite> favorites;
    // Shown instead of the browser when the web engine is missing or could not start.
    std::optional<QString> error;
    // The operator's browser view, in logical pixels.
    QSizeF viewSize;

    const WebTabInfo* tab(std::optional<int> id) const;
    const WebTabInfo* active() const { return tab(activeId); }
    QString url() const;
    QString title() const;
    bool loading() const;
    bool canBack() const;
    bool canForward() const;
    bool ready() const;
    bool isFavorite() const;
    bool open() const { return !tabs.isEmpty(); }
    // Of the active tab.
    std::optional<WebLoadError> loadError() const;
    // Of the projected tab.
    std::optional<int> textureId() const;
    bool operator==(const WebBrowserState&) const = default;
};

} // namespace sorel
