/*
 * Answers the views' questions about a browser state and converts favourites and options to and
 * from JSON. Questions about the current page go through `active()` and the texture question
 * through the projected id; both end in `tab()`, which searches the list by id. When no tab
 * matches, the answer is an empty text, false or none, so callers need not test for a tab first.
 */
#include "core/models/web/web_browser_state.h"

#include "core/json/json.h"

namespace sorel {

QString WebTabInfo::label() const
{
    if (!title.isEmpty())
        return title;
    if (!url.isEmpty())
        return url;
    return QStringLiteral("Nouvel onglet");
}

Json WebFavorite::toJson() const
{
    Json object = Json::object();
    object["title"] = json::utf8(title);
    object["url"] = json::utf8(url);
    return object;
}

std::optional<WebFavorite> WebFavorite::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto url = value.find("url");
    if (url == value.end() || !url->is_string())
        return std::nullopt;
    // Made only after the url is known to be a text, so an entry without one gives none even when
    // its title would fail the read.
    const json::ObjectReader reader(value, QStringLiteral("navigateur.json"));
    return WebFavorite{reader.text("title"), json::text(url->get<std::string>())};
}

Json WebBrowserOptions::toJson() const
{
    Json object = Json::object();
    object["home"] = json::utf8(home);
    object["search"] = json::utf8(search);
    object["sleepMinutes"] = sleepMinutes;
    object["hideCursor"] = hideCursor;
    object["fitWidth"] = fitWidth;
    object["projectionZoom"] = projectionZoom;
    object["followScroll"] = followScroll;
    object["syncMedia"] = syncMedia;
    object["muted"] = muted;
    object["invert"] = invert;
    object["zoom"] = zoom;
    return object;
}

WebBrowserOptions WebBrowserOptions::fromJson(const Json& object)
{
    const json::ObjectReader reader = json::readObject(object, QStringLiteral("navigateur.json"));
    // The fallbacks come from a default-constructed object, so each default is stated once, in the
    // struct.
    const WebBrowserOptions defaults;
    WebBrowserOptions options;
    options.home = reader.text("home", defaults.home);
    options.search = reader.text("search", defaults.search);
    // The range asked for fits an int, and it includes negative values because 0 or less means
    // that tabs are never put to sleep.
    options.sleepMinutes = int(reader.integer("sleepMinutes", defaults.sleepMinutes, -1'000'000, 1'000'000));
    options.hideCursor = reader.boolean("hideCursor", defaults.hideCursor);
    options.fitWidth = reader.boolean("fitWidth", defaults.fitWidth);
    // The range leaves out zero and negative factors.
    options.projectionZoom = reader.number("projectionZoom", defaults.projectionZoom, 0.01, 100.0);
    options.followScroll = reader.boolean("followScroll", defaults.followScroll);
    options.syncMedia = reader.boolean("syncMedia", defaults.syncMedia);
    options.muted = reader.boolean("muted", defaults.muted);
    options.invert = reader.boolean("invert", defaults.invert);
    options.zoom = reader.number("zoom", defaults.zoom, 0.01, 100.0);
    return options;
}

// The pointer leads into this state's own list, so it holds only while the state lives and its
// tabs are unchanged. An id that no tab carries gives null just as no id does: with tabs 1 and 3,
// asking for 2 finds nothing.
const WebTabInfo* WebBrowserState::tab(std::optional<int> id) const
{
    if (!id)
        return nullptr;
    for (const WebTabInfo& entry : tabs)
        if (entry.id == *id)
            return &entry;
    return nullptr;
}

QString WebBrowserState::url() const
{
    const WebTabInfo* current = active();
    return current ? current->url : QString();
}

QString WebBrowserState::title() const
{
    const WebTabInfo* current = active();
    return current ? current->title : QString();
}

bool WebBrowserState::loading() const
{
    const WebTabInfo* current = active();
    return current && current->loading;
}

bool WebBrowserState::canBack() const
{
    const WebTabInfo* current = active();
    return current && current->canBack;
}

bool WebBrowserState::canForward() const
{
    const WebTabInfo* current = active();
    return current && current->canForward;
}

bool WebBrowserState::ready() const
{
    const WebTabInfo* current = active();
    return current && current->ready;
}

bool WebBrowserState::isFavorite() const
{
    const QString current = url();
    // The comparison is exact: a trailing slash or a different case makes another page.
    for (const WebFavorite& favorite : favorites)
        if (favorite.url == current)
            return true;
    return false;
}

std::optional<WebLoadError> WebBrowserState::loadError() const
{
    // None stands both for no active tab and for an active tab without an error.
    const WebTabInfo* current = active();
    return current ? current->loadError : std::nullopt;
}

std::optional<int> WebBrowserState::textureId() const
{
    // Follows the projected tab, not the active one, so the answer does not change when the
    // operator merely switches tabs.
    const WebTabInfo* projected = tab(projectedId);
    return projected ? projected->textureId : std::nullopt;
}

} // namespace sorel
