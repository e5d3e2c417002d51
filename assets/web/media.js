// Replays one "media" page message on the output's copy of the page; the message comes as a JSON literal.
(function (m) {
  var list = function () { return Array.prototype.slice.call(document.querySelectorAll('video, audio')); };
  var el = null;
  if (typeof m.s === 'string' && m.s) {
    try { el = document.querySelector(m.s); } catch (e) { el = null; }
    if (el && el.tagName !== 'VIDEO' && el.tagName !== 'AUDIO') el = null;
  }
  if (!el) {
    var i = typeof m.i === 'number' && isFinite(m.i) ? Math.trunc(m.i) : 0;
    el = i >= 0 ? list()[i] || null : null;
  }
  if (!el) return;
  el.muted = true;
  var c = typeof m.c === 'number' && isFinite(m.c) ? m.c : null;
  if (c !== null && Math.abs(el.currentTime - c) > 0.35) el.currentTime = c;
  var r = typeof m.r === 'number' && isFinite(m.r) && m.r !== 0 ? m.r : 1;
  if (el.playbackRate !== r) el.playbackRate = r;
  if (m.p === true) { var played = el.play(); if (played && played.catch) played.catch(function () {}); }
  else el.pause();
})
