/*
 * Assembles two HTML documents from constant pieces of style, markup and script, with the server's
 * name as the only variable part. In the browser, the shared `connection` script opens the socket,
 * signs in with the code kept in localStorage and hands each snapshot to the page's own
 * render(state). Clicks and keys on the remote go the other way through send(), which silently
 * drops them unless the socket is open and signed in. Element ids tie the pieces together, so
 * renaming one means changing markup, style and script alike.
 */
#include "core/network/remote_pages.h"

namespace sorel {

namespace {

    // A 64 × 64 PNG: the accent disc on the dark field.
    constexpr char icon[] = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAA40lEQVR42u3bwQ2DMAxAUQbg0g26KNN0ULpBVYGd2OFF4t7/RCUgzrZZ1rC1v97nP9fjgpcCiYpuh5EdXhZidHgpiNnx0xCqhE+BqBo/BKF6fCpCl/gUhG7xoQhd48MQon/Q8Tl/XqUARkVnY0yLvxqeATEUICo8EqJ9/FCEqvF3EZaIT0foEH8HAcAq8SkIAJrFX0UAsMrtH/o36BofdhcAAAAAAAAAAJ77IORdAIDXYQC+CQLwWdzGiK0xm6O2xw1IGJExJGVMzqCkUVnD0sblHZhwZMahKcfmHJx0dNZae30BcQ0khMPMmEgAAAAASUVORK5CYII=";

    // #overlay sets display:flex, which beats the browser's built-in rule for the hidden
    // attribute, so without `#overlay[hidden]` the sign-in form would stay up after a good code.
    // `.text` keeps the line breaks of snapshot texts, which arrive as plain text. `.dot` is red
    // until a snapshot comes and green until the socket closes. In these raw literals, a closing
    // parenthesis followed directly by a double quote would end the string.
    constexpr char commonStyle[] = R"(
*{box-sizing:border-box}
html,body{margin:0;background:#0C1120;color:#E8ECF6;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
button{font:inherit;color:inherit;background:#1A2138;border:1px solid #2A3352;border-radius:12px;padding:12px;cursor:pointer}
button.on{background:#7DA3FF;color:#0C1120;border-color:#7DA3FF}
button:disabled{opacity:.4;cursor:default}
input{font:inherit;color:inherit;background:#141A2E;border:1px solid #2A3352;border-radius:10px;padding:10px}
.dot{width:12px;height:12px;border-radius:6px;background:#E5484D;display:inline-block}
.dot.on{background:#3DD68C}
.text{white-space:pre-wrap;overflow-wrap:anywhere}
#overlay{position:fixed;inset:0;background:#0C1120;display:flex;align-items:center;justify-content:center;z-index:10}
#overlay[hidden]{display:none}
#overlay form{display:flex;flex-direction:column;gap:12px;width:min(320px,90vw);text-align:center}
#overlay h1{margin:0;font-size:28px}
#overlay .hint{color:#98A2BD;font-size:14px}
#overlay .error{color:#E5484D;min-height:1.2em}
)";

    // Visible as written: the connection script hides it at load when a code is stored, and shows
    // it again when the host refuses that code. A typed code is stored only once accepted; if the
    // socket is not open on submit, onopen sends it after the next reconnection. Reconnecting
    // waits 500 ms after the first close, 500 ms more for each further one in a row and 5,000 ms
    // from the tenth; a socket that opens resets the count.
    constexpr char overlay[] = R"(
<div id="overlay">
<form id="signin" autocomplete="on">
<h1>La Sorel</h1>
<div class="hint">Code d'accès affiché dans La Sorel › Paramètres › Télécommande</div>
<input id="code" inputmode="numeric" autocomplete="one-time-code" placeholder="Code" maxlength="12">
<button type="submit" class="on">Se connecter</button>
<div id="error" class="error"></div>
</form>
</div>
)";

    // The connection shared by both pages: sign-in with the stored code, reconnection with a growing delay.
    // A page defines render(state) before this script runs.
    constexpr char connection[] = R"(
const overlay = document.getElementById('overlay');
const codeField = document.getElementById('code');
const errorLine = document.getElementById('error');
const dot = document.getElementById('dot');
let socket = null;
let code = localStorage.getItem('sorel-code') || '';
let authenticated = false;
let retries = 0;
function text(value) { return typeof value === 'string' ? value : ''; }
function connect() {
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  socket = new WebSocket(scheme + '://' + location.host + '/ws');
  socket.onopen = () => {
    retries = 0;
    if (code) socket.send(JSON.stringify({ type: 'auth', code: code }));
  };
  socket.onmessage = (event) => {
    let message;
    try { message = JSON.parse(event.data); } catch (e) { return; }
    if (!message || typeof message !== 'object') return;
    if (message.type === 'auth') {
      authenticated = message.ok === true;
      if (authenticated) {
        localStorage.setItem('sorel-code', code);
        errorLine.textContent = '';
        overlay.hidden = true;
      } else {
        overlay.hidden = false;
        if (code) errorLine.textContent = message.blocked === true
          ? 'Trop d\'essais : patientez une minute.' : 'Code incorrect.';
      }
    } else if (message.type === 'state') {
      const state = message.state && typeof message.state === 'object' && !Array.isArray(message.state)
        ? message.state : {};
      render(state);
      dot.classList.add('on');
    }
  };
  socket.onclose = () => {
    authenticated = false;
    dot.classList.remove('on');
    retries += 1;
    setTimeout(connect, Math.min(5000, 500 * retries));
  };
}
function send(action, value) {
  if (!socket || socket.readyState !== WebSocket.OPEN || !authenticated) return;
  const message = { type: 'command', action: action };
  if (value !== undefined && value !== null) message.value = value;
  socket.send(JSON.stringify(message));
}
document.getElementById('signin').addEventListener('submit', (event) => {
  event.preventDefault();
  code = codeField.value.trim();
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'auth', code: code }));
});
overlay.hidden = code !== '';
connect();
)";

