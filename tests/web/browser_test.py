#!/usr/bin/env python3
"""The web page in Debian's headless Chromium, compared pixel for pixel with
the program on the in-memory display (web_reference, built with the tests).

    browser_test.py CASE --site build-web/site \\
        --reference build/tests/web_reference --bitmaps build

CASE is one of
  start-up      the page loads with no console error or exception, is titled
                like the window, and its canvas shows exactly the in-memory
                display's start-up frame, captions included;
  hold          the right arrow held down on the canvas (a real mouse press
                through the browser's input): every frame the canvas shows is
                the in-memory display's frame after some number of ticks, in
                order, through the box's 4-pixel steps to the view's edge and
                the world's 4-pixel scrolling after it; released, the arrow
                looks raised again and nothing moves any more;
  keys          the right arrow key held down (the browser's key events):
                every frame shown is again the reference's, in order, and
                released the arrow looks raised; Escape then ends the program
                and a line saying so takes the canvas's place;
  broken-world  the page's world.bmp claims more rows than it holds: the line
                the program ends with takes the canvas's place.

Exit status 0 when the case passes, 1 when it fails, 77 when there is no page
to test (the web build has not been made: tools/web.sh --build-only).
"""
import argparse
import base64
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402  (beside this file)

SKIP = 77
TITLE = "遊戲貼圖範例"
# The right arrow is held until this many ticks show (38 steps take the box
# to the view's edge, the rest scroll), with room for the ticks that pass
# before the release arrives.
HOLD_UNTIL_TICK = 50
REFERENCE_TICKS = 100
# The keys' case holds the arrow key for the box's steps alone.
KEY_HOLD_UNTIL_TICK = 10


class Failure(Exception):
    pass


# --- the reference ------------------------------------------------------------
class Reference:
    """The in-memory display's frames: start-up, pressed, then one a tick."""

    def __init__(self, tool, folder, ticks, work):
        out = os.path.join(work, "reference")
        subprocess.run([tool, "frames", folder, str(ticks), out], check=True)
        with open(out + ".json") as f:
            meta = json.load(f)
        with open(out + ".rgba", "rb") as f:
            data = f.read()
        self.width, self.height = meta["width"], meta["height"]
        self.arrow = meta["arrow"]
        self.info = meta["frames"]
        size = self.width * self.height * 4
        self.frames = [data[i * size:(i + 1) * size] for i in range(len(self.info))]
        self.index = {frame: i for i, frame in reversed(list(enumerate(self.frames)))}

    def with_raised_arrow(self, i):
        """Frame i with the arrow as it looks at start-up, raised."""
        frame, start = bytearray(self.frames[i]), self.frames[0]
        a = self.arrow
        for y in range(a["y"], a["y"] + a["h"]):
            row = (y * self.width + a["x"]) * 4
            frame[row:row + a["w"] * 4] = start[row:row + a["w"] * 4]
        return bytes(frame)


