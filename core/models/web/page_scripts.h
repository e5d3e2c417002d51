// The address rule of the browser's address bar and the scripts the browser runs in its pages.
//
// Every script is built as text and runs in the isolated world of our own scripts: it shares the page's
// document, not its JavaScript globals, so a page can neither read nor fake what these scripts keep.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <optional>

namespace sorel {

// The url to open for the text typed in the address bar: empty for blank text; unchanged with a scheme
// ("x://") or "about:"; a file url for an absolute path; "http://" before localhost or four dotted numbers
// (with an optional port and path); "https://" before a dotted name ending in two letters or more; any other
// text is searched: `searchPrefix` followed by the text encoded as a query component.
QString webAddress(const QString& typed, const QString& searchPrefix);

// Sets the page globals `__sorelLive` and `__sorelPointer` and, when live, calls `__sorelSync` if defined.
QString operatorFlags(bool live, bool pointer);
// Scrolls the element of the message's "s" (the document when empty) to "x", "y" (exact), else to "fx", "fy"
// of its scroll range, at once.
QString scrollScript(const Json& scroll, bool exact);
// Adds (on) or removes the style element "__sorel_invert" that turns the page's colours over and pictures back.
QString invertScript(bool on);
// The script of every operator page, run at each document creation, frames included: it reports whether the
// page or one of its frames plays audio or video, as the page message {"t": "audible", "p": bool}, through
// `window.__sorelPost` in the top window; a frame tells its parent window.
QString operatorPageScript();
// Gives the document's scroll offsets as {"x", "y"}.
QString scrollQueryScript();
// Pauses and mutes every video and audio element of the page.
QString silenceMediaScript();

// A page message as it came from a page, checked: a JSON object of at most 64 KiB whose "t" is a known kind
// ("audible", "scroll", "pointer", "media", "fs"), an "audible" one with a boolean "p". None for anything else.
std::optional<Json> readPageMessage(const QString& text);

} // namespace sorel
