#include "web/Assets.h"

namespace qh {

namespace {

// The window's look: bold red categories and entry caption, the greeting of the start page.
constexpr char kStyle[] = R"css(:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; font-family: "Liberation Sans", Arial, sans-serif; font-size: 15px;
       color: #000; background: #fff; line-height: 1.35; }
a { color: #0645ad; }
a:focus, button:focus, input:focus, summary:focus { outline: 3px solid #ffbf47; outline-offset: 1px; }
.kopf { display: flex; flex-wrap: wrap; gap: .5em 1.2em; align-items: center; padding: .6em 1em;
        background: #ece9d8; border-bottom: 1px solid #999; }
.marke { font-weight: bold; color: #000; text-decoration: none; }
.schnellsuche { display: flex; gap: .4em; align-items: center; position: relative; }
.schnellsuche label { font-weight: bold; }
.feld { position: relative; }
#ziel { width: 20em; max-width: 60vw; font: inherit; padding: .2em .3em; }
#vorschlaege { position: absolute; z-index: 10; left: 0; right: 0; margin: 0; padding: 0;
               list-style: none; background: #fff; border: 1px solid #666; max-height: 20em;
               overflow-y: auto; }
#vorschlaege li { padding: .2em .4em; cursor: pointer; white-space: nowrap; overflow: hidden;
                  text-overflow: ellipsis; }
#vorschlaege li[aria-selected="true"] { background: #0a246a; color: #fff; }
nav a { margin-right: .8em; }
main { padding: .5em 1em 1.5em; max-width: 60em; }
.start { text-align: center; color: #f00; font-weight: bold; margin: 1em 0; }
.gruss { font-size: 28px; margin: .2em 0; }
.titel { font-family: Arial, "Liberation Sans", sans-serif; font-size: 56px; margin: .1em 0; }
.kategorie { color: #f00; font-weight: bold; }
h1.caption { color: #f00; font-size: 1.4em; margin: .3em 0; }
h1.kategorie { font-size: 1.4em; }
.pfad { margin: .3em 0; }
.baum, .eintraege { list-style: none; padding-left: 0; }
.baum ul { list-style: none; padding-left: 1.5em; }
.baum li { margin: .15em 0; }
summary { cursor: pointer; }
.zeile { display: flex; align-items: baseline; gap: 1em; }
h2 { font-size: 1.05em; margin: 1em 0 .3em; }
pre.text { white-space: pre-wrap; overflow-wrap: anywhere; margin: 0; padding: .4em .5em;
           border: 1px solid #999; background: #fff; font-family: inherit; font-size: inherit;
           min-height: 2.2em; }
pre.code { font-family: "Liberation Mono", "Courier New", monospace; font-size: 14px; }
table.versionen { border-collapse: collapse; margin: .5em 0; }
table.versionen th, table.versionen td { border: 1px solid #999; padding: .2em .5em;
                                         text-align: left; vertical-align: top; }
table.versionen tr[aria-current="true"] { background: #dde4f5; font-weight: bold; }
tr.ohne-version { font-style: italic; }
.paar { display: grid; grid-template-columns: 1fr 1fr; gap: .5em; }
del { background: #ffd6d6; color: #000; }
ins { background: #cdf2cd; color: #000; }
@media (max-width: 600px) { .paar { grid-template-columns: 1fr; } }
button { font: inherit; padding: .15em .7em; }
fieldset { border: 1px solid #999; }
fieldset label { margin-right: 1.2em; display: inline-block; }
#suchtext { width: 24em; max-width: 100%; font: inherit; }
.treffer { padding-left: 2em; }
.status { padding: .4em 1em; border-top: 1px solid #999; font-size: 13px; }
.kopie { position: fixed; top: 0; left: 0; opacity: 0; }
.meldung { position: fixed; bottom: .5em; right: .5em; margin: 0; }
.meldung:not(:empty) { background: #0a246a; color: #fff; padding: .3em .7em; }
@media (max-width: 600px) {
  .kopf { padding: .5em; }
  #ziel { width: 100%; max-width: none; }
  .schnellsuche { flex: 1 1 100%; }
  .feld { flex: 1; }
  .gruss { font-size: 20px; }
  .titel { font-size: 38px; }
  main { padding: .5em; }
}
)css";

// Completion as the window's quick find completes: the text grows to the first caption that
// begins with it (not while deleting), a list of the captions that follow shows below; Up and
// Down move in it, Enter or a click opens the entry. Without a script the form jumps on the
// server. And the copy buttons.
constexpr char kScript[] = R"js('use strict';
(function () {
  var message = document.querySelector('.meldung');
  function tell(text) {
    if (!message) return;
    message.textContent = text;
    setTimeout(function () { if (message.textContent === text) message.textContent = ''; }, 2500);
  }
  function copy(text) {
    if (navigator.clipboard && window.isSecureContext)
      return navigator.clipboard.writeText(text);
    return new Promise(function (resolve, reject) {
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.className = 'kopie';
      document.body.appendChild(area);
      area.select();
      var done = false;
      try { done = document.execCommand('copy'); } catch (e) { done = false; }
      document.body.removeChild(area);
      if (done) resolve(); else reject(new Error('copy'));
    });
  }
  document.querySelectorAll('button[data-kopiere]').forEach(function (button) {
    button.hidden = false;
    button.addEventListener('click', function () {
      var source = document.getElementById(button.getAttribute('data-kopiere'));
      copy(source ? source.textContent : '').then(function () {
        tell('In die Zwischenablage kopiert');
      }, function () {
        tell('Kopieren war nicht möglich');
      });
    });
  });

  var input = document.getElementById('ziel');
  var list = document.getElementById('vorschlaege');
  if (!input || !list) return;
  var items = [];
  var active = -1;
  var asked = 0;

  function close() {
    list.hidden = true;
    list.textContent = '';
    items = [];
    active = -1;
    input.setAttribute('aria-expanded', 'false');
    input.removeAttribute('aria-activedescendant');
  }
  function open(entry) { window.location.href = entry.h; }
  function mark(index) {
    active = index;
    Array.prototype.forEach.call(list.children, function (li, i) {
      li.setAttribute('aria-selected', i === index ? 'true' : 'false');
      if (i === index) {
        input.setAttribute('aria-activedescendant', li.id);
        li.scrollIntoView({ block: 'nearest' });
      }
    });
  }
  function show(found) {
    close();
    items = found;
    if (!items.length) return;
    items.forEach(function (entry, i) {
      var li = document.createElement('li');
      li.id = 'vorschlag-' + i;
      li.setAttribute('role', 'option');
      li.setAttribute('aria-selected', 'false');
      li.textContent = entry.c;
      li.addEventListener('mousedown', function (event) { event.preventDefault(); });
      li.addEventListener('click', function () { open(entry); });
      list.appendChild(li);
    });
    list.hidden = false;
    input.setAttribute('aria-expanded', 'true');
  }
  input.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      if (!items.length) return;
      event.preventDefault();
      var next = active + (event.key === 'ArrowDown' ? 1 : -1);
      if (next < 0) next = 0;
      if (next > items.length - 1) next = items.length - 1;
      mark(next);
    } else if (event.key === 'Enter' && active >= 0) {
      event.preventDefault();
      open(items[active]);
    } else if (event.key === 'Escape') {
      close();
    }
  });
  input.addEventListener('blur', function () { setTimeout(close, 150); });
  input.addEventListener('input', function (event) {
    var typed = input.value;
    var deleting = (event.inputType || '').indexOf('delete') === 0;
    var ask = ++asked;
    if (!typed) { close(); return; }
    fetch('/vervollstaendigen?text=' + encodeURIComponent(typed), { credentials: 'same-origin' })
      .then(function (response) { return response.ok ? response.json() : []; })
      .then(function (found) {
        if (ask !== asked || input.value !== typed) return;
        show(found);
        var first = found.length ? found[0].c : '';
        if (!deleting && first && first.toLowerCase() !== typed.toLowerCase()) {
          input.value = first;
          input.setSelectionRange(typed.length, first.length);
        }
      })
      .catch(function () { close(); });
  });
})();
)js";

} // namespace

const BuiltInAsset* FindAsset(const QByteArray& name) {
    static const BuiltInAsset style{QByteArrayLiteral("text/css; charset=utf-8"),
                                    QByteArray(kStyle, sizeof kStyle - 1)};
    static const BuiltInAsset script{QByteArrayLiteral("text/javascript; charset=utf-8"),
                                     QByteArray(kScript, sizeof kScript - 1)};
    if (name == "stil.css")
        return &style;
    if (name == "schnellsuche.js")
        return &script;
    return nullptr;
}

} // namespace qh