    // A long name is cut with an ellipsis so that it cannot push the live badge out of the header.
    // #next always wears the colours of `button.on`, so there they signal no state.
    constexpr char remoteStyle[] = R"(
body{padding:12px;max-width:640px;margin:0 auto}
header{display:flex;align-items:center;gap:10px;margin-bottom:12px}
header h1{flex:1;margin:0;font-size:20px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#live{font-size:12px;font-weight:700;padding:4px 8px;border-radius:8px;background:#1A2138}
#live.on{background:#E5484D}
.card{background:#141A2E;border:1px solid #2A3352;border-radius:14px;padding:12px;margin-bottom:12px}
.card h2{margin:0 0 6px;font-size:14px;color:#98A2BD}
#staged-text{color:#BFD0FF}
.grid{display:grid;grid-template-columns:1fr 1fr;gap:8px;margin-bottom:12px}
.chips{display:flex;flex-wrap:wrap;gap:6px}
.chips button{padding:8px 10px;border-radius:18px}
#next{background:#7DA3FF;color:#0C1120;border-color:#7DA3FF}
.row{display:flex;gap:8px;flex-wrap:wrap}
.row input{flex:1;min-width:160px}
footer{color:#98A2BD;font-size:13px;text-align:center;padding:8px}
footer a{color:#7DA3FF}
)";

    // A button with data-action needs no code of its own: the remote script sends that attribute
    // as the action, without a value. The two message buttons lack it because they send a value
    // too, and are wired by id. %NAME% is filled in by page().
    constexpr char remoteBody[] = R"(
<header><span id="dot" class="dot"></span><h1 id="name">%NAME%</h1><span id="live">ARRÊTÉE</span></header>
<div class="card"><h2 id="current-title">À l'écran</h2><div id="current-text" class="text">—</div></div>
<div class="card"><h2 id="staged-title">Sélection prête</h2><div id="staged-text" class="text">—</div></div>
<div class="grid">
<button id="previous" data-action="previous">◀ Précédent</button>
<button id="next" data-action="next">Suivant ▶</button>
<button id="show" data-action="show">Afficher</button>
<button id="blank" data-action="blank">Effacer</button>
<button id="toggle-live" data-action="live">Projection</button>
<button id="black" data-action="black">Noir</button>
<button id="text-hidden" data-action="textHidden">Fond seul</button>
<button id="freeze" data-action="freeze">Figer</button>
</div>
<div class="card"><h2>Looks</h2><div id="looks" class="chips"></div></div>
<div class="card"><h2>Effacer un calque</h2><div id="layers" class="chips"></div></div>
<div class="card"><h2>Message pour la scène</h2><div class="row">
<input id="stage-message" placeholder="Ex. : Encore 5 minutes" maxlength="200">
<button id="send-message">Envoyer</button><button id="remove-message">Retirer le message</button>
</div></div>
<footer>Écran de scène dans un navigateur : <a href="/scene">/scene</a></footer>
)";

    // Flags count only when exactly true and lists only when arrays, so a missing or wrongly typed
    // field reads as off or empty. Pressing a state button does not mark it; the next snapshot
    // does. Chips are rebuilt for each snapshot: a look's chip can always be pressed, a layer's
    // only while the layer is on, when it sends `clear` with its id. Removing the message sends an
    // empty string, which send() keeps as a value, unlike null. Keys are ignored in input fields,
    // so a space typed in a message does not send `next`.
    constexpr char remoteScript[] = R"(
function heading(element, label, content) {
  const title = content && typeof content === 'object' ? text(content.title) : '';
  element.textContent = title ? label + ' · ' + title : label;
}
function body(element, content) {
  const value = content && typeof content === 'object' ? text(content.text) : '';
  element.textContent = value !== '' ? value : '—';
}
function chip(label, on, enabled, action, value) {
  const button = document.createElement('button');
  button.textContent = label;
  if (on) button.classList.add('on');
  button.disabled = !enabled;
  button.addEventListener('click', () => send(action, value));
  return button;
}
function render(state) {
  const live = state.live === true;
  const badge = document.getElementById('live');
  badge.textContent = live ? 'EN DIRECT' : 'ARRÊTÉE';
  badge.classList.toggle('on', live);
  heading(document.getElementById('current-title'), 'À l\'écran', state.current);
  body(document.getElementById('current-text'), state.current);
  heading(document.getElementById('staged-title'), 'Sélection prête', state.staged);
  body(document.getElementById('staged-text'), state.staged);
  document.getElementById('toggle-live').classList.toggle('on', live);
  document.getElementById('black').classList.toggle('on', state.black === true);
  document.getElementById('text-hidden').classList.toggle('on', state.textHidden === true);
  document.getElementById('freeze').classList.toggle('on', state.frozen === true);
  const looks = document.getElementById('looks');
  looks.replaceChildren();
  for (const look of Array.isArray(state.looks) ? state.looks : []) {
    if (!look || typeof look !== 'object') continue;
    looks.appendChild(chip(text(look.name), look.id === state.activeLook, true, 'look', text(look.id)));
  }
  const layers = document.getElementById('layers');
  layers.replaceChildren();
  for (const layer of Array.isArray(state.layers) ? state.layers : []) {
    if (!layer || typeof layer !== 'object') continue;
    const on = layer.on === true;
    layers.appendChild(chip(on ? '✕ ' + text(layer.name) : text(layer.name), on, on, 'clear', text(layer.id)));
  }
}
for (const button of document.querySelectorAll('[data-action]'))
  button.addEventListener('click', () => send(button.dataset.action));
const messageField = document.getElementById('stage-message');
document.getElementById('send-message').addEventListener('click', () => send('stageMessage', messageField.value));
document.getElementById('remove-message').addEventListener('click', () => {
  messageField.value = '';
  send('stageMessage', '');
});
document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable)) return;
  if (['ArrowRight', 'ArrowDown', ' ', 'PageDown'].includes(event.key)) { event.preventDefault(); send('next'); }
  else if (['ArrowLeft', 'ArrowUp', 'PageUp'].includes(event.key)) { event.preventDefault(); send('previous'); }
});
)";

    // #current takes the height the other rows leave; `min-height:0` lets it be smaller than its
    // text, and hidden overflow keeps the excess out of view. fit() relies on this, and on the
    // 18vh cap of #staged, to detect text that is too tall.
    constexpr char stageStyle[] = R"(