def difference(got, want, width):
    """How two frames differ, in words: the count of differing pixels, the
    first one and the box around them all."""
    count, first, box = 0, None, None
    for i in range(0, len(want), 4):
        if got[i:i + 3] != want[i:i + 3]:
            count += 1
            x, y = (i // 4) % width, (i // 4) // width
            if first is None:
                first = f"({x}, {y}) expected #{want[i:i + 3].hex()}, got #{got[i:i + 3].hex()}"
            box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
    if not count:
        return "no difference"
    return f"{count} pixels differ, first at {first}, all within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}"


# --- the page -----------------------------------------------------------------
def wait_in_page(browser, condition, timeout=60):
    """Waits, checking at every animation frame of the page, until the
    JavaScript `condition` holds; False when it did not within `timeout`."""
    return browser.evaluate(f"""new Promise(resolve => {{
        const deadline = performance.now() + {timeout * 1000};
        const check = () => {{
            if ({condition}) resolve(true);
            else if (performance.now() > deadline) resolve(false);
            else requestAnimationFrame(check);
        }};
        check();
    }})""", timeout=timeout + 5)


READ_CANVAS = """(async () => {
    await new Promise(requestAnimationFrame);
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {w: c.width, h: c.height, rgba: btoa(s)};
})()"""


def read_canvas(browser):
    """The canvas's pixels as RGBA bytes, at the page's next animation frame."""
    canvas = browser.evaluate(READ_CANVAS)
    return canvas["w"], canvas["h"], base64.b64decode(canvas["rgba"])


def open_page(browser, server, ref):
    """Loads the page and waits until the program has sized its canvas, which
    start-up does just before it presents its first frame."""
    browser.navigate(server.url())
    sized = f"document.getElementById('canvas') && document.getElementById('canvas').width == {ref.width}" \
            f" && document.getElementById('canvas').height == {ref.height}"
    if not wait_in_page(browser, sized + " || document.querySelector('.failure')"):
        raise Failure(f"the canvas never became {ref.width} x {ref.height}")
    note = browser.evaluate("document.querySelector('.failure') && document.querySelector('.failure').textContent")
    if note:
        raise Failure(f"the page shows a failure instead of the canvas: {note}")


def check_start_up(browser, server, ref, args):
    open_page(browser, server, ref)
    w, h, rgba = read_canvas(browser)
    if args.screenshot:
        # The canvas with a margin of the page around it.
        left, top = canvas_point(browser, 0, 0)
        browser.screenshot(args.screenshot, (int(left) - 24, int(top) - 24, w + 48, h + 48))
        print(f"screenshot: {args.screenshot}")
    if rgba != ref.frames[0]:
        raise Failure(f"the canvas is not the in-memory display's start-up frame: {difference(rgba, ref.frames[0], w)}")
    print(f"canvas {w} x {h}: the in-memory display's start-up frame, every pixel")
    title = browser.evaluate("document.title")
    if title != TITLE:
        raise Failure(f"the page's title is {title!r}, expected {TITLE!r}")


def canvas_point(browser, x, y):
    """The page point of canvas pixel (x, y)'s middle, at the scale the page
    shows the canvas."""
    rect = browser.evaluate("(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                            " return [r.left, r.top, r.width / c.width, r.height / c.height]; })()")
    return rect[0] + (x + 0.5) * rect[2], rect[1] + (y + 0.5) * rect[3]


def follow_hold(browser, ref, until_tick):
    """Reads the canvas while an arrow is held down, until it shows the frame
    after `until_tick` ticks. Every frame it shows must be one of the
    reference's, never an earlier one than the last (the start-up frame until
    the press is taken); frame k + 1 is the one after tick k. Returns the
    frames seen, in order."""
    seen, last = [], 0
    deadline = time.monotonic() + 60
    while last < 1 + until_tick:
        if time.monotonic() > deadline:
            raise Failure(f"the canvas stayed at {ref.info[last]['what']} for a minute")
        _, _, rgba = read_canvas(browser)
        i = ref.index.get(rgba)
        if i is None or i < last:
            raise Failure(f"after {ref.info[last]['what']} the canvas shows no later frame of the reference: "
                          f"{difference(rgba, ref.frames[last], ref.width)} from it")
        if i != last and i > 0:
            seen.append(i)
        last = i
    return seen


def follow_release(browser, ref, last):
    """Waits for the arrow to look raised again after a release, and returns
    the reference frame the canvas then shows with its arrow raised: the one
    of the last tick."""
    a = ref.arrow
    raised = (f"(() => {{ const c = document.getElementById('canvas').getContext('2d');"
              f" const now = c.getImageData({a['x']}, {a['y']}, {a['w']}, {a['h']}).data;"
              f" return btoa(String.fromCharCode.apply(null, now)); }})()")
    start = bytearray()
    for row in range(a["y"], a["y"] + a["h"]):
        at = (row * ref.width + a["x"]) * 4
        start += ref.frames[0][at:at + a["w"] * 4]
    start_b64 = base64.b64encode(bytes(start)).decode()
    if not wait_in_page(browser, f"{raised} == '{start_b64}'", timeout=20):
        raise Failure("after the release the arrow never looked raised again")
    _, _, released = read_canvas(browser)
    matches = [i for i in range(last, len(ref.frames)) if released == ref.with_raised_arrow(i)]
    if not matches:
        raise Failure(f"after the release the canvas is not a reference frame with the arrow raised: "
                      f"{difference(released, ref.with_raised_arrow(last), ref.width)} from {ref.info[last]['what']}")
    return matches[0], released


