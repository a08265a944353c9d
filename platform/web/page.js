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

  // The codes _getch gives for keys (KEY_CODES, which the build writes
  // from the terminal's table ahead of this script): one code by the key's
  // name; a prefix and a code by the key's name, alone, with Shift, Ctrl,
  // Alt (the run-time looks at Alt first, then Ctrl, then Shift); Alt with
  // a character key, by the key's place on the keyboard.
  const { plain: PLAIN, extended: EXTENDED, alt: ALT_CODES } = KEY_CODES;

  const consoleBox = document.getElementById("console");
  const historyBox = document.getElementById("history");
  const screen = document.getElementById("screen");
  const ended = document.getElementById("ended");
  const keysBox = document.getElementById("keys");
  const answers = document.getElementById("answers");
  let run = null; // the program now running: its keys and its rows
  let address = ""; // the address it was started for, or the panel wrote

  // The design panel's inputs by their names in the address: selects, and
  // numbers that are not given while empty.  `picked`: the regulator (or
  // the package) is the user's choice, not the one the current makes.
  const inputs = { regulator: null, package: null, tolerance: null, tcr: null, vin: null, vload: null,
                   ambient: null, heatsink: null };
  for (const name in inputs) inputs[name] = document.getElementById(name);
  const NUMBERS = ["tcr", "vin", "vload", "ambient", "heatsink"];
  const picked = { regulator: false, package: false };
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
    for (const name of ["regulator", "package", "tolerance"]) {
      const chosen = option(inputs[name], given[name]);
      if (name in picked) picked[name] = Boolean(chosen);
      inputs[name].value = (chosen || Array.from(inputs[name].options).find(o => o.defaultSelected)).value;
    }
    for (const name of NUMBERS) inputs[name].value = given[name] || "";
  }

  // The address of the switches ticked and the panel's inputs given.
  function fragment() {
    const items = Array.from(document.querySelectorAll("#switches input:checked"), box => box.value);
    for (const name in picked)
      if (picked[name]) items.push(name + "=" + inputs[name].value);
    if (!inputs.tolerance.selectedOptions[0].defaultSelected) items.push("tolerance=" + inputs.tolerance.value);
    for (const name of NUMBERS)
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
  // region as one answer: its texts without the echo of the entry just
  // made, which the program leaves out (web.cpp).
  function announce(written, cols) {
    const rows = laidOut(written, cols);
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

  // The box that takes the keys stands on the cursor's cell: a screen
  // magnifier follows it there, and on a touch screen the browser keeps it
  // in view above the keyboard and puts the keyboard's suggestions beside
  // it.  On a touch screen it moves with the drawing, at once; elsewhere
  // right after the frame that shows the drawing (afterTheFrame), since a
  // box moved with the rows costs their frame a style and layout of its
  // own.  A touch on the console has it move at once from then on, a
  // mouse's press after the frame again.
  let keysAtOnce = false;

  // The box's place is written with the rows, before the layout that they
  // need, from a cell's size as the last layout had it: a place written
  // after that layout would need a layout of its own, made again for the
  // key's release (the box's keyup).  The layout shows whether the size
  // still holds (the window's width and the fonts change it); where it
  // does not, the box moves at once.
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

  // The box on the cursor's cell as laid out, and the cell's size taken
  // from it.
  function placeKeysOn(cursor) {
    cellWidth = cursor.getBoundingClientRect().width;
    cellHeight = cursor.parentElement.getBoundingClientRect().height;
    keysBox.style.left = cursor.offsetLeft + "px";
    keysBox.style.top = cursor.parentElement.offsetTop + "px";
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
    if (keysAtOnce && (Math.abs(left - placedLeft) >= 1 || Math.abs(top - placedTop) >= 1)) placeKeysOn(cursor);
    if (left < scrolled || left + width > scrolled + view)
      consoleBox.scrollLeft = left - view * 3 / 4;
  }

  // A number of the panel, or null when it is not given (or not one).
  function number(input) {
    return input.value !== "" && input.validity.valid ? Number(input.value) : null;
  }

  // A row of figures: its label, then its pieces, each a text or a figure
  // [name, text] in an element of its own; [name, text, true] for parts
  // ("1 × 3.6 Ω 1 W 1 %, ..."), which wrap between parts only.
  function addRow(label, ...pieces) {
    const row = document.createElement("div");
    const term = document.createElement("dt");
    const value = document.createElement("dd");
    term.textContent = label;
    for (const piece of pieces) {
      if (typeof piece === "string") {
        value.append(piece);
        continue;
      }
      const figure = document.createElement("span");
      figure.dataset.figure = piece[0];
      if (!piece[2]) figure.textContent = piece[1];
      else piece[1].split(", ").forEach((part, n) => {
        const whole = document.createElement("span");
        whole.className = "part";
        whole.textContent = part;
        figure.append(n ? ", " : "", whole);
      });
      value.append(figure);
    }
    row.append(term, value);
    figures.append(row);
  }

  // A rating as it is sold, or that none is enough.
  function rating(watts) {
    return watts === null ? "above 10" : String(watts);
  }

  // The figures of a network's resistors, in rows: a pair's two; of an
  // array, each value once, smallest (hottest) first, as its parts have it.
  function resistorRows(d) {
    const rows = d.network === "array"
      ? d.parts.map(part => [d.resistors.indexOf(part.value), `${part.value} ohms, ${part.count} of the ten`])
      : d.resistors.map((value, k) => [k, `${value} ohms`]);
    rows.forEach(([k, label], n) => addRow(label, [`p-max-${n + 1}`, d.p_max_w[k].toFixed(3)],
                                           "\u00a0W at most, rated\u00a0", [`rating-${n + 1}`, rating(d.rating_w[k])],
                                           "\u00a0W"));
  }

  // The design check of the last report for the panel's inputs, from the
  // program, into the panel: each figure given in an element of its own;
  // with `say`, into the live region too.  It is asked for while the
  // program waits for a key, never while it runs (the page's events and
  // the microtasks of its hooks come between its steps), and not of a
  // program that has ended.
  function showDesign(self, say) {
    if (run !== self || !self.reported || screen.dataset.state === "ended") return;
    const given = Object.fromEntries(NUMBERS.map(name => [name, number(inputs[name])]));
    const option = select => select.selectedIndex + 1;
    const module = self.module;
    // A number not given is NaN, outside every range: the default.
    const answer = JSON.parse(module.UTF8ToString(module._web_design(
      picked.regulator ? option(inputs.regulator) : 0, picked.package ? option(inputs.package) : 0,
      Number(inputs.tolerance.value), ...NUMBERS.map(name => given[name] === null ? NaN : given[name]))));
    if (!answer.report) return;
    const d = answer.design, used = d.inputs;
    // The regulator and package in use, and which packages it comes in; a
    // number given that the check did not take (out of its range, a heat
    // sink on a package that takes none, a voltage without the other) is
    // marked.
    inputs.regulator.value = used.regulator;
    for (const item of inputs.package.options) item.disabled = !answer.packages.includes(item.value);
    if (inputs.package.value !== used.package) picked.package = false;
    inputs.package.value = used.package;
    const taken = { tcr: used.tcr_ppm, vin: used.vin_v, vload: used.vload_v, ambient: used.ambient_c,
                    heatsink: used.heatsink_k_per_w };
    const alone = name => (name === "vin" || name === "vload") && !(inputs.vin.value && inputs.vload.value);
    const refused = NUMBERS.filter(name => inputs[name].value !== "" && !alone(name) && given[name] !== taken[name]);
    for (const name of NUMBERS) inputs[name].setAttribute("aria-invalid", String(refused.includes(name)));
    const notTaken = document.getElementById("not-taken");
    notTaken.hidden = !refused.length;
    const labelOf = name => document.querySelector(`label[for=${name}]`).textContent;
    notTaken.textContent = `Not taken: ${refused.map(labelOf).join(", ")}; the figures are for the default.`;

    const joined = values => values.join(d.network === "array" ? " " : " and ");
    document.getElementById("design-for").textContent =
      `For the last report, ${Math.abs(d.wanted_ma)} mA: ${joined(d.resistors)} ohms, ${d.network}; ` +
      `${used.regulator} in ${used.package}.`;

    const mA = x => x.toFixed(3);
    figures.textContent = "";
    addRow("Lowest current", ["i-min", mA(d.i_min_ma)], "\u00a0mA");
    addRow("Typical current", ["i-typ", mA(d.i_typ_ma)], "\u00a0mA");
    addRow("Highest current", ["i-max", mA(d.i_max_ma)], "\u00a0mA, ",
           ["excess", (d.excess_pct < 0 ? "" : "+") + d.excess_pct.toFixed(1)], "\u00a0% against the wanted current");
    resistorRows(d);
    addRow("Total power", ["p-total", d.p_total_w.toFixed(3)], "\u00a0W");
    addRow("Parts", ["parts", answer.parts, true]);
    if (d.headroom_v !== null) {
      addRow("Headroom", ["headroom", d.headroom_v.toFixed(2)], "\u00a0V");
      addRow("Input at least", ["vin-min", d.vin_min_v.toFixed(2)], "\u00a0V");
    }
    if (d.regulator_w !== null) {
      addRow("Regulator heat at worst", ["reg-power", d.regulator_w.toFixed(3)], "\u00a0W");
      addRow("Junction without a heat sink", ["tj-bare", d.tj_bare_c.toFixed(1)], "\u00a0\u00b0C");
    }
    if (d.tj_sink_c !== null) addRow("Junction on the heat sink", ["tj-sink", d.tj_sink_c.toFixed(1)], "\u00a0\u00b0C");
    if (d.sink_needed_k_per_w !== null)
      addRow("Heat sink needed", ["sink-needed", d.sink_needed_k_per_w ? d.sink_needed_k_per_w.toFixed(1) : "none"],
             d.sink_needed_k_per_w ? "\u00a0K/W or less" : "");
    if (d.vin_max_v !== null) addRow("Input at most", ["vin-max", d.vin_max_v.toFixed(2)], "\u00a0V");
    const safe = d.safe;
    if (safe.i_max_ma === null) {
      addRow("Safe network", ["safe-values", "none"]);
    } else {
      addRow("Safe network", ["safe-values", joined(safe.resistors)], "\u00a0ohms, highest ",
             ["safe-i-max", mA(safe.i_max_ma)], "\u00a0mA");
      // As the network's own: a pair's two, an array's values once each.
      const ratings = d.network === "array" ? safe.parts.map(part => part.rating_w) : safe.rating_w;
      addRow("Safe ratings",
             ...ratings.flatMap((r, n) => [n ? ", " : "", [`safe-rating-${n + 1}`, rating(r)], "\u00a0W"]));
      addRow("Safe parts", ["safe-parts", answer.safe_parts, true]);
    }
    figures.hidden = false;
    document.getElementById("no-voltages").hidden = used.vin_v !== null;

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
    showDrawings(answer.drawings);
    if (say) sayDesign();
  }

  // The design drawn: the SVG elements the program lays out (calc_draw.cpp),
  // built here one by one with DOM calls, the whole set anew for each
  // design.  Each drawing is an image to a screen reader, named by its
  // title and described by the facts it shows in words.
  const SVG = "http://www.w3.org/2000/svg";

  function svgElement(tag, attributes) {
    const element = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    return element;
  }

  function showDrawings(drawings) {
    const box = document.getElementById("drawings");
    box.textContent = "";
    for (const drawing of drawings) {
      const id = "drawing-" + drawing.name;
      const svg = svgElement("svg", {
        viewBox: `0 0 ${drawing.width} ${drawing.height}`, width: drawing.width, height: drawing.height,
        role: "img", "aria-labelledby": id + "-title", "aria-describedby": id + "-desc", "data-drawing": drawing.name,
      });
      const title = svgElement("title", { id: id + "-title" });
      title.textContent = drawing.title;
      const desc = svgElement("desc", { id: id + "-desc" });
      desc.textContent = drawing.desc;
      svg.append(title, desc);
      for (const [tag, attributes, text] of drawing.shapes) {
        const shape = svgElement(tag, attributes);
        if (text !== undefined) shape.textContent = text;
        svg.append(shape);
      }
      box.append(svg);
    }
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
    figures.textContent = "";
    document.getElementById("warnings").textContent = "";
    document.getElementById("drawings").textContent = "";
    document.getElementById("not-taken").hidden = true;
    document.getElementById("design-for").textContent = "For the last report: enter a current first.";
    document.getElementById("no-voltages").hidden = number(inputs.vin) !== null && number(inputs.vload) !== null;
  }

  // What follows the frame that shows the program's screen: the keys' box
  // on the cursor (off a touch screen), the live region's answers and the
  // design panel of the last report, and the panel itself after the first
  // prompt (the page comes with it hidden).  Their style and layout, and
  // the design's searches, would otherwise hold that frame up.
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
    // The layout is the frame's, read before anything below changes it.
    const cursor = self.keysPending && screen.querySelector(".cursor");
    self.keysPending = false;
    if (cursor) placeKeysOn(cursor);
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
        if (keysAtOnce) {
          placeKeys(cursorX, cursorY);
        } else {
          self.keysPending = true;
          afterTheFrame(self);
        }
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
      wrote(chars) {
        if (run === self) self.written += String.fromCharCode.apply(null, chars);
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
    // unsaid: the texts written that the live region has yet to say;
    // keysPending: the keys' box is to go to the cursor after the frame.
    const self = { keys: [], waiter: null, drawn: [], cursorRow: -1, cursorX: -1, written: "", args: args.join(" "),
                   reported: false, unsaid: [], designPending: false, keysPending: false, followingFrame: false };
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
    // A package picked is a regulator picked: the one shown, which comes
    // in it.
    if (e.target === inputs.regulator) picked.regulator = true;
    if (e.target === inputs.package) picked.regulator = picked.package = true;
    if (run) showDesign(run, e.type === "change");
    // After the check, which may take another package than the one picked
    // (a regulator picked that does not come in it).
    location.replace("#" + fragment());
    address = location.href;
  }

  // A key for the program: the codes _getch would give for it, or null.
  function codesOf(e) {
    const modifier = e.altKey ? 3 : e.ctrlKey ? 2 : e.shiftKey ? 1 : 0;
    if (e.key in PLAIN && !e.altKey) return e.key === "Tab" && e.shiftKey ? EXTENDED.BackTab[1] : [PLAIN[e.key]];
    if (e.key in EXTENDED) return EXTENDED[e.key][modifier];
    if (e.altKey) return e.code in ALT_CODES ? ALT_CODES[e.code] : null;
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

  // A touch on the console puts the box at the cursor before the tap
  // focuses it, and the box moves with the drawing from then on; a mouse's
  // press has it move after the frame.
  consoleBox.addEventListener("pointerdown", e => {
    keysAtOnce = e.pointerType !== "mouse";
    const cursor = screen.querySelector(".cursor");
    if (keysAtOnce && cursor) placeKeysOn(cursor);
  });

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
