#!/usr/bin/env python3
"""Loads a page in Debian's headless Chromium and checks what the smoke program
drew on its canvas. Exits 0 when every check passes, 1 otherwise.

    tools/web-smoke/check.py build-web/smoke/smoke.html [--screenshot out.png]

The page's folder is served by Python's http.server on a free port of
127.0.0.1. Chromium is driven over the DevTools protocol through a pipe
(--remote-debugging-pipe: NUL-terminated JSON on its fds 3 and 4), so nothing
but the Python standard library and /usr/bin/chromium is needed: no port to
find, no websocket client, no npm package.

Checks: the page reaches "smoke: ready" on its console within the time limit;
the console shows no error and the page throws no exception; inside the
rectangle the program reports, every pixel outside the text boxes has the
reported colour; each text box has white text pixels and nothing but blends of
the rectangle's colour with white; outside the rectangle the canvas is black.
"""
import argparse
import base64
import fcntl
import functools
import http.server
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--window-size=800,600",
    "--remote-debugging-pipe",
]


class Quiet(http.server.SimpleHTTPRequestHandler):
    """Serves files without logging each request; answers the browser's
    favicon request with 204 so that it does not log a 404 as an error."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/favicon.ico":
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()


class DevTools:
    """A DevTools protocol connection over Chromium's debugging pipe."""

    def __init__(self, write_fd, read_fd):
        self.write_fd, self.read_fd = write_fd, read_fd
        self.buffer = b""
        self.next_id = 0
        self.events = []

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

    def wait_for(self, predicate, timeout):
        """Collects events until predicate(event) is true; False on timeout."""
        deadline = time.monotonic() + timeout
        for event in self.events:
            if predicate(event):
                return True
        while True:
            message = self.receive(deadline)
            if message is None:
                return False
            if "method" in message:
                self.events.append(message)
                if predicate(message):
                    return True


def console_text(event):
    if event["method"] != "Runtime.consoleAPICalled":
        return None
    parts = []
    for arg in event["params"].get("args", []):
        parts.append(str(arg.get("value", arg.get("description", ""))))
    return " ".join(parts)