def open_at_start_up(browser, server, ref):
    open_page(browser, server, ref)
    _, _, rgba = read_canvas(browser)
    if rgba != ref.frames[0]:
        raise Failure(f"the start-up frame differs: {difference(rgba, ref.frames[0], ref.width)}")


def check_hold(browser, server, ref, args):
    open_at_start_up(browser, server, ref)
    x, y = canvas_point(browser, ref.arrow["centre_x"], ref.arrow["centre_y"])
    browser.mouse("mouseMoved", x, y, 0)
    browser.mouse("mousePressed", x, y, 1)
    seen = follow_hold(browser, ref, HOLD_UNTIL_TICK)
    browser.mouse("mouseReleased", x, y, 0)
    final, released = follow_release(browser, ref, seen[-1])

    ticks = [ref.info[i] for i in seen if i >= 2]
    steps = [t for t in ticks if t["offset_x"] == ref.info[0]["offset_x"]]
    scrolls = [t for t in ticks if t["offset_x"] != ref.info[0]["offset_x"]]
    print(f"held: the canvas showed {len(seen)} of the reference's frames in order, "
          f"{ref.info[seen[0]]['what']} to {ref.info[seen[-1]]['what']}; released after {ref.info[final]['what']}")
    print("box x: " + " ".join(str(t["box_x"]) for t in steps))
    print("world offset x: " + " ".join(str(t["offset_x"]) for t in scrolls))
    if len(steps) < 5 or len(scrolls) < 2:
        raise Failure(f"too few frames seen to tell the steps ({len(steps)}) and the scrolling ({len(scrolls)})")
    if ref.info[final]["box_x"] != 307:
        raise Failure(f"the box ended at x {ref.info[final]['box_x']}, expected the last place that fits, 307")

    # Nothing moves any more: ten ticks' time later the canvas is the same.
    browser.evaluate("(async () => { const end = performance.now() + 360;"
                     " while (performance.now() < end) await new Promise(requestAnimationFrame); })()")
    _, _, later = read_canvas(browser)
    if later != released:
        raise Failure(f"released, the canvas still changed: {difference(later, released, ref.width)}")


def check_keys(browser, server, ref, args):
    open_at_start_up(browser, server, ref)
    # The right arrow key holds the right arrow button down as the mouse does.
    browser.key("keyDown", "ArrowRight", 39)
    seen = follow_hold(browser, ref, KEY_HOLD_UNTIL_TICK)
    browser.key("keyUp", "ArrowRight", 39)
    final, _ = follow_release(browser, ref, seen[-1])
    print(f"right arrow key: the canvas showed {len(seen)} of the reference's frames in order; "
          f"released after {ref.info[final]['what']}")
    # Escape closes the window: the program ends, and the page says so.
    browser.key("keyDown", "Escape", 27)
    if not wait_in_page(browser, "document.querySelector('.ended')", timeout=20):
        raise Failure("after Escape the page never said that the program ended")
    shown = browser.evaluate("document.querySelector('.ended').textContent")
    canvases = browser.evaluate("document.getElementsByTagName('canvas').length")
    print(f"after Escape the page shows: {shown}")
    if canvases != 0:
        raise Failure(f"{canvases} canvas is still on the page after Escape")


def broken_world(bitmaps):
    """The sample world.bmp with its height doubled: a file cut short."""
    with open(os.path.join(bitmaps, "world.bmp"), "rb") as f:
        data = bytearray(f.read())
    (height,) = struct.unpack_from("<i", data, 22)
    struct.pack_into("<i", data, 22, 2 * height)
    return bytes(data)


