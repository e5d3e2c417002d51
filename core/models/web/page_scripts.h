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
// `window.__sorelPost` in the top window; a frame tells its parent window. In the top window it also reports,
// while `window.__sorelLive` is true, scrolling, the pointer, media playback and full screen ("scroll",
// "pointer", "media", "fs"), and defines `window.__sorelSync`, which reports all of them at once.
QString operatorPageScript();
// Added to every document of an output's view of the projected page: keeps its media silent and, in the top
// document, hides scroll bars, caret and cursor and holds the rules of the full-screen marks.
QString projectionPageScript();
// Replays a "media" message: the element of "s" (else the "i"th video or audio element) is muted, moved to "c"
// when more than 0.35 s away, given the rate "r" and played or paused as "p" says.
QString mediaScript(const Json& media);
// Shows the element or video an "fs" message names over the whole page (none: leaves that state).
QString fullscreenScript(const std::optional<Json>& fullScreen);
// Gives the document's scroll offsets as {"x", "y"}.
QString scrollQueryScript();
// Pauses and mutes every video and audio element of the page.
QString silenceMediaScript();

// The longest page message read, in characters of its JSON text.
inline constexpr qsizetype pageMessageLimit = 4 * 1024;
// The longest text a page message carries (the element paths "s", "f" and "v").
inline constexpr qsizetype pageMessageTextLimit = 1'000;

// A page message rebuilt from the keys its kind has, each of its type: "audible" {"p" bool, required};
// "scroll" {"s" text, "x", "y", "fx", "fy", "w", "h" numbers}; "pointer" {"x", "y", "fx", "fy" numbers, "out"
// bool}; "media" {"i" number, "s" text, "p" bool, "c", "r" numbers}; "fs" {"on" bool, "f", "v" texts, "i"
// number}. Numbers are finite, texts at most 1,000 characters; other keys are left out. None for a value that
// is no object, of another "t", or with a key of its kind holding something else.
std::optional<Json> checkPageMessage(const Json& value);
// A page message as it came from a page: JSON text of at most 4 KiB, checked by checkPageMessage.
std::optional<Json> readPageMessage(const QString& text);

} // namespace sorel