html,body{background:#000;height:100%;overflow:hidden}
body{display:flex;flex-direction:column;padding:2vh 3vw;gap:1.5vh}
#top{display:flex;justify-content:space-between;font-size:5vh;font-variant-numeric:tabular-nums}
#countdown{color:#E2B657}
#countdown.late{color:#E5484D}
#banner{background:#E2B657;color:#000;font-weight:700;text-align:center;font-size:4vh;padding:1vh;border-radius:1vh}
#banner[hidden]{display:none}
.label{color:#98A2BD;font-size:2.4vh}
#current{flex:1;min-height:0;overflow:hidden}
#staged{max-height:18vh;overflow:hidden;color:#BFD0FF}
#dot{position:fixed;right:1.5vw;bottom:1.5vh}
)";

    constexpr char stageBody[] = R"(
<div id="top"><span id="clock"></span><span id="countdown"></span></div>
<div id="banner" hidden></div>
<div class="label" id="current-label">À l'écran</div>
<div id="current" class="text"></div>
<div class="label" id="staged-label">Suivant</div>
<div id="staged" class="text"></div>
<span id="dot" class="dot"></span>
)";

    // tick() goes by the browser's own clock. With a target 90 s ahead it shows 01:30; 5 s past
    // it, +00:05 in the `late` colour; minutes are not split into hours, so 3,725 s read 62:05. A
    // missing or unparsable target empties the field. fit() counts in percent of the window height
    // and restarts from the largest size each time, so shorter text grows back. On a 1,000 px
    // window, size 6 is 60 px, lowered by 2.5 px a step until the text fits or the size is 2 or
    // less.
    constexpr char stageScript[] = R"(
