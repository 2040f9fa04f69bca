// The page around the game module: the menu bar, the button column and the
// dialogs in HTML, the picture on the canvas, the keyboard, the animation
// frames that drive the game's frame clock, and pausing while the tab is
// hidden. Texts, commands and behaviour come from the module.
"use strict";

(() => {
  const audio = window.quenbyAudio;
  const canvas = document.getElementById("screen");
  // A desynchronized canvas goes to the screen without the compositor's
  // own copy of each changed frame.
  const context2d = canvas.getContext("2d", { alpha: false, desynchronized: true });
  const picture = context2d.createImageData(420, 300);
  const menubar = document.getElementById("menubar");
  const buttonColumn = document.getElementById("buttons");
  const dialogLayer = document.getElementById("dialogs");
  const windowBox = document.getElementById("window");

  let module = null;
  let busy = false;      // a call into the module waits (network, a question)
  let ended = false;     // "Avsluta"
  let openDialog = null; // { element, controls: Map(id -> element), defaultId, cancelId }
  let scoreBoard = null; // the high scores' dialog: { element, box }
  let fullScreenCommand = 0; // the menu item the page takes itself
  const replayCommands = new Map(); // the menu items of the kept games' files
  const buttons = [];
  const questions = [];  // open question boxes, innermost last

  // The module's names of keys (KeyboardEvent.code) and their codes; the
  // module maps the codes to the game's keys and commands.
  let keyCodes = {};
  function virtualKey(event) {
    return keyCodes[event.code] || 0;
  }
  // A key the module has no code for, for the dialogs' fresh-press guard.
  function keyIdentity(event) {
    const code = virtualKey(event);
    if (code) return code;
    let hash = 0;
    for (const c of event.code || event.key || "") hash = (hash * 31 + c.charCodeAt(0)) & 0xffff;
    return 0x10000 + hash;
  }

  // The largest whole number of device pixels per picture pixel with which
  // the window (menu bar, picture and buttons, all scaled) fits: each
  // candidate is laid out and measured, since the menu bar's height grows
  // with the scale. A viewport narrower than the window at one device pixel
  // per picture pixel (a phone) gets the narrow layout: the picture as wide
  // as the viewport allows (in whole steps where it can), the buttons and
  // the touch controls below it.
  function chooseScale() {
    const ratio = window.devicePixelRatio || 1;
    const narrow = window.innerWidth * ratio < 554 || (touchDevice && window.innerWidth < 554 * 1.5);
    windowBox.classList.toggle("narrow", narrow);
    if (narrow) {
      const whole = Math.floor((window.innerWidth * ratio) / 420);
      const fit = Math.min((window.innerWidth / 420), (window.innerHeight / 300));
      const scale = whole >= 1 && whole / ratio <= fit ? whole / ratio : Math.min(window.innerWidth / 420, fit);
      windowBox.style.setProperty("--scale", String(scale));
      return;
    }
    let devicePixels = Math.max(1, Math.floor((window.innerWidth * ratio) / 554));
    for (; devicePixels > 1; --devicePixels) {
      windowBox.style.setProperty("--scale", String(devicePixels / ratio));
      if (windowBox.getBoundingClientRect().height <= window.innerHeight) break;
    }
    windowBox.style.setProperty("--scale", String(devicePixels / ratio));
  }
  // The scale, then the captions at that scale.
  function fitScale() {
    chooseScale();
    buttons.forEach(fitCaption);
  }
  window.addEventListener("resize", fitScale);

  // A caption wider than its button in the browser's font (which may be
  // wider than the one the column was laid out for) is set smaller, in small
  // steps down to 70 %, until it fits rather than running into the border.
  function fitCaption(button) {
    let fit = 1;
    button.style.setProperty("--fit", "1");
    while (fit > 0.7 && button.scrollWidth > button.clientWidth) {
      fit -= 0.05;
      button.style.setProperty("--fit", fit.toFixed(2));
    }
  }


  // Touch: a tap on the picture is Space (it starts a game and answers the
  // prompts), dragging on it steers with the arrows in the drag's direction
  // from where the finger went down, and the buttons below the picture
  // throw (Space) and pause (P). They show on touch devices only.
  const touchDevice = window.matchMedia("(pointer: coarse)").matches;
  document.body.classList.toggle("touch", touchDevice);
  // The keys they stand for, by the names of the keyboard's keys.
  const touchKeys = { up: "ArrowUp", down: "ArrowDown", left: "ArrowLeft", right: "ArrowRight",
                      throw: "Space", pause: "KeyP" };
  function touchKey(name, down) {
    audio.start();
    const code = keyCodes[name];
    if (code && !openDialog && !scoreBoard && !questions.length) call("quenby_key", code, down ? 1 : 0);
  }
  const steering = { id: null, x: 0, y: 0, moved: false, held: new Set() };
  function steer(directions) {
    for (const name of ["up", "down", "left", "right"]) {
      const want = directions.has(name);
      if (want && !steering.held.has(name)) touchKey(touchKeys[name], true);
      if (!want && steering.held.has(name)) touchKey(touchKeys[name], false);
    }
    steering.held = directions;
  }
  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType !== "touch" || steering.id !== null) return;
    event.preventDefault();
    steering.id = event.pointerId;
    steering.x = event.clientX;
    steering.y = event.clientY;
    steering.moved = false;
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (event.pointerId !== steering.id) return;
    const dx = event.clientX - steering.x, dy = event.clientY - steering.y;
    const dead = 12;
    if (Math.abs(dx) > dead || Math.abs(dy) > dead) steering.moved = true;
    const directions = new Set();
    if (dy < -dead) directions.add("up");
    if (dy > dead) directions.add("down");
    if (dx < -dead) directions.add("left");
    if (dx > dead) directions.add("right");
    steer(directions);
  });
  function endTouch(event) {
    if (event.pointerId !== steering.id) return;
    steering.id = null;
    steer(new Set());
    if (!steering.moved && event.type === "pointerup") {
      touchKey(touchKeys.throw, true);
      touchKey(touchKeys.throw, false);
    }
  }
  canvas.addEventListener("pointerup", endTouch);
  canvas.addEventListener("pointercancel", endTouch);
  for (const button of document.querySelectorAll("#touch button")) {
    const code = touchKeys[button.dataset.key];
    let held = false;
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      held = true;
      touchKey(code, true);
    });
    for (const type of ["pointerup", "pointercancel", "pointerleave"]) {
      button.addEventListener(type, () => {
        if (held) touchKey(code, false);
        held = false;
      });
    }
  }

  // A dialog wider or taller than the viewport is scaled down to fit.
  function fitDialog(box) {
    box.style.transform = "";
    const rect = box.getBoundingClientRect();
    const factor = Math.min(1, (window.innerWidth - 8) / rect.width, (window.innerHeight - 8) / rect.height);
    if (factor < 1) box.style.transform = `scale(${factor})`;
  }

  function call(name, ...args) {
    if (!module || busy) return;
    module["_" + name](...args);
  }
  // A call that may wait (Asyncify): no frame and no audio render meanwhile.
  async function callWaiting(name, ...args) {
    if (!module || busy) return;
    busy = true;
    try {
      await module.ccall(name, null, args.map(() => "number"), args, { async: true });
    } finally {
      busy = false;
    }
  }

  // The entries of a popup; a popup inside opens beside its row.
  function dropDown(entries) {
    const drop = document.createElement("div");
    drop.className = "drop";
    drop.setAttribute("role", "menu");
    for (const entry of entries) {
      const row = document.createElement("div");
      if (entry.separator) {
        row.className = "separator";
        drop.appendChild(row);
        continue;
      }
      row.className = "item" + (entry.enabled ? "" : " disabled") + (entry.popup ? " sub" : "") +
        (entry.checked ? " checked" : "");
      row.setAttribute("role", "menuitem");
      row.textContent = entry.text;
      row.dataset.id = entry.id;
      if (entry.popup) {
        row.appendChild(dropDown(entry.items));
      } else {
        row.addEventListener("click", (event) => {
          event.stopPropagation();
          closeMenus();
          if (entry.id === fullScreenCommand) toggleFullScreen();
          else if (replayCommands.has(entry.id)) replayCommands.get(entry.id)();
          else if (entry.enabled) call("quenby_command", entry.id);
        });
      }
      drop.appendChild(row);
    }
    return drop;
  }

  // Full screen through the browser: the whole page, the picture at the
  // largest whole scale the screen allows. The menu item and the button
  // show the state, whoever changed it (Escape, F11).
  const fullScreenButton = document.getElementById("fullscreen");
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  function showFullScreen() {
    const on = !!document.fullscreenElement;
    fullScreenButton.setAttribute("aria-pressed", on ? "true" : "false");
    if (fullScreenCommand) page.setMenuChecked(fullScreenCommand, on);
    const item = menubar.querySelector(`.item[data-id="${fullScreenCommand}"]`);
    if (item) {
      fullScreenButton.title = item.textContent.replace(/\t.*$/, "");
      fullScreenButton.setAttribute("aria-label", fullScreenButton.title);
    }
  }
  fullScreenButton.addEventListener("mousedown", (event) => event.preventDefault());
  fullScreenButton.addEventListener("click", toggleFullScreen);
  document.addEventListener("fullscreenchange", () => {
    showFullScreen();
    fitScale();
  });

  function closeMenus() {
    for (const top of menubar.querySelectorAll(".top.open")) top.classList.remove("open");
  }
  document.addEventListener("mousedown", (event) => {
    if (!menubar.contains(event.target)) closeMenus();
  });

  const page = {
    setMenu(items) {
      menubar.textContent = "";
      for (const item of items) {
        const top = document.createElement("div");
        top.className = "top" + (item.enabled ? "" : " disabled");
        top.setAttribute("role", "menuitem");
        const label = document.createElement("span");
        label.textContent = item.text || "\u00a0";
        top.appendChild(label);
        top.dataset.id = item.id;
        if (item.popup) {
          top.appendChild(dropDown(item.items));
          top.addEventListener("click", (event) => {
            if (event.target.closest(".drop")) return;
            const wasOpen = top.classList.contains("open");
            closeMenus();
            if (!wasOpen && item.enabled) top.classList.add("open");
          });
          top.addEventListener("mouseenter", () => {
            if (menubar.querySelector(".top.open") && !top.classList.contains("open")) {
              closeMenus();
              top.classList.add("open");
            }
          });
        } else if (item.enabled) {
          top.addEventListener("click", () => call("quenby_command", item.id));
        }
        menubar.appendChild(top);
      }
      showFullScreen();
      fitScale();
    },
    setMenuChecked(id, checked) {
      for (const row of menubar.querySelectorAll(`.item[data-id="${id}"]`)) {
        row.classList.toggle("checked", checked);
        row.setAttribute("aria-checked", checked ? "true" : "false");
      }
    },

    createButton(index, caption, multiLine, x, y, width, height) {
      const button = document.createElement("button");
      button.type = "button";
      button.tabIndex = -1; // never takes the keys from the game
      button.textContent = caption;
      button.addEventListener("mousedown", (event) => event.preventDefault());
      button.addEventListener("click", () => call("quenby_button", index));
      buttons[index] = button;
      buttonColumn.appendChild(button);
      page.setButtonGeometry(index, x, y, width, height);
    },
    setButtonText(index, caption) {
      if (!buttons[index]) return;
      buttons[index].textContent = caption;
      fitCaption(buttons[index]);
    },
    setButtonGeometry(index, x, y, width, height) {
      const style = buttons[index].style;
      style.left = `calc(${x}px * var(--scale))`;
      style.top = `calc(${y}px * var(--scale))`;
      style.width = `calc(${width}px * var(--scale))`;
      style.height = `calc(${height}px * var(--scale))`;
    },

    // Rows first to first + rows - 1 of the picture changed.
    present(rgba, width, first, rows) {
      picture.data.set(rgba, 4 * width * first);
      context2d.putImageData(picture, 0, 0, 0, first, width, rows);
    },

    openDialog(spec) {
      // Dialog units of an 8-point dialog font: 6 x 13 pixels per 4 x 8 units.
      const ux = (v) => Math.round((v * 6) / 4) + "px";
      const uy = (v) => Math.round((v * 13) / 8) + "px";
      const shade = document.createElement("div");
      shade.className = "shade";
      const box = document.createElement("div");
      box.className = "dialog";
      box.setAttribute("role", "dialog");
      box.dataset.id = spec.id;
      const title = document.createElement("div");
      title.className = "title";
      title.textContent = spec.title || "\u00a0";
      const body = document.createElement("div");
      body.className = "body";
      body.style.width = ux(spec.width);
      body.style.height = uy(spec.height);
      box.append(title, body);
      const controls = new Map();
      let defaultId = 0;
      for (const c of spec.controls) {
        let element;
        if (c.kind === "button" || c.kind === "default") {
          element = document.createElement("button");
          element.type = "button";
          element.textContent = c.text;
          if (c.kind === "default") {
            element.classList.add("default");
            defaultId = c.id;
          }
          element.addEventListener("click", () => page.pressDialogButton(c.id));
        } else if (c.kind === "edit") {
          if (c.multiLine) {
            element = document.createElement("textarea");
            element.readOnly = c.readOnly;
            if (!c.border && !c.verticalScroll) element.classList.add("plain");
            element.value = c.text.replace(/\r\n/g, "\n");
          } else {
            element = document.createElement("input");
            element.type = c.password ? "password" : "text";
            element.value = c.text;
            element.readOnly = c.readOnly;
            if (c.maxLength > 0) element.maxLength = c.maxLength;
          }
          element.spellcheck = false;
        } else if (c.kind === "group") {
          element = document.createElement("fieldset");
          const legend = document.createElement("legend");
          legend.textContent = c.text;
          element.appendChild(legend);
        } else {
          element = document.createElement("div");
          element.className = "static";
          element.textContent = c.text.replace(/\r\n/g, "\n");
        }
        element.dataset.control = c.id;
        element.style.left = ux(c.x);
        element.style.top = uy(c.y);
        element.style.width = ux(c.width);
        element.style.height = uy(c.height);
        controls.set(c.id, element);
        // Group boxes go first so that their fields lie on top of them.
        if (c.kind === "group") body.prepend(element); else body.appendChild(element);
      }
      shade.appendChild(box);
      dialogLayer.appendChild(shade);
      const cancelId = spec.cancel;
      openDialog = { element: shade, controls, defaultId, cancelId };
      fitDialog(box);
      const focus = controls.get(spec.focus) || controls.get(defaultId);
      if (focus) focus.focus();
    },
    closeDialog() {
      if (!openDialog) return;
      for (const element of openDialog.controls.values()) {
        if (element.tagName === "INPUT") element.value = "";
      }
      openDialog.element.remove();
      openDialog = null;
    },
    setControlText(id, text) {
      if (!openDialog) return;
      const element = openDialog.controls.get(id);
      if (!element) return;
      if ("value" in element && element.tagName !== "BUTTON") element.value = text;
      else element.textContent = text;
    },
    async pressDialogButton(id) {
      if (!openDialog || busy || questions.length) return;
      for (const [controlId, element] of openDialog.controls) {
        if (element.tagName === "INPUT" || element.tagName === "TEXTAREA") {
          const text = element.value;
          const size = module.lengthBytesUTF8(text) + 1;
          const at = module._malloc(size);
          module.stringToUTF8(text, at, size);
          module._quenby_dialog_field(controlId, at);
          // The text may be a password: nothing of it stays in the heap.
          module.HEAPU8.fill(0, at, at + size);
          module._free(at);
        }
      }
      await callWaiting("quenby_dialog_button", id);
    },

    // A pad's fresh Start answers the dialog as Enter does: the button with
    // the focus, else the default one; pressed once the module's call that
    // asks has returned.
    answerDialog() {
      if (!openDialog || busy || questions.length) return false;
      let id = openDialog.defaultId;
      for (const [controlId, element] of openDialog.controls) {
        if (element === document.activeElement && element.tagName === "BUTTON") id = controlId;
      }
      setTimeout(() => page.pressDialogButton(id), 0);
      return true;
    },

    // The high scores ("Topplista"): the rows as a table, the player's own
    // bold, the waiting or failure text, the own line, the retry button
    // once a fetch failed, and the button that closes it. Shown again
    // whenever the module's view changed.
    showScoreBoard(spec, opening) {
      if (opening || !scoreBoard) {
        const shade = document.createElement("div");
        shade.className = "shade";
        const box = document.createElement("div");
        box.className = "dialog scores";
        box.setAttribute("role", "dialog");
        shade.appendChild(box);
        dialogLayer.appendChild(shade);
        scoreBoard = { element: shade, box };
      }
      const box = scoreBoard.box;
      box.textContent = "";
      const head = document.createElement("div");
      head.className = "title";
      head.textContent = spec.title;
      const body = document.createElement("div");
      body.className = "body";
      if (spec.status) {
        const status = document.createElement("p");
        status.className = "status";
        status.textContent = spec.status;
        body.appendChild(status);
      }
      if (spec.rows.length) {
        const table = document.createElement("table");
        for (const row of spec.rows) {
          const line = table.insertRow();
          if (row.own) line.className = "own";
          for (const text of [row.rank, row.name, row.score]) line.insertCell().textContent = text;
        }
        body.appendChild(table);
      }
      if (spec.own !== null) {
        const own = document.createElement("p");
        own.className = "own";
        own.textContent = spec.own;
        body.appendChild(own);
      }
      const buttonsRow = document.createElement("div");
      buttonsRow.className = "row";
      const focused = document.activeElement && document.activeElement.dataset.action;
      for (const [caption, action] of [[spec.retry, "retry"], [spec.close, "close"]]) {
        if (caption === null) continue;
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = caption;
        button.dataset.action = action;
        button.addEventListener("click", () => {
          if (action === "retry") call("quenby_score_board_retry");
          else page.closeScoreBoard();
        });
        buttonsRow.appendChild(button);
      }
      box.append(head, body, buttonsRow);
      fitDialog(box);
      const focus = buttonsRow.querySelector(`[data-action="${focused}"]`) ||
        buttonsRow.querySelector('[data-action="close"]');
      focus.focus();
    },
    closeScoreBoard() {
      if (!scoreBoard) return;
      scoreBoard.element.remove();
      scoreBoard = null;
      call("quenby_score_board_close");
    },

    // A question box on top of everything; resolves true for the first button.
    ask(text, title, accept, reject) {
      return new Promise((resolve) => {
        const shade = document.createElement("div");
        shade.className = "shade";
        const box = document.createElement("div");
        box.className = "dialog message";
        box.setAttribute("role", "alertdialog");
        const head = document.createElement("div");
        head.className = "title";
        head.textContent = title || "\u00a0";
        const body = document.createElement("div");
        body.className = "body";
        body.textContent = text;
        const row = document.createElement("div");
        row.className = "row";
        const finish = (answer) => {
          questions.splice(questions.indexOf(entry), 1);
          shade.remove();
          resolve(answer);
        };
        const entry = { accept: () => finish(true), reject: () => finish(false) };
        for (const [caption, answer] of [[accept, true], [reject, false]]) {
          if (caption === null) continue;
          const button = document.createElement("button");
          button.type = "button";
          button.textContent = caption;
          button.addEventListener("click", () => finish(answer));
          row.appendChild(button);
        }
        box.append(head, body, row);
        shade.appendChild(box);
        dialogLayer.appendChild(shade);
        questions.push(entry);
        row.firstChild.focus();
      });
    },
    showMessage(text, title) {
      page.ask(text, title, "OK", null);
    },

    // "Avsluta": the game's window goes and the page says that the game
    // has ended, with a button that loads it again.
    quit(text, again) {
      ended = true;
      audio.end();
      windowBox.hidden = true;
      dialogLayer.textContent = "";
      openDialog = null;
      scoreBoard = null;
      document.getElementById("ended-text").textContent = text;
      const button = document.getElementById("play-again");
      button.textContent = again;
      button.addEventListener("click", () => window.location.reload());
      document.getElementById("ended").hidden = false;
      button.focus();
    },

    // The menu item the page takes itself: full screen.
    setFullScreenCommand(id) {
      fullScreenCommand = id;
      showFullScreen();
    },
    // The kept games as downloads and a game from a file, taken inside the
    // click, where the browser allows both.
    setReplayCommands(saveBest, saveLast, open) {
      replayCommands.set(saveBest, () => downloadReplay(true));
      replayCommands.set(saveLast, () => downloadReplay(false));
      replayCommands.set(open, () => replayInput.click());
    },
  };
  window.quenbyPage = page;

  // A kept game as a file: the module's bytes, copied out.
  function downloadReplay(best) {
    if (!module || busy) return;
    const at = module._quenby_kept_replay(best ? 1 : 0);
    const size = module._quenby_kept_replay_size();
    if (size <= 0) return;
    const bytes = module.HEAPU8.slice(at, at + size);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = best ? "best.qcr" : "last.qcr";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A game from a file the player chose or dropped on the picture: the
  // module reads it (a file longer than any replay is not read at all).
  async function watchReplayFile(file) {
    if (!module || busy || openDialog || questions.length) return;
    const bytes = file.size <= module._quenby_replay_max_bytes()
      ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array(0);
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    call("quenby_watch_replay", at, bytes.length);
    module._free(at);
  }
  const replayInput = document.createElement("input");
  replayInput.type = "file";
  replayInput.accept = ".qcr";
  replayInput.hidden = true;
  replayInput.addEventListener("change", () => {
    if (replayInput.files.length) watchReplayFile(replayInput.files[0]);
    replayInput.value = "";
  });
  document.body.appendChild(replayInput);
  canvas.addEventListener("dragover", (event) => event.preventDefault());
  canvas.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) watchReplayFile(event.dataTransfer.files[0]);
  });

  // The mouse's buttons on the picture (a click ends the title's demo).
  canvas.addEventListener("mousedown", (event) => call("quenby_mouse", event.button, 1));
  canvas.addEventListener("mouseup", (event) => call("quenby_mouse", event.button, 0));

  const browserKeys = new Set(["F5", "F11", "F12", "Tab", "Backspace"]);
  function onKey(event, down) {
    if (ended) return;
    audio.start();
    if (questions.length) {
      if (down && event.key === "Escape") questions[questions.length - 1].reject();
      return;
    }
    // Every key's move is noted for the module's fresh-press rule: a key
    // held or hammered into a dialog does nothing.
    if (scoreBoard) {
      // Escape and Enter close the high scores (Enter on a button presses it).
      if (down && (event.key === "Escape" || (event.key === "Enter" && event.target.tagName !== "BUTTON"))) {
        event.preventDefault();
        page.closeScoreBoard();
      }
      return;
    }
    const through = module !== null && !busy &&
      module._quenby_key_move(keyIdentity(event), event.repeat ? 2 : down ? 0 : 1) === 1;
    if (openDialog) {
      if (!through) {
        event.preventDefault();
        event.stopPropagation();
        return;
      }
      if (!down) return;
      if (event.key === "Escape") {
        event.preventDefault();
        page.pressDialogButton(openDialog.cancelId);
      } else if (event.key === "Enter" && event.target.tagName !== "TEXTAREA" &&
                 event.target.tagName !== "BUTTON") {
        event.preventDefault();
        page.pressDialogButton(openDialog.defaultId);
      }
      return;
    }
    const code = virtualKey(event);
    if (!code) return;
    // The arrows, Space, Enter and F1 belong to the game: no scrolling,
    // no help page, no button press. Reload, full screen, the developer
    // tools, focus moves and text editing keep the browser's meaning.
    if (!event.altKey && !event.ctrlKey && !event.metaKey && !browserKeys.has(event.code)) {
      event.preventDefault();
    }
    if (down && event.repeat) return;
    call("quenby_key", code, down ? 1 : 0);
  }
  window.addEventListener("keydown", (event) => onKey(event, true), true);
  window.addEventListener("keyup", (event) => onKey(event, false), true);
  window.addEventListener("blur", () => call("quenby_release_keys"));
  window.addEventListener("pointerdown", () => audio.start());

  // The game pauses while the tab is hidden: no frames run, the time away
  // is skipped when it comes back, and the play time is saved meanwhile.
  document.addEventListener("visibilitychange", () => {
    if (!module) return;
    if (document.hidden) {
      call("quenby_release_keys");
      call("quenby_save_time");
      audio.setHidden(true);
    } else {
      call("quenby_resume");
      audio.setHidden(false);
    }
  });
  window.addEventListener("pagehide", () => call("quenby_save_time"));

  // Game controllers of the standard layout: at each frame the module gets
  // every pad's raw state (the buttons pressed, the left stick) and maps it
  // as the desktop maps its controllers.
  let padsSeen = new Set();
  function readPads() {
    if (!navigator.getGamepads) return;
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected || pad.mapping !== "standard") continue;
      let pressed = 0;
      pad.buttons.forEach((button, i) => { if (button.pressed && i < 31) pressed |= 1 << i; });
      if (pressed) audio.start();
      seen.add(pad.index);
      module._quenby_pad(pad.index, pressed, pad.axes[0] || 0, pad.axes[1] || 0);
    }
    for (const index of padsSeen) if (!seen.has(index)) module._quenby_pad_gone(index);
    padsSeen = seen;
  }

  // A frame says how long the game waits for its next tick; the page then
  // sleeps on a timer, so that a still picture costs no animation frames.
  function frame() {
    let wait = 0;
    if (!ended && !document.hidden && !busy) {
      readPads();
      // With a dialog open the frame may end a request and ask a question
      // (which waits), so it is a call that may wait; the next frame then
      // comes at the next animation frame.
      if (openDialog) callWaiting("quenby_frame");
      else wait = module._quenby_frame();
    }
    if (ended) return;
    if (wait > 0) setTimeout(frame, wait);
    else requestAnimationFrame(frame);
  }

  // Settings of the implementation may come with the page's address, under
  // the names of the desktop's environment variables.
  const environment = {};
  for (const [name, value] of new URLSearchParams(window.location.search)) {
    if (/^QUENBY_[A-Z_]+$/.test(name)) environment[name] = value;
  }

  // The loading screen: the game module's bytes as they arrive (the build
  // writes their count into the page), until the game runs.
  const loading = document.getElementById("loading");
  const loadingBar = document.getElementById("loading-bar");
  const wasmBytes = Number(document.querySelector('meta[name="quenby-wasm-bytes"]')?.content) || 0;
  function showProgress(received) {
    if (wasmBytes > 0) loadingBar.value = Math.min(received / wasmBytes, 1);
  }
  function counted(answer) {
    if (!answer.ok) throw new Error("quenby_cruise.wasm: HTTP " + answer.status);
    let received = 0;
    const reader = answer.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received += value.length;
        showProgress(received);
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers: { "Content-Type": "application/wasm" } });
  }

  // Every file of the page is kept by the service worker, so the game also
  // starts without a network after one visit; it is registered once the
  // music is in, so that its copying finds the files in the browser's cache.
  function keepOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("service_worker.js").catch((error) => console.warn(error));
  }

  // The module runs from bytes the page fetched itself (counted for the
  // loading screen), and the same bytes are its own file
  // (/quenby/module.wasm): their checksum and length name the build in a
  // score report, as the desktop's executable does.
  fetch("quenby_cruise.wasm")
    .then((answer) => counted(answer).arrayBuffer())
    .then((bytes) => createQuenbyModule({
      wasmBinary: bytes,
      preRun: [(m) => {
        Object.assign(m.ENV, environment);
        m.FS.mkdir("/quenby");
        m.FS.writeFile("/quenby/module.wasm", new Uint8Array(bytes));
      }],
    }))
    .then((loaded) => {
      module = loaded;
      window.quenbyModule = loaded;
      keyCodes = JSON.parse(module.UTF8ToString(module._quenby_key_names()));
      audio.attach(loaded, () => !busy && !ended);
      fitScale();
      module._quenby_start(audio.context.sampleRate);
      fitScale();
      loadingBar.value = 1;
      loading.hidden = true;
      window.quenbyReadyAt = performance.now();
      window.quenbyReady = true;
      requestAnimationFrame(frame);
      audio.loadSynth().then(keepOffline, (error) => {
        console.warn(error);
        keepOffline();
      });
    })
    .catch((error) => {
      loading.classList.add("failed");
      console.error(error);
    });
})();
