// The pages' script. The quick find completes as the window's does: the text grows to the first
// caption that begins with it (not while deleting), and a list below shows the captions that
// begin with it and then those that hold it anywhere; Up and Down move in it, Enter or a click
// opens the entry. Without a script the form jumps on the server. And the copy buttons.
'use strict';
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
      var text = source ? source.textContent : '';
      // The page shows CR LF as one line break; the copy has them as the catalog does.
      if (button.getAttribute('data-zeilenende') === 'crlf')
        text = text.replace(/\r?\n/g, '\r\n');
      copy(text).then(function () {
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
        // The text grows only to a caption that begins with it (those come first, marked "a");
        // the others are in the list, found anywhere in their name.
        var first = found.length && found[0].a ? found[0].c : '';
        if (!deleting && first && first.toLowerCase() !== typed.toLowerCase()) {
          input.value = first;
          input.setSelectionRange(typed.length, first.length);
        }
      })
      .catch(function () { close(); });
  });
})();
