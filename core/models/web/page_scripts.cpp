/*
 * Turns typed text into a URL, builds the JavaScript run in web pages, and checks the messages
 * that pages send back. Values enter scripts as JSON or true/false literals, and the longer
 * scripts come from resources held in static strings after the first read. In the other direction,
 * readPageMessage limits and parses the text, then checkPageMessage copies just the keys listed in
 * messageKinds into a new object.
 */
#include "core/models/web/page_scripts.h"

#include "core/json/json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <utility>
#include <vector>

namespace sorel {

// Tries the forms from most to least explicit: a scheme, an absolute path, a local host or IPv4
// address, a domain name, and finally a search. "localhost:8080" gets http, a single word without
// a dot is searched.
QString webAddress(const QString& typed, const QString& searchPrefix)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    if (scheme.match(text).hasMatch() || text.startsWith(QLatin1String("about:")))
        return text;
    if (text.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(text)).toString(QUrl::FullyEncoded);
    static const QRegularExpression local(QStringLiteral("^(localhost|\\d{1,3}(\\.\\d{1,3}){3})(:\\d+)?(/.*)?$"));
    if (local.match(text).hasMatch())
        return QStringLiteral("http://") + text;
    static const QRegularExpression host(QStringLiteral("^[^/\\s]+\\.[a-zA-Z]{2,}(:\\d+)?(/.*)?$"));
    // The path part of the pattern admits spaces, so they are ruled out separately; a name
    // followed by words becomes a search.
    if (!text.contains(QRegularExpression(QStringLiteral("\\s"))) && host.match(text).hasMatch())
        return QStringLiteral("https://") + text;
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing.
    return searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The sync function is called only when live and only if the page has defined it, so the flags can
// be set before the page's own script exists.
QString operatorFlags(bool live, bool pointer)
{
    const QString on = QStringLiteral("true"), off = QStringLiteral("false");
    return QStringLiteral("window.__sorelLive = %1; window.__sorelPointer = %2;"
                          " if (%1 && typeof window.__sorelSync === 'function') window.__sorelSync();")
        .arg(live ? on : off, pointer ? on : off);
}

// With `exact` the pixel offsets x and y are used; otherwise fx and fy are fractions of the
// scrollable distance, so views of different sizes match: a height of 3000 in a view of 1000 at fy
// 0.5 scrolls to 1000. A missing element or bad selector does nothing.
QString scrollScript(const Json& scroll, bool exact)
{
    // Both values go into one arg() call, which replaces in a single pass; chained calls would
    // also replace a "%2" found inside the JSON.
    return QStringLiteral(R"((function (m, exact) {
  var num = function (v) { return typeof v === 'number' && isFinite(v) ? v : 0; };
  var page = !(typeof m.s === 'string' && m.s);
  var el = null;
  try { el = page ? (document.scrollingElement || document.documentElement) : document.querySelector(m.s); }
  catch (e) { return; }
  if (!el) return;
  var x = num(m.x), y = num(m.y);
  if (!exact) {
    var w = page ? window.innerWidth : el.clientWidth, h = page ? window.innerHeight : el.clientHeight;
    x = num(m.fx) * Math.max(0, el.scrollWidth - w);
    y = num(m.fy) * Math.max(0, el.scrollHeight - h);
  }
  (page ? window : el).scrollTo({left: x, top: y, behavior: 'instant'});
})(%1, %2);)")
        .arg(QString::fromUtf8(json::dump(scroll.is_object() ? scroll : Json::object())),
             exact ? QStringLiteral("true") : QStringLiteral("false"));
}