def package_with(site, name, contents):
    """The site's data package (gzip'ed) with the file `name` replaced by
    `contents` of the same length."""
    with open(os.path.join(site, "sprite-demo.js")) as f:
        script = f.read()
    found = re.search(r'\{"filename":\s*"' + re.escape(name) + r'",\s*"start":\s*(\d+),\s*"end":\s*(\d+)', script)
    if not found:
        raise Failure(f"sprite-demo.js lists no {name} in its data package")
    start, end = int(found.group(1)), int(found.group(2))
    if end - start != len(contents):
        raise Failure(f"{name} in the package is {end - start} bytes, the replacement {len(contents)}")
    with open(os.path.join(site, "sprite-demo.data"), "rb") as f:
        package = bytearray(gzip.decompress(f.read()))
    package[start:end] = contents
    return gzip.compress(bytes(package), 9, mtime=0)


def check_broken_world(browser, server, ref, args, expected):
    browser.navigate(server.url())
    if not wait_in_page(browser, "document.querySelector('.failure')"):
        raise Failure("the page never showed a failure")
    shown = browser.evaluate("document.querySelector('.failure').textContent")
    canvases = browser.evaluate("document.getElementsByTagName('canvas').length")
    if args.screenshot:
        browser.screenshot(args.screenshot)
    print(f"the page shows: {shown}")
    if shown != expected:
        raise Failure(f"the page shows {shown!r}, expected the program's line {expected!r}")
    if canvases != 0:
        raise Failure(f"{canvases} canvas is still on the page beside the message")


# --- the run ------------------------------------------------------------------
def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=["start-up", "hold", "keys", "broken-world"])
    parser.add_argument("--site", required=True, help="the web build's site folder (build-web/site)")
    parser.add_argument("--reference", required=True, help="the web_reference program")
    parser.add_argument("--bitmaps", required=True, help="the folder of the sample world.bmp and ship01.bmp")
    parser.add_argument("--screenshot", help="also save a screenshot of the page here")
    args = parser.parse_args()

    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"SKIP: no web page in {args.site}; tools/web.sh --build-only builds it (tools/test.sh does)")
        return SKIP
    site = os.path.abspath(args.site)
    work = tempfile.mkdtemp(prefix="sprite-demo-web-test-")
    browser = server = None
    try:
        replaced, expected = {}, None
        if args.case == "broken-world":
            world = broken_world(args.bitmaps)
            folder = os.path.join(work, "sprite-demo")
            os.mkdir(folder)
            with open(os.path.join(folder, "world.bmp"), "wb") as f:
                f.write(world)
            shutil.copy(os.path.join(args.bitmaps, "ship01.bmp"), folder)
            line = subprocess.run([args.reference, "failure", folder], check=True, capture_output=True,
                                  text=True).stdout.strip()
            if not line:
                raise Failure("the program starts with the broken world.bmp on the in-memory display")
            # The page's program folder is /sprite-demo.
            expected = line.replace(folder, "/sprite-demo")
            replaced["/sprite-demo.data"] = package_with(site, "/sprite-demo/world.bmp", world)
        ticks = {"hold": REFERENCE_TICKS, "keys": REFERENCE_TICKS}.get(args.case, 0)
        ref = Reference(args.reference, args.bitmaps, ticks, work)
        server = devtools.PageServer(site, replaced)
        browser = devtools.Browser()
        if args.case == "start-up":
            check_start_up(browser, server, ref, args)
        elif args.case == "hold":
            check_hold(browser, server, ref, args)
        elif args.case == "keys":
            check_keys(browser, server, ref, args)
        else:
            check_broken_world(browser, server, ref, args, expected)
        problems = browser.problems()
        if args.case == "broken-world":
            # The program writes its line to standard error, the console.
            problems = [p for p in problems if p != f"console error: {expected}"]
        if problems:
            raise Failure("the page reported problems:\n  " + "\n  ".join(problems))
    except (Failure, RuntimeError, subprocess.CalledProcessError) as error:
        print(f"FAIL ({args.case}): {error}")
        if browser:
            for level, text in browser.console():
                print(f"  console.{level}: {text}")
            print("  chromium's log ends:\n    " + "\n    ".join(browser.log_tail()))
        return 1
    finally:
        if browser:
            browser.close()
        if server:
            server.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"PASS ({args.case})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
