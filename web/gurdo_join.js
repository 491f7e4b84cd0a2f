// The page as a device of a game room: the room's address from ?join=...
// or from the Join form, which loads the page again with it; the room's
// words (the seat, who holds each seat, the jitter buffer) beside the
// picture; window.gurdo.room() for tests and tools.
'use strict';

(function () {
  const status = document.getElementById('room-status');
  const form = document.getElementById('join-form');
  const address = document.getElementById('join-address');
  const joinAddress = new URLSearchParams(window.location.search).get('join');

  const gurdo = window.gurdo;
  gurdo.provideText('join', function () { return joinAddress; });
  gurdo.handle('room', function (text) { status.textContent = text; });
  // The seat's token is kept for this tab: the page loaded again takes the seat back.
  const seatKey = 'gurdo-seat ' + joinAddress;
  gurdo.provideText('seat', function () { return sessionStorage.getItem(seatKey); });
  gurdo.handle('storeSeat', function (token) {
    if (token) sessionStorage.setItem(seatKey, token); else sessionStorage.removeItem(seatKey);
  });
  gurdo.handle('startAgain', function () { window.location.reload(); });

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
