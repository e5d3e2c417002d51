// Shows the operator's full-screen element (or its video) over the whole output page, or clears that state;
// the "fs" message (or null) comes as a JSON literal.
(function (m) {
  var root = document.documentElement;
  if (!root) return;
  var clear = function () {
    document.querySelectorAll('[data-sorel-fs], [data-sorel-fs-up]').forEach(function (el) {
      el.removeAttribute('data-sorel-fs');
      el.removeAttribute('data-sorel-fs-up');
    });
    root.removeAttribute('data-sorel-fsmode');
  };
  clear();
  if (window.__sorelFsTimer) { clearInterval(window.__sorelFsTimer); window.__sorelFsTimer = 0; }
  var index = m && typeof m.i === 'number' && isFinite(m.i) ? Math.trunc(m.i) : -1;
  var on = !!m && (m.on === true || (m.on === undefined && index >= 0));
  if (!on) return;
  var select = function (selector) {
    if (typeof selector !== 'string' || !selector) return null;
    try { return document.querySelector(selector); } catch (e) { return null; }
  };
  var best = function (scope) {
    var found = null, top = -1;
    scope.querySelectorAll('video').forEach(function (v) {
      var box = v.getBoundingClientRect();
      var score = (v.paused ? 0 : 1000000000) + (v.readyState > 0 ? 100000000 : 0) + box.width * box.height;
      if (score > top) { found = v; top = score; }
    });
    return found;
  };
  var pick = function () {
    var box = select(m.f), video = select(m.v);
    if (video && (video.tagName !== 'VIDEO' || (box && !box.contains(video)))) video = null;
    if (!video && box) video = box.tagName === 'VIDEO' ? box : best(box);
    if (!video && index >= 0) {
      var media = document.querySelectorAll('video, audio')[index];
      if (media && media.tagName === 'VIDEO') video = media;
    }
    if (!video && box && box !== document.body && box !== root) return box;
    return video || best(document);
  };
  var mark = function () {
    var shown = pick();
    if (!shown) return null;
    shown.setAttribute('data-sorel-fs', '');
    for (var up = shown.parentElement; up; up = up.parentElement) up.setAttribute('data-sorel-fs-up', '');
    root.setAttribute('data-sorel-fsmode', '');
    return shown;
  };
  var shown = mark();
  window.__sorelFsTimer = setInterval(function () {
    var parent = shown && shown.parentElement;
    if (shown && document.contains(shown) && root.hasAttribute('data-sorel-fsmode')
        && (!parent || parent.hasAttribute('data-sorel-fs-up'))) return;
    clear();
    shown = mark();
  }, 1000);
})
