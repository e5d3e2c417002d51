#include "core/models/web/page_scripts.h"

#include "core/json/json.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace sorel {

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
    if (!text.contains(QRegularExpression(QStringLiteral("\\s"))) && host.match(text).hasMatch())
        return QStringLiteral("https://") + text;
    return searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString operatorFlags(bool live, bool pointer)
{
    const QString on = QStringLiteral("true"), off = QStringLiteral("false");
    return QStringLiteral("window.__sorelLive = %1; window.__sorelPointer = %2;"
                          " if (%1 && typeof window.__sorelSync === 'function') window.__sorelSync();")
        .arg(live ? on : off, pointer ? on : off);
}

QString scrollScript(const Json& scroll, bool exact)
{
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
})();)");
}

QString scrollQueryScript()
{
    return QStringLiteral("({x: window.scrollX, y: window.scrollY})");
}

QString silenceMediaScript()
{
    return QStringLiteral("document.querySelectorAll('video, audio').forEach(function (m) {"
                          " try { m.pause(); m.muted = true; } catch (e) {} });");
}

std::optional<Json> readPageMessage(const QString& text)
{
    constexpr qsizetype limit = 64 * 1024;
    if (text.size() > limit || !text.isValidUtf16())
        return std::nullopt;
    Json value = json::parseOrDiscarded(text.toUtf8());
    if (!value.is_object())
        return std::nullopt;
    const auto kind = value.find("t");
    if (kind == value.end() || !kind->is_string())
        return std::nullopt;
    const std::string& t = kind->get_ref<const std::string&>();
    if (t == "audible") {
        const auto playing = value.find("p");
        return playing != value.end() && playing->is_boolean() ? std::optional<Json>(std::move(value)) : std::nullopt;
    }
    if (t == "scroll" || t == "pointer" || t == "media" || t == "fs")
        return value;
    return std::nullopt;
}

} // namespace sorel
