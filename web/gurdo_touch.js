// The touch controls: on-screen buttons round the picture for what is on
// screen (the menu's arrows and keys, the calculator's keypad, each seat's
// AIM and FIRE pads and its answers to the game's questions on its own
// edge, Esc), shown once the page is used by touch. Every button stands for
// one of the scene's controls by name and sends the keys the scene gives it
// (its data-keys) through the program's held keys, one pointer each, so a
// tap is a keyboard's keys; a finger that slides onto another pad presses
// it; a tap on one of the menu's choices in the picture sends the keys to it.
'use strict';

(function () {
  const gurdo = window.gurdo;
  const areaIds = ['tl', 'top', 'tr', 'wide-top', 'left', 'right', 'bl', 'bottom', 'br', 'wide-bottom'];
  const areas = {};
  for (const id of areaIds) areas[id] = document.getElementById('touch-' + id);
  const help = document.getElementById('help');
  const touchHelp = document.getElementById('help-touch');
  // The holder of keys typed by a click with no pointer (a screen reader's,
  // a script's): taken and let go at once.
  const kClickHolder = -2;

  // --- the buttons ---

  // The keys of each control of the scene on screen, by name.
  let controls = {};

  // Every button's data-keys as the scene gives them to its control (none
  // for one the scene does not offer now, as Y and N without a question).
  function takeControlKeys() {
    for (const button of document.querySelectorAll('.touch-key[data-control]')) {
      button.dataset.keys = controls[button.dataset.control] || '';
    }
  }

  // label: what the button shows; control: the scene's control it stands
  // for; name: its accessible name. `tap` buttons act when let go over
  // them, so that a swipe that starts on them does nothing; `confirm` ones
  // (the menu's Esc, which ends the program) ask first and act on a second
  // tap.
  function key(label, control, name, options = {}) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'touch-key' + (options.className ? ' ' + options.className : '');
    button.tabIndex = -1;  // the keyboard's keys stay the program's
    button.dataset.control = control;
    button.dataset.keys = controls[control] || '';
    if (options.tap) button.dataset.tap = '1';
    if (options.confirm) button.dataset.confirm = options.confirm;
    button.setAttribute('aria-label', name);
    if (typeof label === 'string') button.textContent = label; else button.appendChild(label);
    return button;
  }

  function group(className, name, children) {
    const element = document.createElement('div');
    element.className = 'touch-group ' + className;
    element.setAttribute('role', 'group');
    element.setAttribute('aria-label', name);
    for (const child of children) element.appendChild(child);
    return element;
  }

  const escKey = function (name, confirm) { return key('Esc', 'esc', name, { tap: true, confirm: confirm }); };

  // A button of the page's own (no keys of the program's).
  function pageKey(label, name, act) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'touch-key';
    button.tabIndex = -1;
    button.textContent = label;
    button.setAttribute('aria-label', name);
    button.addEventListener('pointerdown', function (event) { event.preventDefault(); });
    button.addEventListener('click', act);
    return button;
  }

  function fullScreenKey() {
    const doc = document.documentElement;
    if (!(document.fullscreenEnabled && doc.requestFullscreen)) return null;
    return pageKey('Full', 'Full screen', function () {
      if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
      else doc.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
    });
  }

  // The form for a room's address, which under touch has no place in the
  // help line.
  function joinKey() {
    return pageKey('Join', 'Join a room', function () { document.getElementById('join-open').click(); });
  }

  function withFullScreen(children) {
    const button = fullScreenKey();
    return button ? children.concat([button]) : children;
  }

  // --- a short buzz on a press, where the device can vibrate: the
  // player's choice, off until asked for, kept in localStorage ---

  const kVibrateKey = 'gurdo.vibrate';
  const kBuzzMs = 12;
  const canVibrate = typeof navigator.vibrate === 'function';
  let vibrateOn = (function () {
    try {
      return window.localStorage.getItem(kVibrateKey) === 'on';
    } catch (error) {
      return false;  // storage switched off: the default
    }
  })();

  function buzz() {
    if (vibrateOn) navigator.vibrate(kBuzzMs);
  }

  // Every shown switch says whether it is on.
  function showVibrate() {
    for (const button of document.querySelectorAll('.touch-key.vibrate')) {
      button.setAttribute('aria-pressed', vibrateOn ? 'true' : 'false');
      button.classList.toggle('on', vibrateOn);
      button.querySelector('.state').textContent = vibrateOn ? 'on' : 'off';
    }
  }

  // The switch, or none where the device cannot vibrate.
  function vibrateKey() {
    if (!canVibrate) return null;
    const label = document.createElement('span');
    label.className = 'pad-label';
    const word = document.createElement('span');
    word.textContent = 'Buzz';
    const state = document.createElement('span');
    state.className = 'state';
    label.append(word, state);
    const button = pageKey('', 'Vibrate on press', function () {
      vibrateOn = !vibrateOn;
      try {
        window.localStorage.setItem(kVibrateKey, vibrateOn ? 'on' : 'off');
      } catch (error) {
        // Full or switched off: the choice holds for this page only.
      }
      showVibrate();
      buzz();  // turned on, it shows what it does
    });
    button.classList.add('vibrate');
    button.appendChild(label);
    return button;
  }

  // The elements given, and the switch after them where there is one.
  function withVibrate(children) {
    const button = vibrateKey();
    return button ? children.concat([button]) : children;
  }

  function menuArrows() {
    return group('cross', 'Menu arrows', [
      key('\u25B2', 'up', 'Up'), key('\u25C0', 'left', 'Left'),
      key('\u25B6', 'right', 'Right'), key('\u25BC', 'down', 'Down')]);
  }

  function menuKeys(columns) {
    const keys = withFullScreen([
      key('Mark', 'space', 'Space, handicap mark'), key('Enter', 'enter', 'Enter, start'),
      escKey('Esc, leave', 'Leave?')]).concat([joinKey()]);
    return columns ? grid(columns, 'Menu keys', withVibrate(keys)) : group('column', 'Menu keys', keys);
  }

  // The calculator's keys: [label, control, accessible name].
  const kDigitKeys = [
    ['7', '7'], ['8', '8'], ['9', '9'], ['4', '4'], ['5', '5'], ['6', '6'],
    ['1', '1'], ['2', '2'], ['3', '3'], ['0', '0'], ['.', 'point', 'Point'], ['Enter', 'enter', 'Enter'],
  ];
  const kOperatorKeys = [
    ['\u00F7', 'divide', 'Divide'], ['\u00D7', 'multiply', 'Multiply'], ['\u2212', 'subtract', 'Subtract'],
    ['+', 'add', 'Add'], ['C', 'clear', 'C, clear'], ['BS', 'rubout', 'BS, rub out'], ['S', 'sign', 'S, change sign'],
    ['I', 'inverse', 'I, one over X'], ['R', 'root', 'R, square root'],
  ];
  // The keypad in one grid of five: the letters, then digits beside the
  // operators.
  const kKeypadOrder = ['C', 'BS', 'S', 'I', 'R', '7', '8', '9', '\u00F7', 'Esc', '4', '5', '6', '\u00D7',
    'FULL', '1', '2', '3', '\u2212', '+', '0', '.', 'Enter'];

  function calculatorKey(entry) {
    return key(entry[0], entry[1], entry[2] || entry[0], entry[0] === 'Enter' ? { className: 'wide' } : {});
  }

  function grid(columns, name, children) {
    const element = group('grid', name, children);
    element.style.setProperty('--columns', columns);
    return element;
  }

  function calculatorSides() {
    const digits = grid(3, 'Digits', kDigitKeys.map(function (entry) {
      return key(entry[0], entry[1], entry[2] || entry[0]);
    }));
    const operators = grid(2, 'Operations', withVibrate(withFullScreen(kOperatorKeys.map(calculatorKey)
      .concat([escKey('Esc, back to the menu')]))));
    return { digits: digits, operators: operators };
  }

  function calculatorKeypad() {
    const byLabel = {};
    for (const entry of kDigitKeys.concat(kOperatorKeys)) byLabel[entry[0]] = calculatorKey(entry);
    byLabel.Esc = escKey('Esc, back to the menu');
    byLabel.FULL = fullScreenKey() || document.createElement('span');  // its cell kept
    // The switch in the grid's last cell, which is free.
    return grid(5, 'Calculator keys', withVibrate(kKeypadOrder.map(function (label) { return byLabel[label]; })));
  }

  // A seat's pad: its word and the seat's letters as its legend shows them.
  function pad(seat, which) {
    const letters = which === 'aim' ? seat.aim : seat.fire;
    const label = document.createElement('span');
    label.className = 'pad-label';
    const word = document.createElement('span');
    word.textContent = which === 'aim' ? 'AIM' : 'FIRE';
    const legend = document.createElement('span');
    legend.className = 'legend';
    legend.textContent = letters;
    label.append(word, legend);
    return key(label, 'seat' + seat.seat + '.' + which,
      'Player ' + seat.seat + ' ' + (which === 'aim' ? 'aim' : 'fire') + ', ' + letters.split('').join(' '),
      { className: 'pad ' + which });
  }

  function seatPads(seat, edge, pads) {
    const element = group('seat ' + edge, 'Player ' + seat.seat, pads);
    element.dataset.seat = seat.seat;
    return element;
  }

  // Y or N, labelled with the question they answer (set while it is
  // asked), turned to face the seat it sits by.
  function answerKey(letter) {
    const label = document.createElement('span');
    label.className = 'pad-label';
    const question = document.createElement('span');
    question.className = 'question';
    const word = document.createElement('span');
    word.textContent = letter === 'Y' ? 'Yes' : 'No';
    label.append(question, word);
    return key(label, letter === 'Y' ? 'yes' : 'no', letter === 'Y' ? 'Yes' : 'No', { className: 'answer waiting' });
  }

  // --- the controls of each scene, in each arrangement ---

  // An arrangement: [area, element] pairs. `side` puts the controls beside
  // the picture, `stacked` above and below it; the one that leaves the
  // picture the larger scale is shown.
  function arrangements(scene) {
    if (scene.screen === 'menu') {
      return {
        // The switch under the arrows, whose column is the shorter.
        side: [['left', menuArrows()]].concat(withVibrate([]).map(function (b) { return ['left', b]; }))
          .concat([['right', menuKeys(0)]]),
        stacked: [['wide-bottom', group('row', 'Menu', [menuArrows(), menuKeys(2)])]],
      };
    }
    if (scene.screen === 'calculator') {
      const sides = calculatorSides();
      return {
        side: [['left', sides.digits], ['right', sides.operators]],
        stacked: [['wide-bottom', calculatorKeypad()]],
      };
    }
    if (scene.screen !== 'game') return null;
    const seats = scene.seats;
    if (seats.length >= 3) {
      // Round the table: each seat's pads, and its answers to the game's
      // questions, along its own edge.
      const table = [['tl', escKey('Esc, quit the game')]];
      const full = fullScreenKey();
      if (full) table.push(['tr', full]);
      const vibrate = vibrateKey();
      if (vibrate) table.push(['bl', vibrate]);  // a corner the seats leave free
      const areaOfEdge = { bottom: 'bottom', left: 'left', right: 'right', top: 'top' };
      for (const seat of seats) {
        const answers = group('answers', 'Player ' + seat.seat + ' answers', [answerKey('Y'), answerKey('N')]);
        table.push([areaOfEdge[seat.edge], seatPads(seat, seat.edge, [pad(seat, 'aim'), pad(seat, 'fire'), answers])]);
      }
      return { table: table };
    }
    // Side by side at the near edge: the first seat's pads for the left
    // hand or player, the second's (or the one seat's FIRE) for the right.
    const split = function (edge) {
      if (seats.length === 1) {
        return [seatPads(seats[0], edge, [pad(seats[0], 'aim')]), seatPads(seats[0], edge, [pad(seats[0], 'fire')])];
      }
      return seats.map(function (seat) { return seatPads(seat, edge, [pad(seat, 'aim'), pad(seat, 'fire')]); });
    };
    const game = function (className) {
      return group(className, 'Game keys', [escKey('Esc, quit the game'), answerKey('Y'), answerKey('N')]);
    };
    const sidePads = split('stack');
    const stackedPads = split('bottom');
    // The page's own keys: on the right above its pads (shorter than the
    // left's three game keys), and in a row at the top's right end.
    const pageKeys = function () { return withVibrate(withFullScreen([])); };
    const topRight = pageKeys();
    return {
      side: [['left', group('column', 'Left', [game('column'), sidePads[0]])],
        ['right', group('column', 'Right', pageKeys().concat([sidePads[1]]))]],
      stacked: [['wide-top', game('row')]].concat(topRight.length ? [['wide-top', group('row', 'Page', topRight)]] : [])
        .concat([['wide-bottom', stackedPads[0]], ['wide-bottom', stackedPads[1]]]),
    };
  }

  // --- laying them out: the picture keeps the largest scale they leave ---

  function boxOf(element) {
    if (!element.firstChild) return { width: 0, height: 0 };
    const rect = element.getBoundingClientRect();
    return { width: rect.width, height: rect.height };
  }

  // The room left to the picture by the areas as they are now filled.
  function roomLeft() {
    const body = document.body;
    const style = getComputedStyle(body);
    const width = body.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = body.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const box = {};
    for (const id of areaIds) box[id] = boxOf(areas[id]);
    const side = Math.max(box.left.width, box.right.width, box.tl.width, box.tr.width,
      box.bl.width, box.br.width);
    const top = Math.max(box.tl.height, box.top.height, box.tr.height, box['wide-top'].height);
    const bottom = Math.max(box.bl.height, box.bottom.height, box.br.height, box['wide-bottom'].height);
    const helpStyle = getComputedStyle(help);
    const helpHeight = help.getBoundingClientRect().height + parseFloat(helpStyle.marginTop) +
      parseFloat(helpStyle.marginBottom);
    const middle = height - top - bottom - helpHeight;
    // Controls that do not fit beside or above the picture leave it none.
    const fits = Math.max(box.left.height, box.right.height) <= middle &&
      Math.max(box.top.width, box.bottom.width) <= width - 2 * side;
    return { width: fits ? Math.max(0, width - 2 * side) : 0, height: fits ? Math.max(0, middle) : 0 };
  }

  function place(arrangement) {
    for (const id of areaIds) areas[id].replaceChildren();
    for (const [area, element] of arrangement) areas[area].appendChild(element);
    // Two groups in a whole row go to its two ends, one for each hand.
    for (const id of ['wide-top', 'wide-bottom']) {
      areas[id].classList.toggle('apart', areas[id].childElementCount > 1);
    }
  }

  let shownKey = null;    // what the controls were made for
  let shownSet = null;    // the arrangements made for it

  // The controls' sizes, largest first (gurdo_touch.css gives each).
  const kSizes = ['0', '1', '2'];

  // Every held key is let go first: the buttons under the fingers move.
  function layOut() {
    letGoAll();
    showHelp();
    if (shownSet === null) {
      place([]);
      gurdo.fitPicture(roomLeft);
      return;
    }
    const names = Object.keys(shownSet);
    let best = null;
    let bestScale = -1;
    // Where both leave the same scale: beside the picture in a wide
    // window, above and below it in a tall one; and larger controls.
    const wide = window.innerWidth > window.innerHeight;
    names.sort(function (a, b) { return (a === 'side') === wide ? -1 : (b === 'side') === wide ? 1 : 0; });
    for (const size of kSizes) {
      document.body.dataset.size = size;
      for (const name of names) {
        place(shownSet[name]);
        const scale = gurdo.scaleFor(roomLeft());
        if (scale > bestScale) {
          best = { name: name, size: size };
          bestScale = scale;
        }
      }
    }
    document.body.dataset.size = best.size;
    place(shownSet[best.name]);
    takeControlKeys();
    showVibrate();
    showAnswers();
    document.body.dataset.arrangement = best.name;
    gurdo.fitPicture(roomLeft);
    showHelp();
  }

  // --- what is on screen ---

  let lastSceneVersion = null;  // the program's count for the scene last read
  let framePending = false;
  let shownScene = null;
  const kQuestions = { quit: 'Quit?', again: 'Again?' };

  // Y and N keep their places, shown only while a question is asked, and
  // named by it.
  function showAnswers() {
    const question = shownScene && shownScene.screen === 'game' ? kQuestions[shownScene.question] : undefined;
    for (const seat of document.querySelectorAll('.seat')) {
      seat.classList.toggle('asking', question !== undefined && seat.querySelector('.answer') !== null);
    }
    for (const answer of document.querySelectorAll('.touch-key.answer')) {
      answer.classList.toggle('waiting', question === undefined);
      answer.querySelector('.question').textContent = question || '';
      const word = answer.dataset.control === 'yes' ? 'Yes' : 'No';
      answer.setAttribute('aria-label', question ? question + ' ' + word : word);
    }
  }

  // The line of touch help for what is on screen: at the menu, that its
  // choices can be tapped (on an iPhone's browser, how to play full
  // screen); for three or four players on a small screen, that a tablet
  // shows the board larger.
  const kIosBrowser = /iPhone|iPad|iPod/.test(navigator.userAgent) && navigator.standalone === false;
  function touchHelpText() {
    const scene = shownScene;
    if (shownKey === 'ended' || scene === null) return '';
    if (scene.screen === 'menu') {
      return kIosBrowser ? 'Share, then Add to Home Screen: full screen.'
        : 'Tap a choice in the picture, or use the keys.';
    }
    if (scene.screen === 'calculator') return 'The keypad types as the keyboard does.';
    if (scene.screen === 'game' && scene.seats.length >= 3 && picture.getBoundingClientRect().width < 320) {
      return 'Three or four players: a tablet shows the board larger.';
    }
    if (scene.screen === 'game') return 'Hold AIM and FIRE; Esc asks before it quits.';
    return '';
  }

  function showHelp() {
    const text = touchHelpText();
    if (touchHelp.textContent !== text) touchHelp.textContent = text;
  }

  // The controls a scene needs, named so that a scene with the same
  // controls (the menu's cursor moving, the game going on) keeps them.
  function controlsKey(scene) {
    if (scene.screen !== 'game') return scene.screen;
    return 'game ' + scene.seats.map(function (s) { return s.aim + s.fire + s.aimKeys + s.fireKeys; }).join(' ');
  }

  // At the end no control is left on screen: the page offers to start
  // again instead.
  function programEnded() {
    keepAwake(false);
    holdOrientation(false);
    shownKey = 'ended';
    shownSet = null;
    if (active) layOut();
  }
  gurdo.onEnd(programEnded);

  function showScene() {
    framePending = false;
    if (!active || gurdo.exitCode() !== null) return;
    const version = gurdo.sceneVersion();
    if (version === lastSceneVersion) return;
    const text = gurdo.sceneText();
    if (text === null) return;
    lastSceneVersion = version;
    const scene = JSON.parse(text);
    if (scene.screen === 'other') return;  // between screens: the controls stay
    controls = scene.controls;
    shownScene = scene;
    const wanted = controlsKey(scene);
    if (wanted !== shownKey) {
      shownKey = wanted;
      shownSet = arrangements(scene);
      layOut();
    }
    takeControlKeys();
    showAnswers();
    keepAwake(scene.screen === 'game');
    holdOrientation(scene.screen === 'game' && scene.seats.length >= 3);
  }

  // After a picture update, the scene is read at the next frame if the
  // program says it changed.
  function sceneMayHaveChanged() {
    if (framePending || !active || gurdo.sceneVersion() === lastSceneVersion) return;
    framePending = true;
    requestAnimationFrame(showScene);
  }
  gurdo.onPaint(sceneMayHaveChanged);

  // --- pointers: each finger holds its own button's keys ---

  const held = new Map();  // pointerId -> its button
  const fingers = new Set();  // pointers down, on a button or not

  function letGo(pointerId) {
    const button = held.get(pointerId);
    if (button === undefined) return;
    held.delete(pointerId);
    button.classList.remove('down');
    if (!button.dataset.tap) gurdo.releaseKeys(pointerId);
  }

  function letGoAll() {
    for (const pointerId of Array.from(held.keys())) letGo(pointerId);
    gurdo.releaseAllKeys();
  }

  function buttonOf(event) {
    const target = event.target;
    return target instanceof Element ? target.closest('.touch-key[data-keys]') : null;
  }

  function press(pointerId, button) {
    letGo(pointerId);
    if (button.dataset.tap || gurdo.holdKeys(pointerId, button.dataset.keys)) {
      held.set(pointerId, button);
      button.classList.add('down');
      buzz();  // the press only: the program's repeats of a held key do not buzz
    }
  }

  // A tap button's keys, typed once; one that confirms asks first, and
  // types them only when tapped again while it asks.
  let asked = null;  // { button, timer } of the button asking
  function tapped(holder, button) {
    if (button.dataset.confirm && (asked === null || asked.button !== button)) {
      stopAsking();
      const label = button.textContent;
      button.textContent = button.dataset.confirm;
      button.classList.add('asking');
      asked = { button: button, label: label, timer: setTimeout(stopAsking, 3000) };
      return;
    }
    stopAsking();
    gurdo.holdKeys(holder, button.dataset.keys);
    gurdo.releaseKeys(holder);
  }

  function stopAsking() {
    if (asked === null) return;
    clearTimeout(asked.timer);
    asked.button.textContent = asked.label;
    asked.button.classList.remove('asking');
    asked = null;
  }

  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') turnOn();
    fingers.add(event.pointerId);
    const button = buttonOf(event);
    if (button === null) return;
    event.preventDefault();  // no focus, no mouse events after it
    // A touch is held by its first target; let go of that, so that a
    // finger that slides off its button leaves it, and onto another pad
    // presses that.
    if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
    press(event.pointerId, button);
  });

  document.addEventListener('pointerover', function (event) {
    const button = buttonOf(event);
    if (!fingers.has(event.pointerId) || button === null || !button.classList.contains('pad')) return;
    if (held.get(event.pointerId) !== button) press(event.pointerId, button);
  });

  document.addEventListener('pointerup', function (event) {
    fingers.delete(event.pointerId);
    const button = held.get(event.pointerId);
    if (button !== undefined && button.dataset.tap && buttonOf(event) === button) tapped(event.pointerId, button);
    letGo(event.pointerId);
  });
  document.addEventListener('pointercancel', function (event) {
    fingers.delete(event.pointerId);
    letGo(event.pointerId);
  });
  document.addEventListener('pointerout', function (event) {
    if (held.get(event.pointerId) === buttonOf(event)) letGo(event.pointerId);
  });
  document.addEventListener('touchcancel', letGoAll);

  // --- a tap on one of the menu's choices in the picture: the menu keys
  // that reach it (the scene tells each choice's cells and keys) ---

  const picture = document.getElementById('screen');
  const kWindowColumns = 40;
  const kWindowRows = 16;
  const kMenuTapHolder = -3;
  const tapCells = new Map();  // pointerId -> the cell it went down on

  // The window's cell under an event, 1-based as the scene counts them.
  function cellOf(event) {
    const box = picture.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) / box.width * kWindowColumns) + 1;
    const row = Math.floor((event.clientY - box.top) / box.height * kWindowRows) + 1;
    return column >= 1 && column <= kWindowColumns && row >= 1 && row <= kWindowRows ? { column, row } : null;
  }

  function menuChoiceAt(cell) {
    const text = gurdo.sceneText();
    const scene = text === null ? null : JSON.parse(text);
    if (scene === null || scene.screen !== 'menu') return null;
    return scene.menu.choices.find(function (choice) {
      return choice.screenRow === cell.row && cell.column >= choice.column &&
        cell.column < choice.column + choice.width;
    }) || null;
  }

  document.addEventListener('pointerdown', function (event) {
    if (!active || event.target !== picture || shownKey !== 'menu') return;
    const cell = cellOf(event);
    if (cell !== null) tapCells.set(event.pointerId, cell);
  });

  // Acted on when let go over the cell it went down on: a swipe does nothing.
  document.addEventListener('pointerup', function (event) {
    const down = tapCells.get(event.pointerId);
    tapCells.delete(event.pointerId);
    if (down === undefined) return;
    const cell = cellOf(event);
    if (cell === null || cell.column !== down.column || cell.row !== down.row) return;
    const choice = menuChoiceAt(cell);
    if (choice === null || choice.keys === '') return;
    if (gurdo.holdKeys(kMenuTapHolder, choice.keys)) gurdo.releaseKeys(kMenuTapHolder);
  });
  document.addEventListener('pointercancel', function (event) { tapCells.delete(event.pointerId); });
  window.addEventListener('blur', letGoAll);
  window.addEventListener('pagehide', letGoAll);

  // A click with no pointer behind it (a screen reader's, a script's
  // button.click()) types the keys once; pointers' own clicks are done.
  document.addEventListener('click', function (event) {
    const button = buttonOf(event);
    if (button === null || event.detail !== 0 || event.pointerType) return;
    if (button.dataset.tap) tapped(kClickHolder, button);
    else {
      gurdo.holdKeys(kClickHolder, button.dataset.keys);
      gurdo.releaseKeys(kClickHolder);
    }
  });

  // No long-press menu, no text selection.
  document.addEventListener('contextmenu', function (event) {
    if (active) event.preventDefault();
  });

  // --- the screen kept awake during a game ---

  let wakeLock = null;
  let wantAwake = false;

  function keepAwake(wanted) {
    wantAwake = wanted;
    if (wanted && wakeLock === null && !document.hidden && navigator.wakeLock) {
      wakeLock = navigator.wakeLock.request('screen').then(function (lock) {
        lock.addEventListener('release', function () { wakeLock = null; });
        if (!wantAwake) lock.release();
        return lock;
      }).catch(function () { wakeLock = null; return null; });
    } else if (!wanted && wakeLock !== null) {
      wakeLock.then(function (lock) { if (lock) lock.release(); });
      wakeLock = null;
    }
  }

  // --- the orientation held during a game round the table, where the
  // browser allows it (full screen, or installed) ---

  let orientationWanted = false;
  let orientationHeld = false;

  function holdOrientation(wanted) {
    orientationWanted = wanted;
    const orientation = screen.orientation;
    if (!orientation || typeof orientation.lock !== 'function') return;
    if (wanted && !orientationHeld) {
      orientationHeld = true;
      orientation.lock(orientation.type).then(function () {
        if (!orientationWanted) holdOrientation(false);
      }, function () { orientationHeld = false; });  // not allowed here: it turns as before
    } else if (!wanted && orientationHeld) {
      orientationHeld = false;
      orientation.unlock();
    }
  }

  // Full screen lets a lock be asked for; leaving it drops the lock.
  document.addEventListener('fullscreenchange', function () {
    if (!document.fullscreenElement) orientationHeld = false;
    holdOrientation(orientationWanted);
  });

  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      letGoAll();
    } else if (wantAwake) {
      wakeLock = null;  // a hidden page's lock is gone: asked for again
      keepAwake(true);
    }
  });

  // --- on for touch devices: a coarse pointer, or the first touch ---

  let active = false;

  function turnOn() {
    if (active) return;
    active = true;
    document.body.classList.add('touch');
    layOut();
    lastSceneVersion = null;
    sceneMayHaveChanged();
  }

  window.addEventListener('resize', function () { if (active) layOut(); });
  window.addEventListener('orientationchange', letGoAll);
  document.addEventListener('touchstart', turnOn, { passive: true });
  const coarse = window.matchMedia('(pointer: coarse)');
  if (coarse.matches) turnOn();
  coarse.addEventListener('change', function () { if (coarse.matches) turnOn(); });

  gurdo.touch = {
    active: function () { return active; },
    held: function () { return Array.from(held.keys()); },
  };
})();
