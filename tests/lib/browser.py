"""Headless Chromium driven through the DevTools protocol on a pipe
(--remote-debugging-pipe: commands in on descriptor 3, answers out on
descriptor 4, each a JSON text ended by a NUL byte), with nothing but the
standard library.  One browser, one page.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import time

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
ANSWER_LIMIT = 30.0  # seconds the browser may take to answer one command

# No network (there is none), no first-run dialogs, nothing in the background.
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-extensions", "--mute-audio", "--remote-debugging-pipe"]


class BrowserError(Exception):
    pass


def high_fd(fd):
    """The same pipe end at a number of 10 or more, so that placing the
    child's descriptors 3 and 4 cannot overwrite it."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    def __init__(self, width=1000, height=800, flags=()):
        self.profile = tempfile.mkdtemp(prefix="vantreel-chromium-")
        to_browser = [high_fd(fd) for fd in os.pipe()]
        from_browser = [high_fd(fd) for fd in os.pipe()]
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        args = [CHROMIUM] + FLAGS + list(flags) + ["--user-data-dir=" + self.profile, f"--window-size={width},{height}",
                                     "about:blank"]
        self.pid = os.posix_spawn(CHROMIUM, args, os.environ, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_DUP2, self.log.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, self.log.fileno(), 2),
            (os.POSIX_SPAWN_DUP2, to_browser[0], 3),
            (os.POSIX_SPAWN_DUP2, from_browser[1], 4),
        ])
        os.close(to_browser[0])
        os.close(from_browser[1])
        self.out, self.inp = to_browser[1], from_browser[0]
        self.pending = b""
        self.next_id = 0
        self.session = None
        target = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=target["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def call(self, method, **params):
        self.send(method, **params)
        deadline = time.monotonic() + ANSWER_LIMIT
        while True:
            answer = self.receive(deadline)
            if answer.get("method") == "Runtime.exceptionThrown":
                raise BrowserError("the page threw: " + json.dumps(answer["params"]["exceptionDetails"])[:2000])
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error']}")
                return answer["result"]

    def send(self, method, **params):
        """A command, its answer not waited for."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.out, json.dumps(message).encode() + b"\0")

    def trace(self, categories):
        """Starts recording the browser's trace of `categories`; end_trace
        gives its events."""
        self.call("Tracing.start", categories=categories, transferMode="ReportEvents")

    def end_trace(self):
        """The events recorded since trace(), as Chromium's trace format has
        them (name, cat, ph, ts and dur in microseconds, pid, tid, args)."""
        # The events may come before the answer: all is read until the end.
        self.send("Tracing.end")
        events = []
        deadline = time.monotonic() + ANSWER_LIMIT
        while True:
            message = self.receive(deadline)
            if message.get("method") == "Tracing.dataCollected":
                events += message["params"]["value"]
            elif message.get("method") == "Tracing.tracingComplete":
                return events

    def receive(self, deadline):
        while b"\0" not in self.pending:
            if time.monotonic() > deadline:
                raise BrowserError("the browser did not answer")
            chunk = os.read(self.inp, 1 << 16)
            if not chunk:
                raise BrowserError("the browser went away; see " + self.log.name)
            self.pending += chunk
        text, self.pending = self.pending.split(b"\0", 1)
        return json.loads(text)

    def open(self, url):
        """A new document at `url`, also where only the fragment differs
        from the address now open."""
        self.new_document(lambda: self.call("Page.navigate", url="about:blank"))
        self.new_document(lambda: self.call("Page.navigate", url=url))

    def reload(self):
        self.new_document(lambda: self.call("Page.reload"))

    def new_document(self, go):
        """Goes to another document and waits until it has loaded: a mark
        left on the old one tells them apart."""
        self.evaluate("window.leftBehindByTheTest = true")
        go()
        deadline = time.monotonic() + ANSWER_LIMIT
        while self.evaluate("window.leftBehindByTheTest || document.readyState !== 'complete'"):
            if time.monotonic() > deadline:
                raise BrowserError("the page did not load")
            time.sleep(0.02)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited when
        it is a promise)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def key(self, key, code, keycode, text="", modifiers=0):
        """One key pressed and released, as the keyboard would."""
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code, windowsVirtualKeyCode=keycode,
                    modifiers=modifiers)
        if text:
            down.update(text=text, unmodifiedText=text)
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=keycode,
                  modifiers=modifiers)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except (BrowserError, OSError):
            pass
        for fd in (self.out, self.inp):
            os.close(fd)
        deadline = time.monotonic() + 10
        while os.waitpid(self.pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
                break
            time.sleep(0.05)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
