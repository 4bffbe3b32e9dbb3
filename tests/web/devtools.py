"""Debian's headless Chromium driven over the DevTools protocol, and a page
server, for the web page's tests. Python's standard library only.

Chromium is driven through a pipe (--remote-debugging-pipe: NUL-terminated
JSON on its fds 3 and 4), so no port is opened for it and no websocket client
or npm package is needed. The page is served from its site folder by
tools/site_server.py on a free port of 127.0.0.1, with any file replaceable
by bytes of the test's own.
"""
import base64
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import site_server  # noqa: E402  (tools/)

CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--window-size=800,600",
    "--remote-debugging-pipe",
]


def PageServer(folder, replaced=None):
    """Serves the site `folder` on a free port of 127.0.0.1 until closed, as
    tools/web.sh serves it; `replaced` maps a path of the page
    ("/sprite-demo.data") to the bytes served in its place."""
    return site_server.SiteServer(folder, 0, replaced)


class Browser:
    """One headless Chromium with one page. Every console message, uncaught
    exception and browser log entry of the page is kept in `events`."""

    def __init__(self, density=None):
        """`density`: the screen's device pixels to the CSS pixel, as a
        screen of that density has them (the page is laid out and painted
        in device pixels), where DevTools' emulation of a density only
        scales what is painted in CSS pixels."""
        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        if not os.access(chromium, os.X_OK):
            raise RuntimeError("no chromium: apt-get install chromium (tools/install-deps.sh test does)")
        self.profile = tempfile.mkdtemp(prefix="sprite-demo-chromium-")
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        flags = CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}"]
        if density:
            flags.append(f"--force-device-scale-factor={density}")
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        # Chromium reads commands from fd 3 and writes answers to fd 4. The
        # child's ends are moved above 10 first so that dup2 cannot clobber them.
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()
        child_r = fcntl.fcntl(to_r, fcntl.F_DUPFD_CLOEXEC, 10)
        child_w = fcntl.fcntl(from_w, fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(to_r)
        os.close(from_w)

        def give_fds():
            os.dup2(child_r, 3)
            os.dup2(child_w, 4)

        self.process = subprocess.Popen(
            [chromium, *flags, "about:blank"], stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            preexec_fn=give_fds, close_fds=False, start_new_session=True)
        os.close(child_r)
        os.close(child_w)
        self.write_fd, self.read_fd = to_w, from_r
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": self.target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page"):
            self.call(f"{domain}.enable", session=self.session)

    # --- the protocol ---------------------------------------------------------
    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.write_fd, data):]
        return self.next_id

    def receive(self, deadline):
        """The next message, or None when the deadline passes."""
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.read_fd], [], [], left)[0]:
                return None
            chunk = os.read(self.read_fd, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the debugging pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=None, timeout=30):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while True:
            message = self.receive(deadline)
            if message is None:
                raise RuntimeError(f"no answer to {method} within {timeout} s")
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    # --- the page -------------------------------------------------------------
    def navigate(self, url):
        result = self.call("Page.navigate", {"url": url}, self.session)
        if result.get("errorText"):
            raise RuntimeError(f"navigating to {url}: {result['errorText']}")

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression in the page; a promise is
        awaited (for at most `timeout` seconds)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True, "timeout": int(timeout * 1000)},
                           self.session, timeout=timeout + 5)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description", details.get("text", ""))
            raise RuntimeError(f"the page failed to evaluate {expression[:60]!r}: {text.splitlines()[0]}")
        return result["result"].get("value")

    def mouse(self, kind, x, y, buttons):
        """A mouse event at page point (x, y): kind is mouseMoved,
        mousePressed or mouseReleased; buttons 1 is the left button held."""
        params = {"type": kind, "x": x, "y": y, "buttons": buttons}
        if kind != "mouseMoved":
            params.update(button="left", clickCount=1)
        self.call("Input.dispatchMouseEvent", params, self.session)

    def key(self, kind, key, key_code, modifiers=0):
        """A key event: kind is keyDown or keyUp, key the DOM's name of the
        key ("ArrowRight"), key_code its Windows virtual-key code, modifiers
        the keys held with it (1 Alt, 2 Ctrl, 4 Meta, 8 Shift)."""
        self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key, "windowsVirtualKeyCode": key_code,
                                             "modifiers": modifiers}, self.session)

    def touch(self, kind, points):
        """A touch event: kind is touchStart, touchMove or touchEnd; points
        as (id, x, y) in page points: for touchStart and touchMove the
        fingers on the screen after it, for touchEnd the fingers lifted
        (none: all of them)."""
        self.call("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"id": i, "x": x, "y": y} for i, x, y in points]}, self.session)

    def viewport(self, width, height, scale=0, phone=None):
        """Emulates a window of width x height CSS pixels, at `scale` device
        pixels to the CSS pixel (0: the browser's own density); a phone's
        (touch, a mobile viewport) when `phone`, by default below 800 pixels
        across."""
        phone = width < 800 if phone is None else phone
        self.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                         "deviceScaleFactor": scale, "mobile": phone}, self.session)
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": phone, "maxTouchPoints": 5}, self.session)
        # A phone's scrollbar is drawn over the page for a moment after it
        # scrolls; screenshots are of the page alone.
        self.call("Emulation.setScrollbarsHidden", {"hidden": phone}, self.session)

    def screenshot_png(self):
        """A PNG of what the page shows, in device pixels."""
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"}, self.session)["data"])

    def screenshot(self, path, clip=None):
        """A PNG of the page, or of the part (x, y, width, height) of it."""
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        shot = self.call("Page.captureScreenshot", params, self.session)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def problems(self):
        """Console errors, uncaught exceptions and browser log errors, one
        line each."""
        found = []
        for event in self.events:
            params = event.get("params", {})
            if event["method"] == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
                found.append("console error: " + console_text(params))
            elif event["method"] == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                found.append("exception: " + details.get("exception", {}).get("description", details.get("text")))
            elif event["method"] == "Log.entryAdded" and params["entry"]["level"] == "error":
                entry = params["entry"]
                found.append(f"browser log error: {entry.get('text')} {entry.get('url', '')}".rstrip())
        return found

    def console(self):
        """The page's console messages as (level, text)."""
        return [(e["params"]["type"], console_text(e["params"])) for e in self.events
                if e["method"] == "Runtime.consoleAPICalled"]

    def log_tail(self, lines=15):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read().splitlines()[-lines:]

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except RuntimeError:
            pass  # the pipe closes as the browser goes
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        os.close(self.write_fd)
        os.close(self.read_fd)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def console_text(params):
    return " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
