// The projected web page as projection control carries it to the outputs under the payload key "web".
#pragma once

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace sorel {

// The projected page as the outputs receive it under the payload key "web".
struct ProjectedWeb {
    QString url;
    // Raised when the outputs must load the same url again.
    qint64 rev = 0;
    bool fitWidth = true;
    double zoom = 1.0;
    bool invert = false;
    bool pointer = false;
    // The last "scroll" message of the projected tab, as received.
    std::optional<Json> scroll;
    // The operator page's viewport width in CSS pixels, 0 until known.
    double w = 0;

    // "url", "rev", "fitWidth", "zoom", "invert", "pointer", "scroll" (left out when none), "w".
    Json toJson() const;
    // None unless `value` is an object with a text "url"; other keys of a wrong type keep their defaults.
    static std::optional<ProjectedWeb> fromJson(const Json& value);
    bool operator==(const ProjectedWeb&) const;
};

} // namespace sorel