let countdownTarget = null;
function two(n) { return String(n).padStart(2, '0'); }
function tick() {
  const now = new Date();
  document.getElementById('clock').textContent = two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds());
  const countdown = document.getElementById('countdown');
  const target = countdownTarget ? new Date(countdownTarget) : null;
  if (!target || isNaN(target.getTime())) { countdown.textContent = ''; countdown.classList.remove('late'); return; }
  const left = Math.round((target.getTime() - now.getTime()) / 1000);
  const seconds = Math.abs(left);
  countdown.textContent = (left < 0 ? '+' : '') + two(Math.floor(seconds / 60)) + ':' + two(seconds % 60);
  countdown.classList.toggle('late', left < 0);
}
function fit(element, area, start) {
  const height = window.innerHeight;
  let size = start;
  element.style.fontSize = (size * height / 100) + 'px';
  while (element.scrollHeight > area.clientHeight + 2 && size > 2) {
    size -= 0.25;
    element.style.fontSize = (size * height / 100) + 'px';
  }
}
function fitAll() {
  const current = document.getElementById('current');
  const staged = document.getElementById('staged');
  fit(current, current, 6);
  fit(staged, staged, 3.8);
}
function label(element, word, content) {
  const title = content && typeof content === 'object' ? text(content.title) : '';
  element.textContent = title ? word + ' · ' + title : word;
}
function render(state) {
  const banner = document.getElementById('banner');
  const message = text(state.stageMessage);
  banner.textContent = message;
  banner.hidden = message === '';
  label(document.getElementById('current-label'), 'À l\'écran', state.current);
  label(document.getElementById('staged-label'), 'Suivant', state.staged);
  document.getElementById('current').textContent = state.current && typeof state.current === 'object' ? text(state.current.text) : '';
  document.getElementById('staged').textContent = state.staged && typeof state.staged === 'object' ? text(state.staged.text) : '';
  countdownTarget = typeof state.countdownTarget === 'string' ? state.countdownTarget : null;
  tick();
  requestAnimationFrame(fitAll);
}
setInterval(tick, 1000);
window.addEventListener('resize', fitAll);
tick();
)";

    // Only the name is escaped here: suffix, style, body and script go in as they are, so they
    // must stay constants of the program.
    QByteArray page(const QString& name, const char* titleSuffix, const char* style, const char* body,
                    const char* script)
    {
        const QByteArray escaped = escapeHtml(name).toUtf8();
        QByteArray html = "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, viewport-fit=cover\">"
                          "<meta name=\"theme-color\" content=\"#0C1120\">";
        html += "<link rel=\"icon\" type=\"image/png\" href=\"" + QByteArray(icon) + "\">";
        // The page's style follows the common one so that its rules win on equal specificity, as
        // the black stage background does.
        html += "<title>" + escaped + titleSuffix + "</title><style>" + commonStyle + style + "</style></head><body>";
        // replace() does not scan what it has inserted, so a name that itself contains %NAME%
        // stays as typed.
        html += QByteArray(body).replace("%NAME%", escaped);
        html += overlay;
        // Placed after the markup because both scripts look up elements as soon as they run. They
        // share one script element and so one scope: the page script can call text() and send(),
        // which are hoisted, but must not declare a const or let the connection script also has,
        // such as `code` or `dot`, or neither would run.
        html += "<script>\n" + QByteArray(script) + connection + "</script></body></html>\n";
        return html;
    }

} // namespace

QString escapeHtml(const QString& text)
{
    QString escaped = text;
    // The ampersand goes first: done last, it would turn the `&lt;` just made into `&amp;lt;`.
    // Single quotes stay, so the result suits element text and double-quoted attributes only.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    return escaped;
}

QByteArray remotePage(const QString& name)
{
    return page(name, " – Télécommande", remoteStyle, remoteBody, remoteScript);
}

QByteArray stagePage(const QString& name)
{
    // The stage body has no %NAME%, so the name reaches only the title.
    return page(name, " – Scène", stageStyle, stageBody, stageScript);
}

} // namespace sorel
