// Added to every document of an output's view of the projected page: media stay silent (the sound comes from
// the operator's page) and, in the top document, scroll bars, caret and cursor are hidden and the full-screen
// marks of the full-screen script take effect.
(function () {
  var silence = function (event) {
    var el = event.target;
    if (el && (el.tagName === 'VIDEO' || el.tagName === 'AUDIO') && (!el.muted || el.volume > 0)) {
      el.muted = true;
      el.volume = 0;
    }
  };
  ['play', 'playing', 'volumechange', 'loadedmetadata'].forEach(function (type) {
    window.addEventListener(type, silence, true);
  });
  if (window.top !== window) return;
  var loose = 'transform:none!important;translate:none!important;rotate:none!important;scale:none!important;'
    + 'filter:none!important;backdrop-filter:none!important;perspective:none!important;contain:none!important;'
    + 'container-type:normal!important;will-change:auto!important;clip-path:none!important;mask:none!important;'
    + '-webkit-mask:none!important;content-visibility:visible!important;opacity:1!important;zoom:1!important;';
  var css = '::-webkit-scrollbar{display:none!important}html{scrollbar-width:none!important}'
    + '*{caret-color:transparent!important;cursor:none!important}'
    + 'html[data-sorel-fsmode],html[data-sorel-fsmode]>body{overflow:hidden!important;background:#000!important}'
    + 'html[data-sorel-fsmode] *:not([data-sorel-fs]):not([data-sorel-fs] *)'
    + '{visibility:hidden!important}'
    + 'html[data-sorel-fsmode],[data-sorel-fs-up]{' + loose + '}'
    + '[data-sorel-fs],[data-sorel-fs] *{visibility:visible!important}'
    + '[data-sorel-fs]{position:fixed!important;inset:0!important;width:100vw!important;height:100vh!important;'
    + 'min-width:0!important;min-height:0!important;max-width:none!important;max-height:none!important;'
    + 'margin:0!important;padding:0!important;border:0!important;box-sizing:border-box!important;'
    + 'display:block!important;transform:none!important;filter:none!important;clip-path:none!important;'
    + 'opacity:1!important;z-index:2147483647!important;object-fit:contain!important;'
    + 'object-position:center!important;background:#000!important}';
  var add = function () {
    if (!document.documentElement || document.getElementById('__sorel_proj')) return;
    var style = document.createElement('style');
    style.id = '__sorel_proj';
    style.textContent = css;
    (document.head || document.documentElement).appendChild(style);
  };
  add();
  document.addEventListener('DOMContentLoaded', add);
})();
