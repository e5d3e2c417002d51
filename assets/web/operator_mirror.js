// Mirror part of the operator page script: reports scrolling, the pointer, media playback and full screen of the
// top document to the host while the page is live (window.__sorelLive), so that the outputs follow it.
(function () {
  if (window.top !== window || window.__sorelMirror) return;
  window.__sorelMirror = true;

  var post = function (message) {
    if (window.__sorelLive !== true || !window.__sorelPost) return;
    try { window.__sorelPost(message); } catch (e) {}
  };
  var escape = function (id) {
    return window.CSS && CSS.escape ? CSS.escape(id) : String(id).replace(/[^a-zA-Z0-9_-]/g, '\\$&');
  };
  var path = function (element) {
    var levels = [];
    var root = document.documentElement;
    for (var el = element; el && el.nodeType === 1 && el !== root; el = el.parentElement) {
      if (el.id) { levels.unshift('#' + escape(el.id)); break; }
      var position = 1;
      for (var sibling = el.previousElementSibling; sibling; sibling = sibling.previousElementSibling) ++position;
      levels.unshift(el.tagName.toLowerCase() + ':nth-child(' + position + ')');
    }
    return levels.join('>');
  };
  var mediaList = function () { return Array.prototype.slice.call(document.querySelectorAll('video, audio')); };
  var mediaIndex = function (element) { return mediaList().indexOf(element); };

  // Scrolling: at most one report per animation frame, for the last target queued.
  var scrollTarget = null, scrollFrame = 0;
  var isPage = function (target) {
    return !target || target.nodeType !== 1 || target === document.scrollingElement || target === document.body
      || target === document.documentElement;
  };
  var reportScroll = function () {
    scrollFrame = 0;
    var target = scrollTarget;
    scrollTarget = null;
    var page = isPage(target);
    var el = page ? (document.scrollingElement || document.documentElement) : target;
    var x = page ? window.scrollX : el.scrollLeft, y = page ? window.scrollY : el.scrollTop;
    var vw = page ? window.innerWidth : el.clientWidth, vh = page ? window.innerHeight : el.clientHeight;
    post({t: 'scroll', s: page ? '' : path(el), x: x, y: y,
      fx: x / Math.max(1, el.scrollWidth - vw), fy: y / Math.max(1, el.scrollHeight - vh),
      w: window.innerWidth, h: window.innerHeight});
  };
  var queueScroll = function (target) {
    scrollTarget = target;
    if (!scrollFrame) scrollFrame = requestAnimationFrame(reportScroll);
  };
  window.addEventListener('scroll', function (event) { queueScroll(event.target); }, {capture: true, passive: true});
  window.addEventListener('resize', function () { queueScroll(document); });

  // The pointer: the latest position once per animation frame.
  var pointer = null, pointerFrame = 0;
  window.addEventListener('mousemove', function (event) {
    if (window.__sorelPointer !== true) return;
    pointer = {x: event.clientX, y: event.clientY};
    if (pointerFrame) return;
    pointerFrame = requestAnimationFrame(function () {
      pointerFrame = 0;
      if (!pointer) return;
      post({t: 'pointer', x: pointer.x, y: pointer.y, fx: pointer.x / Math.max(1, window.innerWidth),
        fy: pointer.y / Math.max(1, window.innerHeight)});
    });
  }, {capture: true, passive: true});
  window.addEventListener('mouseout', function (event) {
    if (!event.relatedTarget && window.__sorelPointer === true) post({t: 'pointer', out: true});
  }, true);

  // Media playback.
  var reportMedia = function (el) {
    post({t: 'media', i: mediaIndex(el), s: path(el), p: !el.paused, c: el.currentTime || 0, r: el.playbackRate || 1});
  };
  ['play', 'pause', 'seeked', 'ratechange'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      var el = event.target;
      if (el && (el.tagName === 'VIDEO' || el.tagName === 'AUDIO')) reportMedia(el);
    }, true);
  });

  // Full screen: the shown video is the element itself when it is one, else its best video inside.
  var shownVideo = function (element) {
    if (element.tagName === 'VIDEO') return element;
    var best = null, bestScore = -1;
    var videos = element.querySelectorAll('video');
    for (var i = 0; i < videos.length; ++i) {
      var v = videos[i], box = v.getBoundingClientRect();
      var score = (v.paused ? 0 : 1000000000) + box.width * box.height;
      if (score > bestScore) { best = v; bestScore = score; }
    }
    return best;
  };
  var reportFullScreen = function () {
    var element = document.fullscreenElement;
    if (!element) { post({t: 'fs', on: false, i: -1}); return; }
    var video = shownVideo(element);
    post({t: 'fs', on: true, f: path(element), v: video ? path(video) : '', i: video ? mediaIndex(video) : -1});
  };
  document.addEventListener('fullscreenchange', reportFullScreen);

  window.__sorelSync = function () {
    queueScroll(document);
    mediaList().forEach(function (el) { if (!el.paused) reportMedia(el); });
    if (document.fullscreenElement) reportFullScreen();
  };
})();