def start_chromium(profile, log):
    chromium = shutil.which("chromium") or "/usr/bin/chromium"
    if not os.access(chromium, os.X_OK):
        raise RuntimeError("no chromium: apt-get install chromium (tools/web-smoke/build.sh does)")
    flags = CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    # Chromium reads commands from fd 3 and writes answers to fd 4. The child's
    # ends are moved above 10 first so that the dup2 calls cannot clobber them.
    to_chrome_r, to_chrome_w = os.pipe()
    from_chrome_r, from_chrome_w = os.pipe()
    child_r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD_CLOEXEC, 10)
    child_w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(to_chrome_r)
    os.close(from_chrome_w)

    def give_fds():
        os.dup2(child_r, 3)
        os.dup2(child_w, 4)

    process = subprocess.Popen(
        [chromium, *flags, "about:blank"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=log,
        preexec_fn=give_fds, close_fds=False, start_new_session=True)
    os.close(child_r)
    os.close(child_w)
    return process, DevTools(to_chrome_w, from_chrome_r)


def read_canvas(devtools, session):
    expression = """(() => {
      const c = document.getElementById('canvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000)
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return JSON.stringify({w: c.width, h: c.height, rgba: btoa(s)});
    })()"""
    result = devtools.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
    if "exceptionDetails" in result:
        details = result["exceptionDetails"]
        raise RuntimeError("reading the canvas failed: "
                           + details.get("exception", {}).get("description", details.get("text", "")).splitlines()[0])
    canvas = json.loads(result["result"]["value"])
    return canvas["w"], canvas["h"], base64.b64decode(canvas["rgba"])


def check_pixels(width, height, rgba, rect, colour, boxes):
    """A list of failures; empty when the canvas shows what was reported."""
    failures = []

    def pixel(x, y):
        i = 4 * (y * width + x)
        return tuple(rgba[i:i + 3])

    rx, ry, rw, rh = rect
    if rx < 0 or ry < 0 or rx + rw > width or ry + rh > height:
        return [f"rectangle {rect} is not inside the {width}x{height} canvas"]

    def in_box(x, y):
        return any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in boxes)

    wrong_fill = wrong_background = 0
    for y in range(height):
        for x in range(width):
            p = pixel(x, y)
            if rx <= x < rx + rw and ry <= y < ry + rh:
                if not in_box(x, y) and p != colour:
                    wrong_fill += 1
            elif p != (0, 0, 0):
                wrong_background += 1
    if wrong_fill:
        failures.append(f"{wrong_fill} pixels of the rectangle outside the text are not #{bytes(colour).hex()}")
    if wrong_background:
        failures.append(f"{wrong_background} pixels outside the rectangle are not black")

    for box in boxes:
        bx, by, bw, bh = box
        white = off_blend = 0
        for y in range(by, by + bh):
            for x in range(bx, bx + bw):
                p = pixel(x, y)
                if all(c >= 0xf0 for c in p):
                    white += 1
                if any(c < base for c, base in zip(p, colour)):
                    off_blend += 1
        print(f"text box {box}: {white} white pixels of {bw * bh}")
        if white < max(20, bw * bh // 50):
            failures.append(f"text box {box} has only {white} white pixels")
        if off_blend:
            failures.append(f"text box {box} has {off_blend} pixels darker than the rectangle's colour")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", help="the .html file to load")
    parser.add_argument("--screenshot", help="also save a PNG screenshot of the page here")
    parser.add_argument("--timeout", type=float, default=60, help="seconds to wait for 'smoke: ready'")
    args = parser.parse_args()

    page = os.path.abspath(args.page)
    if not os.path.isfile(page):
        print(f"web-smoke check: FAIL: no page {page}")
        return 1
    handler = functools.partial(Quiet, directory=os.path.dirname(page))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/{os.path.basename(page)}"

    profile = tempfile.mkdtemp(prefix="web-smoke-chromium-")
    log_path = os.path.join(profile, "chromium.log")
    failures = []
    process = None
    try:
        with open(log_path, "wb") as log:
            process, devtools = start_chromium(profile, log)
            target = devtools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = devtools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Runtime", "Log", "Page"):
                devtools.call(f"{domain}.enable", session=session)
            navigation = devtools.call("Page.navigate", {"url": url}, session)
            if navigation.get("errorText"):
                raise RuntimeError(f"navigating to {url}: {navigation['errorText']}")

            def finished(event):
                text = console_text(event)
                return text is not None and (text == "smoke: ready" or text.startswith("smoke: FAIL"))

            start = time.monotonic()
            ready = devtools.wait_for(finished, args.timeout)
            print(f"page {url}: {'finished' if ready else 'did not finish'} after {time.monotonic() - start:.1f} s")
            if not ready:
                failures.append(f"no 'smoke: ready' on the console within {args.timeout} s")
            else:
                width, height, rgba = read_canvas(devtools, session)
            if args.screenshot:
                shot = devtools.call("Page.captureScreenshot", {"format": "png"}, session)
                with open(args.screenshot, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
                print(f"screenshot: {args.screenshot}")
            try:
                devtools.call("Browser.close", timeout=5)
            except RuntimeError:
                pass  # the pipe closes as the browser goes
    except Exception as error:  # noqa: BLE001 - any failure of the driver is a failed check
        failures.append(f"driving Chromium: {error}")
        ready = False
    finally:
        if process is not None:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        server.shutdown()

    rect = colour = None
    boxes = []
    for event in devtools.events if process is not None else []:
        text = console_text(event)
        if text is not None:
            level = event["params"]["type"]
            print(f"console.{level}: {text}")
            if level in ("error", "assert"):
                failures.append(f"console error: {text}")
            if text.startswith("smoke: FAIL"):
                failures.append(text)
            fields = text.split()
            if fields[:2] == ["smoke:", "rect"] and len(fields) == 7:
                rect = tuple(int(v) for v in fields[2:6])
                colour = tuple(bytes.fromhex(fields[6]))
            if fields[:2] == ["smoke:", "text"] and len(fields) == 6:
                boxes.append(tuple(int(v) for v in fields[2:6]))
        elif event["method"] == "Runtime.exceptionThrown":
            details = event["params"]["exceptionDetails"]
            description = details.get("exception", {}).get("description", details.get("text"))
            failures.append(f"exception: {description}")
        elif event["method"] == "Log.entryAdded":
            entry = event["params"]["entry"]
            print(f"log.{entry['level']}: {entry.get('text')} {entry.get('url', '')}")
            if entry["level"] == "error":
                failures.append(f"browser log error: {entry.get('text')} {entry.get('url', '')}")

    if ready and not failures:
        if rect is None or len(boxes) != 2:
            failures.append("the console did not report the rectangle and both text boxes")
        else:
            print(f"canvas {width}x{height}, rectangle {rect} #{bytes(colour).hex()}")
            failures += check_pixels(width, height, rgba, rect, colour, boxes)

    if failures:
        for failure in failures:
            print(f"web-smoke check: FAIL: {failure}")
        if process is not None and os.path.exists(log_path):
            with open(log_path, errors="replace") as log:
                tail = log.read().splitlines()[-15:]
            print("chromium's log ends:\n  " + "\n  ".join(tail))
        status = 1
    else:
        print("web-smoke check: PASS")
        status = 0
    shutil.rmtree(profile, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
