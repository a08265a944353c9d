// The page around the calculator: draws the console screen the program
// hands over (platform/web/web.cpp), keeps the rows that scroll off its top,
// puts the program's answers as text into a live region for screen readers,
// turns keys, and the text of a touch screen's keyboard, into the codes the
// Windows run-time's _getch gives, and starts the program with the switches
// of the checkboxes as its arguments.  The arguments live in the address's
// fragment (#1R+,E12), so that reloading starts a new run with the same
// switches.  Beside the console, the design panel shows the design check of
// the last report, which the program works out (web_design in web.cpp) for
// the panel's inputs; they follow the switches in the fragment as
// name=value (#E12,regulator=LM338,tolerance=5,vin=12,vload=6.4).
"use strict";

// The console's sixteen colours (the Windows console's current default
// palette), by attribute: foreground in bits 0-3, background in bits 4-7.
// Outside the page's own scope, where the browser test reads them too.
const PALETTE = ["#0c0c0c", "#0037da", "#13a10e", "#3a96dd", "#c50f1f", "#881798", "#c19c00", "#cccccc",
                 "#767676", "#3b78ff", "#16c60c", "#61d6d6", "#e74856", "#b4009e", "#f9f1a5", "#f2f2f2"];

(function () {
  // What a console window's buffer keeps by default: 9001 rows, the
  // screen's among them.
  const HISTORY_ROWS = 9001 - 25;
  // Answers kept in the live region; older ones go.
  const ANSWERS_KEPT = 20;

  // Keys _getch reports as a prefix and a second code, by modifier: alone
  // (Shift leaves the cursor block as it is), Shift, Ctrl, Alt.  The
  // run-time looks at Alt first, then Ctrl, then Shift.
  const cursorKey = (plain, ctrl, alt) => [[224, plain], [224, plain], [224, ctrl], [0, alt]];
  const highFKey = (plain, shift) => [[224, plain], [224, shift], [224, shift + 2], [224, shift + 4]];
  const CURSOR_BLOCK = {
    Home: cursorKey(71, 119, 151), ArrowUp: cursorKey(72, 141, 152), PageUp: cursorKey(73, 132, 153),
    ArrowLeft: cursorKey(75, 115, 155), ArrowRight: cursorKey(77, 116, 157), End: cursorKey(79, 117, 159),
    ArrowDown: cursorKey(80, 145, 160), PageDown: cursorKey(81, 118, 161), Insert: cursorKey(82, 146, 162),
    Delete: cursorKey(83, 147, 163), F11: highFKey(133, 135), F12: highFKey(134, 136),
  };
  // F1 to F10: a run of ten codes for each modifier.
  const F_KEYS = [59, 84, 94, 104];
  const PLAIN = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };
  // Alt with a character key: 0, then the key's scan code (the digit row's
  // Alt codes are its own); each row of keys has consecutive codes.
  const ALT_CODES = {};
  [[16, "KeyQ KeyW KeyE KeyR KeyT KeyY KeyU KeyI KeyO KeyP BracketLeft BracketRight"],
   [30, "KeyA KeyS KeyD KeyF KeyG KeyH KeyJ KeyK KeyL Semicolon Quote Backquote"],
   [43, "Backslash KeyZ KeyX KeyC KeyV KeyB KeyN KeyM Comma Period Slash"],
   [120, "Digit1 Digit2 Digit3 Digit4 Digit5 Digit6 Digit7 Digit8 Digit9 Digit0 Minus Equal"],
  ].forEach(([first, keys]) => keys.split(" ").forEach((key, i) => { ALT_CODES[key] = first + i; }));

  const consoleBox = document.getElementById("console");
  const historyBox = document.getElementById("history");
  const screen = document.getElementById("screen");
  const ended = document.getElementById("ended");
  const keysBox = document.getElementById("keys");
  const answers = document.getElementById("answers");
  let run = null; // the program now running: its keys and its rows
  let address = ""; // the address it was started for, or the panel wrote

  // The design panel's inputs by their names in the address; `picked`: the
  // regulator is the user's choice, not the one the current makes.
  const inputs = { regulator: null, tolerance: null, vin: null, vload: null };
  for (const name in inputs) inputs[name] = document.getElementById(name);
  let picked = false;
  const figures = document.getElementById("figures");
  const designBox = document.getElementById("design");

  function itemsOfAddress() {
    let text = location.hash.slice(1);
    try {
      text = decodeURIComponent(text);
    } catch (e) {
      // a % that escapes nothing is taken as typed
    }
    return text.split(/[,\s]+/).filter(Boolean);
  }

  // An item of the address that is an input of the panel: [name, value].
  function inputOf(item) {
    const [name, value] = item.split("=");
    return name in inputs && value !== undefined ? [name, value] : null;
  }

  // The program's arguments: the items that are not the panel's.
  function argumentsOfAddress() {
    return itemsOfAddress().filter(item => !inputOf(item));
  }

  // The panel's inputs as the address gives them; what it leaves out, or
  // gives as no option of a select, is the default.
  function inputsFromAddress() {
    const given = Object.fromEntries(itemsOfAddress().map(inputOf).filter(Boolean));
    const option = (select, value) => Array.from(select.options).find(o => o.value.toLowerCase() === String(value).toLowerCase());
    const regulator = option(inputs.regulator, given.regulator);
    picked = Boolean(regulator);
    inputs.regulator.value = regulator ? regulator.value : "LM317";
    inputs.tolerance.value = (option(inputs.tolerance, given.tolerance) || inputs.tolerance.options[0]).value;
    inputs.vin.value = given.vin || "";
    inputs.vload.value = given.vload || "";
  }

  // The address of the switches ticked and the panel's inputs given.
  function fragment() {
    const items = Array.from(document.querySelectorAll("#switches input:checked"), box => box.value);
    if (picked) items.push("regulator=" + inputs.regulator.value);
    if (inputs.tolerance.selectedIndex > 0) items.push("tolerance=" + inputs.tolerance.value);
    for (const name of ["vin", "vload"])
      if (inputs[name].value) items.push(name + "=" + inputs[name].value);
    return items.join(",");
  }

  function fillRow(row, cells, start, cols, cursor) {
    row.textContent = "";
    for (let x = 0; x < cols;) {
      const attr = cells[start + x] >>> 16;
      let end = x + 1;
      if (x !== cursor)
        while (end < cols && end !== cursor && cells[start + end] >>> 16 === attr) end++;
      const span = document.createElement("span");
      span.textContent = String.fromCharCode(...Array.from(cells.subarray(start + x, start + end), c => c & 0xffff));
      span.style.color = PALETTE[attr & 15];
      span.style.backgroundColor = PALETTE[(attr >> 4) & 15];
      if (x === cursor) span.className = "cursor";
      row.append(span);
      x = end;
    }
  }

  // Text as the screen lays it out from the start of a row, `cols` wide:
  // the rows, blanks at their ends left out.  A report lines its remarks up
  // with a tab and backspaces, and the explanation fills whole rows.
  function laidOut(text, cols) {
    const rows = [[]];
    let x = 0;
    const lineFeed = () => { rows.push([]); x = 0; };
    for (const ch of text) {
      if (ch === "\n") lineFeed();
      else if (ch === "\r") x = 0;
      else if (ch === "\b") x = Math.max(x - 1, 0);
      else if (ch === "\t") { x = (x + 8) & ~7; if (x >= cols) lineFeed(); }
      else { rows[rows.length - 1][x] = ch; if (++x >= cols) lineFeed(); }
    }
    return rows.map(row => Array.from(row, ch => ch || " ").join("").trimEnd());
  }

  // What the program wrote since it last waited for a key, into the live
  // region as one answer.  Its answers start on a new row; what stands
  // before the first line feed is the entry just made, echoed (or, at the
  // start, the console check's X, rubbed out at once).
  function announce(written, cols) {
    const start = written.indexOf("\n");
    if (start < 0) return;
    const rows = laidOut(written.slice(start + 1), cols);
    while (rows.length && !rows[0]) rows.shift();
    while (rows.length && !rows[rows.length - 1]) rows.pop();
    if (!rows.length) return;
    // Without the indentation all its rows share, for a narrow screen.
    const indent = Math.min(...rows.filter(Boolean).map(row => row.search(/\S/)));
    const answer = document.createElement("p");
    answer.textContent = rows.map(row => row.slice(indent)).join("\n");
    answers.append(answer);
    if (answers.children.length > ANSWERS_KEPT) answers.firstChild.remove();
  }

  // The box that takes the keys follows the cursor.  Its place is written
  // with the rows, before the layout that they need, from a cell's size as
  // the last layout had it: a place written after that layout would need a
  // layout of its own, made again for the key's release (the box's keyup).
  // The layout shows whether the size still holds (the window's width and
  // the fonts change it); where it does not, the box moves at once.
  let cellWidth = 0, cellHeight = 0;

  // The cursor's cell as that size places it: [left, top] in px.
  function cellAt(cursorX, cursorY) {
    return [cursorX * cellWidth, (historyBox.children.length + cursorY) * cellHeight];
  }

  function placeKeys(cursorX, cursorY) {
    const [left, top] = cellAt(cursorX, cursorY);
    keysBox.style.left = left + "px";
    keysBox.style.top = top + "px";
  }

  // Then, the layout made, the view of a console too narrow for its
  // columns follows the cursor too.  Everything is read before anything is
  // written; a scroll leaves the layout as it is.
  function followCursor(cursorX, cursorY) {
    const cursor = screen.querySelector(".cursor");
    if (!cursor) return;
    const left = cursor.offsetLeft, width = cursor.offsetWidth, top = cursor.parentElement.offsetTop;
    const view = consoleBox.clientWidth, scrolled = consoleBox.scrollLeft;
    const [placedLeft, placedTop] = cellAt(cursorX, cursorY);
    if (Math.abs(left - placedLeft) >= 1 || Math.abs(top - placedTop) >= 1) {
      const cell = cursor.getBoundingClientRect();
      cellWidth = cell.width;
      cellHeight = cursor.parentElement.getBoundingClientRect().height;
      keysBox.style.left = left + "px";
      keysBox.style.top = top + "px";
    }
    if (left < scrolled || left + width > scrolled + view)
      consoleBox.scrollLeft = left - view * 3 / 4;
  }

  // A voltage of the panel, or null when it is not given (or not one).
  function voltage(input) {
    return input.value !== "" && input.validity.valid ? Number(input.value) : null;
  }

  function setFigure(name, text) {
    figures.querySelector(`[data-figure="${name}"]`).textContent = text;
  }

  // The design check of the last report for the panel's inputs, from the
  // program, into the panel; with `say`, into the live region too.  It is
  // asked for while the program waits for a key, never while it runs (the
  // page's events and the microtasks of its hooks come between its steps),
  // and not of a program that has ended.
  function showDesign(self, say) {
    if (run !== self || !self.reported || screen.dataset.state === "ended") return;
    const vin = voltage(inputs.vin), vload = voltage(inputs.vload);
    const both = vin !== null && vload !== null;
    const module = self.module;
    const answer = JSON.parse(module.UTF8ToString(module._web_design(
      picked ? inputs.regulator.selectedIndex + 1 : 0, Number(inputs.tolerance.value), both ? 1 : 0,
      both ? vin : 0, both ? vload : 0)));
    if (!answer.report) return;
    const d = answer.design;
    if (!picked) inputs.regulator.value = answer.regulator;
    const joined = d.network === "array" ? d.resistors.join(" ") : d.resistors.join(" and ");
    document.getElementById("design-for").textContent =
      `For the last report, ${Math.abs(d.wanted_ma)} mA: ${joined} ohms, ${d.network}; ${answer.regulator}.`;

    const mA = x => x.toFixed(3);
    setFigure("i-min", mA(d.i_min_ma));
    setFigure("i-typ", mA(d.i_typ_ma));
    setFigure("i-max", mA(d.i_max_ma));
    // A pair's two resistors; of an array, the smallest value, the hottest.
    const shown = d.network === "array" ? [d.p_max_w.indexOf(Math.max(...d.p_max_w))] : [0, 1];
    shown.forEach((k, n) => {
      document.getElementById(`resistor-${n + 1}`).textContent =
        `${d.resistors[k]} ohms` + (d.network === "array" ? ", the hottest of the ten" : "");
      setFigure(`p-max-${n + 1}`, d.p_max_w[k].toFixed(3));
      setFigure(`rating-${n + 1}`, d.rating_w[k] === null ? "above 10" : String(d.rating_w[k]));
    });
    document.getElementById("second").hidden = shown.length < 2;
    setFigure("p-total", d.p_total_w.toFixed(3));
    for (const row of figures.querySelectorAll(".voltages")) row.hidden = !both;
    document.getElementById("no-voltages").hidden = both;
    if (both) {
      setFigure("headroom", d.headroom_v.toFixed(2));
      setFigure("reg-power", d.regulator_w.toFixed(3));
    }
    const safe = d.safe.i_max_ma !== null;
    setFigure("safe-values", safe ? d.safe.resistors.join(" ") : "none");
    document.getElementById("safe-found").hidden = !safe;
    if (safe) setFigure("safe-i-max", mA(d.safe.i_max_ma));
    figures.hidden = false;

    const warnings = document.getElementById("warnings");
    warnings.textContent = "";
    d.warnings.forEach((name, n) => {
      const item = document.createElement("li");
      item.dataset.warning = name;
      const label = document.createElement("strong");
      label.textContent = name;
      item.append(label, ": " + answer.advice[n]);
      warnings.append(item);
    });
    if (say) sayDesign();
  }

  // The panel, as the live region says it: what it is for, each figure
  // shown with its label, each warning.
  function sayDesign() {
    const rows = Array.from(figures.children).filter(row => !row.hidden)
      .map(row => `${row.firstElementChild.textContent}: ${row.lastElementChild.textContent.replace(/\s+/g, " ")}.`);
    const warnings = Array.from(document.querySelectorAll("[data-warning]"), item => `Warning ${item.textContent}`);
    const said = document.createElement("div");
    said.textContent = ["Design check. " + document.getElementById("design-for").textContent, ...rows, ...warnings]
      .join(" ");
    answers.append(said);
    if (answers.children.length > ANSWERS_KEPT) answers.firstChild.remove();
  }

  // A new run has no report yet.
  function clearDesign() {
    figures.hidden = true;
    document.getElementById("warnings").textContent = "";
    document.getElementById("design-for").textContent = "For the last report: enter a current first.";
    document.getElementById("no-voltages").hidden = voltage(inputs.vin) !== null && voltage(inputs.vload) !== null;
  }

  // What follows the frame that shows the program's screen: the live
  // region's answers and the design panel of the last report, and the
  // panel itself after the first prompt (the page comes with it hidden).
  // Their layout, and the design's searches, would otherwise hold that
  // frame up.
  // Reports that come faster than frames (a paste) get the design of the
  // last one, once, after their answers.  A page out of sight draws no
  // frames: there it is the next task.  By then the program waits for a
  // key (it runs only within the task of a key, in its microtasks), or it
  // has ended, and then ended() caught up first.
  function afterTheFrame(self) {
    if (self.followingFrame) return;
    self.followingFrame = true;
    const next = () => setTimeout(() => catchUp(self));
    if (document.hidden) next();
    else requestAnimationFrame(next);
  }

  function catchUp(self) {
    self.followingFrame = false;
    if (run !== self) return;
    designBox.hidden = false;
    for (const [written, cols] of self.unsaid.splice(0)) announce(written, cols);
    if (self.designPending) {
      self.designPending = false;
      showDesign(self, true);
    }
  }

  // The program's hooks, bound to one run: a run that was replaced by a
  // new one draws nothing and gets no more keys.
  function hooks(self) {
    return {
      draw(cells, cols, rows, cursorX, cursorY) {
        if (run !== self) return;
        if (self.written) {
          self.unsaid.push([self.written, cols]);
          self.written = "";
          afterTheFrame(self);
        }
        while (screen.children.length < rows) screen.append(document.createElement("div"));
        // Only the rows whose cells or cursor changed since the last drawing.
        if (self.drawn.length !== cells.length) self.drawn = new Uint32Array(cells.length).fill(-1);
        for (let y = 0; y < rows; y++) {
          const cursor = y === cursorY ? cursorX : -1;
          const start = y * cols;
          let same = self.cursorRow === y ? self.cursorX === cursor : cursor < 0;
          for (let x = start; same && x < start + cols; x++) same = self.drawn[x] === cells[x];
          if (same) continue;
          self.drawn.set(cells.subarray(start, start + cols), start);
          fillRow(screen.children[y], cells, start, cols, cursor);
        }
        self.cursorRow = cursorY;
        self.cursorX = cursorX;
        placeKeys(cursorX, cursorY);
        consoleBox.scrollTop = consoleBox.scrollHeight;
        followCursor(cursorX, cursorY);
      },
      // The top row, about to scroll off: into the history.  The blank
      // rows that the start-up clearing scrolls off are nobody's text.
      scrolled(cells, cols) {
        if (run !== self) return;
        if (!historyBox.firstChild && cells.every(c => (c & 0xffff) === 32)) return;
        const row = document.createElement("div");
        fillRow(row, cells, 0, cols, -1);
        historyBox.append(row);
        if (historyBox.children.length > HISTORY_ROWS) historyBox.firstChild.remove();
      },
      wrote(ch) {
        if (run === self) self.written += String.fromCharCode(ch);
      },
      reported() {
        self.reported = true;
        self.designPending = true;
        afterTheFrame(self);
      },
      key() {
        if (self.keys.length) return self.keys.shift();
        screen.dataset.state = "waiting";
        return new Promise(resolve => { self.waiter = resolve; });
      },
      ended(status) {
        if (run !== self) return;
        // The last answers and design now, before their frame: the program
        // answers the panel no more once it has ended.  (It is in its last
        // call, here: the design's frames go below those of that call.)
        catchUp(self);
        screen.dataset.state = "ended";
        screen.dataset.status = status;
        ended.hidden = false;
        if (self.reported)
          document.getElementById("design-for").textContent += " The program has ended: run it again to change it.";
        document.getElementById("restart").focus();
      },
    };
  }

  function type(codes) {
    if (!run || !codes.length || screen.dataset.state === "ended") return;
    run.keys.push(...codes);
    if (run.waiter) {
      const resolve = run.waiter;
      run.waiter = null;
      screen.dataset.state = "running";
      resolve(run.keys.shift());
    }
  }

  function start() {
    address = location.href;
    const args = argumentsOfAddress();
    inputsFromAddress();
    clearDesign();
    for (const box of document.querySelectorAll("#switches input"))
      box.checked = args.some(a => a === box.value || a === box.value.toLowerCase());
    document.getElementById("command").textContent = ["vantreel", ...args].join(" ");
    historyBox.textContent = "";
    screen.textContent = "";
    screen.dataset.state = "running";
    delete screen.dataset.status;
    answers.textContent = "";
    ended.hidden = true;
    // drawn, cursorRow, cursorX: the cells and the cursor as last drawn;
    // unsaid: the texts written that the live region has yet to say.
    const self = { keys: [], waiter: null, drawn: [], cursorRow: -1, cursorX: -1, written: "", args: args.join(" "),
                   reported: false, unsaid: [], designPending: false, followingFrame: false };
    run = self;
    // The object is the program's Module: web_design is called on it.
    self.module = { arguments: args, thisProgram: "vantreel", page: hooks(self) };
    createVantreel(self.module);
    keysBox.focus({ preventScroll: true });
  }

  // A new run with the switches the checkboxes show, at once, and in the
  // address.
  function startWithTheCheckboxes() {
    location.hash = fragment();
    start();
  }

  // An input of the panel changed: the design anew, and the address
  // (in place of the history's entry, not a new one).  The live region says it once
  // the change is made (a select chosen, a number entered), not at every
  // digit.
  function inputChanged(e) {
    if (e.target === inputs.regulator) picked = true;
    location.replace("#" + fragment());
    address = location.href;
    if (run) showDesign(run, e.type === "change");
  }

  // A key for the program: the codes _getch would give for it, or null.
  function codesOf(e) {
    const modifier = e.altKey ? 3 : e.ctrlKey ? 2 : e.shiftKey ? 1 : 0;
    if (e.key in PLAIN && !e.altKey) return e.key === "Tab" && e.shiftKey ? [0, 15] : [PLAIN[e.key]];
    if (e.key in CURSOR_BLOCK) return CURSOR_BLOCK[e.key][modifier];
    const f = /^F(\d+)$/.exec(e.key);
    if (f && f[1] >= 1 && f[1] <= 10) return [0, F_KEYS[modifier] + Number(f[1]) - 1];
    if (e.altKey) return e.code in ALT_CODES ? [0, ALT_CODES[e.code]] : null;
    if (e.ctrlKey && /^[a-z]$/i.test(e.key)) {
      const letter = e.key.toUpperCase();
      // Ctrl-V pastes; Ctrl-C copies what is selected, and is the key
      // otherwise.
      if (letter === "V" || (letter === "C" && String(getSelection()))) return null;
      return [letter.charCodeAt(0) - 64];
    }
    // Characters outside ASCII are left out: the entry takes none of them,
    // and code page 437's 224 would pose as the prefix of a key.
    if (!e.ctrlKey && e.key.length === 1 && e.key >= " " && e.key <= "~") return [e.key.charCodeAt(0)];
    return null;
  }

  function forTheProgram(e) {
    return e.target === keysBox || e.target === document.body;
  }

  // Text typed as keys: a line break is Enter, a tab Tab, and what the
  // entry cannot take is left out, as for keys.
  function codesOfText(text) {
    const codes = [];
    for (const ch of text.replace(/\r\n?/g, "\n"))
      if (ch === "\n") codes.push(13);
      else if (ch === "\t") codes.push(9);
      else if (ch >= " " && ch <= "~") codes.push(ch.charCodeAt(0));
    return codes;
  }

  // A key pressed while the program has the keys.  Keys a touch screen's
  // keyboard does not name ("Unidentified", while it composes) come as
  // text into the box instead.
  document.addEventListener("keydown", e => {
    if (!forTheProgram(e) || e.metaKey || e.isComposing || e.getModifierState("AltGraph")) return;
    const codes = codesOf(e);
    if (!codes) return;
    e.preventDefault();
    type(codes);
  });

  // Pasted text is typed.
  document.addEventListener("paste", e => {
    if (!forTheProgram(e)) return;
    e.preventDefault();
    type(codesOfText(e.clipboardData.getData("text")));
  });

  // Text a touch screen's keyboard puts into the box is typed: what it
  // adds as the characters' codes, what it takes back as Backspaces.
  // While it composes a word the text stays in the box, to be taken back
  // or added to; then the box is emptied.  On an empty box the keyboard's
  // deletion and Enter come as keys.
  let sent = "";
  keysBox.addEventListener("input", e => {
    const now = String.fromCharCode(...codesOfText(keysBox.value));
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) same++;
    type([...Array(sent.length - same).fill(8), ...codesOfText(now.slice(same))]);
    sent = now;
    if (!e.isComposing) keysBox.value = sent = "";
  });
  keysBox.addEventListener("compositionend", () => { keysBox.value = sent = ""; });

  // A click or a tap on the console gives the box the keys (the press
  // took them away: the console itself takes no focus), and a touch
  // screen's keyboard opens.  A click that ends selecting text leaves the
  // selection, for copying.
  consoleBox.addEventListener("click", () => {
    if (!String(getSelection())) keysBox.focus({ preventScroll: true });
  });

  document.getElementById("switches").addEventListener("change", startWithTheCheckboxes);
  document.getElementById("restart").addEventListener("click", startWithTheCheckboxes);
  const panelInputs = document.getElementById("design-inputs");
  panelInputs.addEventListener("input", inputChanged);
  panelInputs.addEventListener("change", inputChanged);
  // An address typed, or Back: a new run, unless this page changed it or
  // only the panel's inputs differ.
  window.addEventListener("hashchange", () => {
    if (location.href === address) return;
    if (!run || argumentsOfAddress().join(" ") !== run.args) return start();
    address = location.href;
    inputsFromAddress();
    showDesign(run, true);
  });
  start();
})();
