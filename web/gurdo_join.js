// The page as a device of a game room: the room's address from ?join=...
// or from the Join form, which loads the page again with it; the room's
// words (the seat, who holds each seat, the jitter buffer) and the link
// others join by beside the picture, the help line naming the seat; the
// form's switch for showing the page's own keys at once in a game;
// window.gurdo.room() for tests and tools.
'use strict';

(function () {
  const status = document.getElementById('room-status');
  const form = document.getElementById('join-form');
  const address = document.getElementById('join-address');
  const joinAddress = new URLSearchParams(window.location.search).get('join');

  const gurdo = window.gurdo;
  gurdo.provideText('join', function () { return joinAddress; });
  // For a joined page the room's link for others stands beside the
  // room's words, and the help line tells the seat: the host's device runs
  // the menu, so its keys are not this page's.
  const link = document.getElementById('room-link');
  const helpKeys = document.getElementById('help-keys');
  const menuHelp = helpKeys.textContent;
  if (joinAddress) {
    link.textContent = 'Others join at ' + window.location.origin + window.location.pathname + '?join=' + joinAddress;
  }
  function seatHelp(text) {
    const seat = /^Seat (\d)\./.exec(text);
    if (seat && seat[1] !== '1') {
      return 'Seat ' + seat[1] + ' of the room: the host chooses at the menu; in a game your seat\'s keys are ' +
        'shown beside its panel. The first key or click turns the sound on.';
    }
    if (text.startsWith('Watching the room')) return 'Watching the room: the host chooses and the seats play.';
    return menuHelp;
  }
  gurdo.handle('room', function (text) {
    status.textContent = text;
    const help = seatHelp(text);
    if (helpKeys.textContent !== help) helpKeys.textContent = help;
  });
  // The seat's token is kept for this tab: the page loaded again takes the seat back.
  const seatKey = 'gurdo-seat ' + joinAddress;
  gurdo.provideText('seat', function () { return sessionStorage.getItem(seatKey); });
  gurdo.handle('storeSeat', function (token) {
    if (token) sessionStorage.setItem(seatKey, token); else sessionStorage.removeItem(seatKey);
  });
  gurdo.handle('startAgain', function () { window.location.reload(); });

  // The form's "Show own keys at once" switch, kept in localStorage beside
  // the settings; the program reads it as it joins, so a change counts from
  // the next join (the form's Join, which loads the page again).
  const kOwnKeysKey = 'gurdo.own-keys-at-once';
  const ownKeys = document.getElementById('own-keys-at-once');
  function storedOwnKeys() {
    try {
      return window.localStorage.getItem(kOwnKeysKey) !== 'off';
    } catch (error) {
      return true;  // storage switched off: the switch's default
    }
  }
  ownKeys.checked = storedOwnKeys();
  ownKeys.addEventListener('change', function () {
    try {
      window.localStorage.setItem(kOwnKeysKey, ownKeys.checked ? 'on' : 'off');
    } catch (error) {
      // Full or switched off: the switch holds for this page only.
    }
  });
  gurdo.provideText('own-keys-at-once', function () { return ownKeys.checked ? 'on' : 'off'; });

  function showForm(shown) {
    form.classList.toggle('shown', shown);
    document.body.classList.toggle('dimmed', shown);
    if (shown) {
      address.value = joinAddress || '';
      address.focus();
    } else {
      document.getElementById('screen').focus();
    }
  }
  document.getElementById('join-open').addEventListener('click', function () { showForm(true); });
  document.getElementById('join-cancel').addEventListener('click', function () { showForm(false); });
  // What is typed into the address is the form's, not the program's.
  form.addEventListener('keydown', function (event) {
    event.stopPropagation();
    if (event.key === 'Escape') showForm(false);
  });
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    const url = address.value.trim();
    if (url === '') return;
    const search = new URLSearchParams(window.location.search);
    search.set('join', url);
    window.location.search = search.toString();
  });

  gurdo.room = function () { return status.textContent; };
})();
