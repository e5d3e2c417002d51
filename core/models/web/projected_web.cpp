/*
 * Converts a projected page to JSON and back, and compares two of them field by field. Writer and
 * reader name the same eight keys, so a key added to one has to be added to the other and to the
 * comparison. The fallbacks given while reading repeat the struct's own initial values and must
 * change with them.
 */
#include "core/models/web/projected_web.h"

namespace sorel {

Json ProjectedWeb::toJson() const
{
    Json object = Json::object();
    object["url"] = json::utf8(url);
    object["rev"] = rev;
    object["fitWidth"] = fitWidth;
    object["zoom"] = double(zoom);
    object["invert"] = invert;
    object["pointer"] = pointer;
    if (scroll)
        object["scroll"] = *scroll;
    object["w"] = double(w);
    return object;
}

std::optional<ProjectedWeb> ProjectedWeb::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto url = value.find("url");
    if (url == value.end() || !url->is_string())
        return std::nullopt;
    const auto flag = [&value](const char* key, bool fallback) {
        const auto found = value.find(key);
        return found != value.end() && found->is_boolean() ? found->get<bool>() : fallback;
    };
    const auto number = [&value](const char* key, double fallback) {
        const auto found = value.find(key);
        return found != value.end() && found->is_number() ? found->get<double>() : fallback;
    };
    ProjectedWeb page;
    page.url = json::text(url->get<std::string>());
    // Read as a double and cut towards zero, so 3.7 gives 3; whole numbers beyond 2^53 may lose
    // their last digits.
    page.rev = qint64(number("rev", 0));
    page.fitWidth = flag("fitWidth", true);
    page.zoom = number("zoom", 1.0);
    page.invert = flag("invert", false);
    page.pointer = flag("pointer", false);
    // A "scroll" that is no object counts as none; the keys inside an object are not checked here.
    if (const auto scroll = value.find("scroll"); scroll != value.end() && scroll->is_object())
        page.scroll = *scroll;
    page.w = number("w", 0);
    return page;
}

bool ProjectedWeb::operator==(const ProjectedWeb& other) const
{
    return url == other.url && rev == other.rev && fitWidth == other.fitWidth && zoom == other.zoom
        && invert == other.invert && pointer == other.pointer && scroll == other.scroll && w == other.w;
}

} // namespace sorel