// The fixed element id makes repeated calls harmless: on adds one style at most, off removes it.
// Images and video are inverted a second time, which brings them back close to their own colours.
QString invertScript(bool on)
{
    return QStringLiteral(R"((function (on) {
  var el = document.getElementById('__sorel_invert');
  if (!on) { if (el) el.remove(); return; }
  if (el) return;
  el = document.createElement('style');
  el.id = '__sorel_invert';
  el.textContent = 'html{filter:invert(1) hue-rotate(180deg)!important;background:#fff!important}'
    + 'img,video,picture,canvas,iframe,embed,object,svg image{filter:invert(1) hue-rotate(180deg)!important}';
  (document.head || document.documentElement).appendChild(el);
})(%1);)")
        .arg(on ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// A script of the resources, read once.
QString resourceScript(const char* name)
{
    QFile file(QStringLiteral(":/sorel/web/") + QString::fromLatin1(name));
    // An unreadable resource gives an empty string, which the callers' statics then keep until the
    // program ends.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString mirrorScript()
{
    static const QString text = resourceScript("operator_mirror.js");
    return text;
}

// A function expression of the resources called with `value` as its one argument, written as a JSON literal (so
// no text of a page ever becomes code).
QString callScript(const QString& function, const Json& value)
{
    return function + u'(' + QString::fromUtf8(json::dump(value)) + QStringLiteral(");");
}

enum class Key { number, boolean, text };

// Text length is measured in UTF-16 units after decoding, not in UTF-8 bytes.
bool keyFits(const Json& value, Key type)
{
    switch (type) {
    case Key::number:
        return value.is_number() && std::isfinite(value.get<double>());
    case Key::boolean:
        return value.is_boolean();
    case Key::text:
        return value.is_string()
               && QString::fromUtf8(value.get_ref<const std::string&>()).size() <= pageMessageTextLimit;
    }
    return false;
}

// Listed keys are optional except `required`, which must also appear in `keys` to have its type
// checked.
struct MessageKind {
    const char* name;
    std::vector<std::pair<const char*, Key>> keys;
    const char* required = nullptr;
};

const std::vector<MessageKind>& messageKinds()
{
    static const std::vector<MessageKind> kinds{
        {"audible", {{"p", Key::boolean}}, "p"},
        {"scroll",
         {{"s", Key::text}, {"x", Key::number}, {"y", Key::number}, {"fx", Key::number}, {"fy", Key::number},
          {"w", Key::number}, {"h", Key::number}}},
        {"pointer",
         {{"x", Key::number}, {"y", Key::number}, {"fx", Key::number}, {"fy", Key::number}, {"out", Key::boolean}}},
        {"media", {{"i", Key::number}, {"s", Key::text}, {"p", Key::boolean}, {"c", Key::number}, {"r", Key::number}}},
        {"fs", {{"on", Key::boolean}, {"f", Key::text}, {"v", Key::text}, {"i", Key::number}}},
    };
    return kinds;
}

} // namespace

// Each frame reports a change of its playing state to its parent, which merges it with its own
// media and passes it upward; the top window posts it as an "audible" message. Media events do not
// bubble, hence the capturing listeners.
QString operatorPageScript()
{
    return QStringLiteral(R"((function () {
  if (window.__sorelAudible !== undefined) return;
  window.__sorelAudible = false;
  var frames = new Map();
  var evaluate = function () {
    var on = false;
    var media = document.querySelectorAll('video, audio');
    for (var i = 0; i < media.length && !on; ++i) on = !media[i].paused && !media[i].ended;
    if (!on) frames.forEach(function (playing) { on = on || playing; });
    if (on === window.__sorelAudible) return;
    window.__sorelAudible = on;
    try {
      if (window.top === window) { if (window.__sorelPost) window.__sorelPost({t: 'audible', p: on}); }
      else window.parent.postMessage({__sorelAudible: on}, '*');
    } catch (e) {}
  };
  ['play', 'playing', 'pause', 'ended', 'emptied'].forEach(function (type) {
    window.addEventListener(type, evaluate, true);
  });
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (data && typeof data.__sorelAudible === 'boolean') { frames.set(event.source, data.__sorelAudible); evaluate(); }
  });
})();
)") + mirrorScript();
}

QString projectionPageScript()
{
    static const QString text = resourceScript("projection_page.js");
    return text;
}

QString mediaScript(const Json& media)
{
    static const QString function = resourceScript("media.js");
    return callScript(function, media.is_object() ? media : Json::object());
}

// Without an object the function receives null, where mediaScript passes an empty object.
QString fullscreenScript(const std::optional<Json>& fullScreen)
{
    static const QString function = resourceScript("fullscreen.js");
    return callScript(function, fullScreen && fullScreen->is_object() ? *fullScreen : Json(nullptr));
}

QString scrollQueryScript()
{
    // The parentheses make this an object expression; bare braces would be read as a block.
    return QStringLiteral("({x: window.scrollX, y: window.scrollY})");
}

QString silenceMediaScript()
{
    // Each element has its own try, so one that throws does not keep the rest from being paused.
    return QStringLiteral("document.querySelectorAll('video, audio').forEach(function (m) {"
                          " try { m.pause(); m.muted = true; } catch (e) {} });");
}

// One listed key of the wrong type rejects the whole message, while an unlisted key is just left
// out: a "scroll" with y 40 and an unknown z comes back with t and y.
std::optional<Json> checkPageMessage(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto kind = value.find("t");
    if (kind == value.end() || !kind->is_string())
        return std::nullopt;
    const std::string& t = kind->get_ref<const std::string&>();
    for (const MessageKind& known : messageKinds()) {
        if (t != known.name)
            continue;
        if (known.required && !value.contains(known.required))
            return std::nullopt;
        Json checked = Json::object();
        checked["t"] = t;
        for (const auto& [key, type] : known.keys) {
            const auto found = value.find(key);
            if (found == value.end())
                continue;
            if (!keyFits(*found, type))
                return std::nullopt;
            checked[key] = *found;
        }
        return checked;
    }
    return std::nullopt;
}

std::optional<Json> readPageMessage(const QString& text)
{
    // Size is tested before any parsing. Unpaired surrogates are refused because the conversion to
    // UTF-8 would replace them and alter the text.
    if (text.size() > pageMessageLimit || !text.isValidUtf16())
        return std::nullopt;
    return checkPageMessage(json::parseOrDiscarded(text.toUtf8()));
}

} // namespace sorel
