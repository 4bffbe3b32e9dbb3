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
                and a line saying so takes the canvas's place, with a button
                that starts it again, at the start-up frame;
  broken-world  the page's world.bmp claims more rows than it holds: the line
                the program ends with takes the canvas's place;
  touch         a phone: a finger held on the right arrow moves the box and
                then the world, lifted it stops; a second finger takes the
                mouse from the first and, lifted, hands it back; a cancelled
                touch releases;
  focus         the right arrow key held while another tab comes to the
                front: back on the page nothing moves;
  shortcuts     keys with Ctrl, Alt or Meta (Alt+Left, the browser's Back)
                and keys the program has no use for are left to the browser,
                the program's keys are not;
  screens       windows 320 to 1280 pixels wide at densities 1 to 3: no
                sideways scroll, the canvas at the largest whole number of
                device pixels a pixel that fits, the screenshot the start-up
                frame in whole blocks, presses landing on the pixel under them;
  full-screen   the button puts the canvas in full screen, where Escape is
                the browser's;
  throttled-load  over a 1.6 Mbit/s, 150 ms line: the status line counts up,
                then the start-up frame; at most 1.6 MB on the wire;
  file          opened as a file, the page says how to open it;
  site          the site holds what a static host needs and the licences, and
                the server serves nothing else.

Exit status 0 when the case passes, 1 when it fails, 77 when there is no page
to test (the web build has not been made: tools/web.sh --build-only).
"""
import argparse
import base64
import gzip
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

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
    const c = document.getElementById('%s');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {w: c.width, h: c.height, rgba: btoa(s)};
})()"""


def read_canvas(browser, canvas_id="canvas"):
    """The canvas's pixels as RGBA bytes, at the page's next animation frame."""
    canvas = browser.evaluate(READ_CANVAS % canvas_id)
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


def follow_hold(browser, ref, until_tick, since=0):
    """Reads the canvas while an arrow is held down, until it shows the frame
    after `until_tick` ticks. Every frame it shows must be one of the
    reference's, never an earlier one than the last (until the press is
    taken, the frame `since` shows, the start-up frame or one with the arrow
    raised after a release); frame k + 1 is the one after tick k. Returns the
    frames seen, in order."""
    seen, last = [], since
    waiting = {ref.frames[since], ref.with_raised_arrow(since)}
    deadline = time.monotonic() + 60
    while last < 1 + until_tick:
        if time.monotonic() > deadline:
            raise Failure(f"the canvas stayed at {ref.info[last]['what']} for a minute")
        _, _, rgba = read_canvas(browser)
        if rgba in waiting and last == since:
            continue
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


def stays(browser, ref, shown, after):
    """Checks that the canvas, showing `shown`, shows it still ten ticks'
    time later: nothing moves `after` what happened."""
    browser.evaluate("(async () => { const end = performance.now() + 360;"
                     " while (performance.now() < end) await new Promise(requestAnimationFrame); })()")
    _, _, later = read_canvas(browser)
    if later != shown:
        raise Failure(f"{after}, the canvas still changed: {difference(later, shown, ref.width)}")


def check_steps_then_scrolling(ref, seen, final, how):
    """The frames seen while the right arrow was held through the box's
    steps to the view's edge and on into the world's scrolling."""
    ticks = [ref.info[i] for i in seen if i >= 2]
    steps = [t for t in ticks if t["offset_x"] == ref.info[0]["offset_x"]]
    scrolls = [t for t in ticks if t["offset_x"] != ref.info[0]["offset_x"]]
    print(f"{how}: the canvas showed {len(seen)} of the reference's frames in order, "
          f"{ref.info[seen[0]]['what']} to {ref.info[seen[-1]]['what']}; released after {ref.info[final]['what']}")
    print("box x: " + " ".join(str(t["box_x"]) for t in steps))
    print("world offset x: " + " ".join(str(t["offset_x"]) for t in scrolls))
    if len(steps) < 5 or len(scrolls) < 2:
        raise Failure(f"too few frames seen to tell the steps ({len(steps)}) and the scrolling ({len(scrolls)})")
    if ref.info[final]["box_x"] != 307:
        raise Failure(f"the box ended at x {ref.info[final]['box_x']}, expected the last place that fits, 307")


def check_hold(browser, server, ref, args):
    open_at_start_up(browser, server, ref)
    x, y = canvas_point(browser, ref.arrow["centre_x"], ref.arrow["centre_y"])
    browser.mouse("mouseMoved", x, y, 0)
    browser.mouse("mousePressed", x, y, 1)
    seen = follow_hold(browser, ref, HOLD_UNTIL_TICK)
    browser.mouse("mouseReleased", x, y, 0)
    final, released = follow_release(browser, ref, seen[-1])
    check_steps_then_scrolling(ref, seen, final, "held")
    stays(browser, ref, released, "released")


def check_touch(browser, server, ref, args):
    """A phone's screen: a finger held on the right arrow holds it as the
    left button does; a second finger takes the mouse, as a new press, and
    lifted gives it back to the first."""
    browser.viewport(390, 844, 3)
    open_at_start_up(browser, server, ref)
    x, y = canvas_point(browser, ref.arrow["centre_x"], ref.arrow["centre_y"])
    browser.touch("touchStart", [(1, x, y)])
    seen = follow_hold(browser, ref, HOLD_UNTIL_TICK)
    browser.touch("touchEnd", [])
    final, released = follow_release(browser, ref, seen[-1])
    check_steps_then_scrolling(ref, seen, final, "a finger held")
    stays(browser, ref, released, "the finger lifted")

    browser.touch("touchStart", [(1, x, y)])
    last = follow_hold(browser, ref, final + 4, since=final)[-1]
    # A second finger on the view, where a press holds nothing.
    vx, vy = canvas_point(browser, 100, 60)
    browser.touch("touchStart", [(1, x, y), (2, vx, vy)])
    paused, shown = follow_release(browser, ref, last)
    stays(browser, ref, shown, "with a second finger on the view")
    browser.touch("touchEnd", [(2, vx, vy)])
    again = follow_hold(browser, ref, paused + 4, since=paused)
    browser.touch("touchEnd", [])
    stopped, shown = follow_release(browser, ref, again[-1])
    stays(browser, ref, shown, "both fingers lifted")
    print(f"two fingers: the first held to {ref.info[last]['what']}; the second, on the view, stopped it at "
          f"{ref.info[paused]['what']}; lifted, the first held on to {ref.info[stopped]['what']}")

    # A touch the browser cancels releases the arrow as lifting it does.
    browser.touch("touchStart", [(1, x, y)])
    held = follow_hold(browser, ref, stopped + 3, since=stopped)
    browser.touch("touchCancel", [])
    cancelled, shown = follow_release(browser, ref, held[-1])
    stays(browser, ref, shown, "the touch cancelled")
    print(f"a cancelled touch: held to {ref.info[held[-1]]['what']}, released after {ref.info[cancelled]['what']}")


def check_focus(browser, server, ref, args):
    """The right arrow key held while the person switches to another tab:
    the release goes there, and back on the page nothing moves."""
    open_at_start_up(browser, server, ref)
    browser.key("keyDown", "ArrowRight", 39)
    seen = follow_hold(browser, ref, KEY_HOLD_UNTIL_TICK)
    other = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    browser.call("Target.activateTarget", {"targetId": other})
    state = browser.evaluate("[document.hasFocus(), document.visibilityState]")
    print(f"another tab in front: the page has the focus {state[0]}, is {state[1]}")
    if state[0]:
        raise Failure("the page kept the focus with another tab in front")
    browser.call("Target.activateTarget", {"targetId": browser.target})
    browser.call("Target.closeTarget", {"targetId": other})
    final, released = follow_release(browser, ref, seen[-1])
    stays(browser, ref, released, "back on the page")
    # The key's release, which went elsewhere, is no second one.
    browser.key("keyUp", "ArrowRight", 39)
    stays(browser, ref, released, "after the late release")
    print(f"the key held to {ref.info[seen[-1]]['what']}; the lost focus released it after "
          f"{ref.info[final]['what']}")
    # Pressed again, it holds again.
    browser.key("keyDown", "ArrowRight", 39)
    again = follow_hold(browser, ref, final + 3, since=final)
    browser.key("keyUp", "ArrowRight", 39)
    follow_release(browser, ref, again[-1])


# Keys and whether the page keeps them from the browser: the program's keys
# alone, and those not with Ctrl, Alt or Meta (DevTools modifiers: 1 Alt,
# 2 Ctrl, 4 Meta, 8 Shift).
SHORTCUTS = [
    ("Alt+Left (Back)", "ArrowLeft", 37, 1, False),
    ("Ctrl+Right", "ArrowRight", 39, 2, False),
    ("Meta+Right", "ArrowRight", 39, 4, False),
    ("Ctrl+Alt+Down", "ArrowDown", 40, 3, False),
    ("Page Down", "PageDown", 34, 0, False),
    ("Shift+Right", "ArrowRight", 39, 8, True),
    ("Right", "ArrowRight", 39, 0, True),
]


def check_shortcuts(browser, server, ref, args):
    open_at_start_up(browser, server, ref)
    # Listening after the program, so the default is as the program left it.
    browser.evaluate("window.keysSeen = []; window.addEventListener('keydown', e => keysSeen.push(e.defaultPrevented)); 0")
    at = 0  # the reference frame the canvas shows, its arrow raised
    for name, key, code, modifiers, programs in SHORTCUTS:
        _, _, shown = read_canvas(browser)
        browser.key("keyDown", key, code, modifiers)
        prevented = browser.evaluate("keysSeen.pop()")
        if programs:
            held = follow_hold(browser, ref, at + 2, since=at)
            browser.key("keyUp", key, code, modifiers)
            at, _ = follow_release(browser, ref, held[-1])
        else:
            browser.key("keyUp", key, code, modifiers)
            stays(browser, ref, shown, f"after {name}")  # the program left the key alone
        print(f"{name}: {'the program moved the ship' if programs else 'nothing moved'}, the default "
              f"{'prevented' if prevented else 'left to the browser'}")
        if prevented != programs:
            raise Failure(f"{name}: the page {'did not prevent' if programs else 'prevented'} the browser's default")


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
    # Ended, the program leaves the keys to the page: an arrow scrolls it.
    browser.evaluate("window.keysSeen = []; window.addEventListener('keydown', e => keysSeen.push(e.defaultPrevented)); 0")
    browser.key("keyDown", "ArrowDown", 40)
    browser.key("keyUp", "ArrowDown", 40)
    if browser.evaluate("keysSeen.pop()"):
        raise Failure("ended, the program still keeps the arrow keys from the page")
    # Its button starts the program again: the start-up frame, and the keys
    # work again.
    button = browser.evaluate("(() => { const r = document.querySelector('.ended button').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.mouse("mouseMoved", *button, 0)
    browser.mouse("mousePressed", *button, 1)
    browser.mouse("mouseReleased", *button, 0)
    if not wait_in_page(browser, "document.getElementById('canvas') && !document.getElementById('canvas').hidden"
                                 " && !document.querySelector('.ended')", timeout=20):
        raise Failure("after the button the canvas never came back")
    _, _, rgba = read_canvas(browser)
    if rgba != ref.frames[0]:
        raise Failure(f"started again, the canvas is not the start-up frame: {difference(rgba, ref.frames[0], ref.width)}")
    browser.key("keyDown", "ArrowRight", 39)
    seen = follow_hold(browser, ref, 3)
    browser.key("keyUp", "ArrowRight", 39)
    follow_release(browser, ref, seen[-1])
    print("started again: the start-up frame, every pixel, and the right arrow key holds the arrow")


# Windows of the screens people carry and sit at (CSS pixels), each at four
# densities; and the phone turned on its side.
SCREENS = [(320, 568), (390, 844), (768, 1024), (1280, 800)]
DENSITIES = [1, 1.5, 2, 3]
TURNED = (844, 390, 3)

LAYOUT = """(() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    const box = document.getElementById('screen');
    return {scroll_width: document.documentElement.scrollWidth, width: document.documentElement.clientWidth,
            height: document.documentElement.clientHeight, room: box.clientWidth,
            left: r.left, top: r.top, css_width: r.width, css_height: r.height,
            rendering: getComputedStyle(c).imageRendering, dpr: devicePixelRatio};
})()"""


def settle(browser):
    """Two of the page's animation frames: time to lay out and paint."""
    browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(0))))")


def layout_at(browser, ref, width, height, dpr):
    """Emulates the screen, checks that the page has no horizontal scroll and
    that the canvas is shown at the largest whole number of device pixels per
    canvas pixel that fits (or, where none does, shrunk to the room), and
    returns the layout and that number (0 when shrunk)."""
    browser.viewport(width, height)
    # Laid out anew (the resize comes at the page's next frame), then the
    # canvas scrolled into the window whole.
    settle(browser)
    browser.evaluate("document.getElementById('canvas').scrollIntoView({block: 'nearest'}), 0")
    settle(browser)
    at = browser.evaluate(LAYOUT)
    where = f"at {width} x {height}, {dpr} device pixels a pixel"
    if at["scroll_width"] > at["width"]:
        raise Failure(f"{where} the page scrolls sideways: {at['scroll_width']} wide in {at['width']}")
    # The browser lays out in 64ths of a CSS pixel, and paints an edge at
    # the nearest device pixel: the sizes come within a few hundredths of a
    # device pixel of whole blocks.
    device_width, device_height = at["css_width"] * dpr, at["css_height"] * dpr
    k = round(device_width / ref.width)
    if k >= 1 and abs(device_width - ref.width * k) < 0.05:
        if abs(device_height - ref.height * k) > 0.05:
            raise Failure(f"{where} the canvas is {device_width} x {device_height} device pixels, not {k} a pixel")
        if ref.width * (k + 1) / dpr <= at["room"] and ref.height * (k + 1) / dpr <= at["height"]:
            raise Failure(f"{where} the canvas is shown at {k} device pixels a pixel where {k + 1} fit")
        if at["rendering"] != "pixelated":
            raise Failure(f"{where} the canvas is drawn {at['rendering']}, not pixelated")
    elif device_width > ref.width:
        raise Failure(f"{where} a canvas pixel is {device_width / ref.width} device pixels wide, not a whole number")
    else:
        k = 0
        if ref.width / dpr <= at["room"] and ref.height / dpr <= at["height"]:
            raise Failure(f"{where} the canvas is shrunk though a pixel a pixel fits")
        if abs(at["css_width"] - at["room"]) > 0.05 and abs(at["css_height"] - at["height"]) > 0.05:
            raise Failure(f"{where} the shrunk canvas ({at['css_width']} x {at['css_height']}) does not fill "
                          f"the room ({at['room']} x {at['height']})")
    if at["left"] < -1e-3 or at["left"] + at["css_width"] > at["width"] + 1e-3:
        raise Failure(f"{where} the canvas ({at['left']} to {at['left'] + at['css_width']}) sticks out of the page")
    return at, k


def painted_edge(css, dpr):
    """The device pixel where the browser paints an edge laid out at `css`:
    the nearest, a half rounded up."""
    return math.floor(css * dpr + 0.5)


def check_screens(browser, server, ref, args):
    """At every screen, in a browser of each density: no sideways scroll,
    the canvas at the largest whole number of device pixels a pixel that
    fits, the screenshot the start-up frame in whole blocks, and presses
    landing on the canvas pixel under them."""
    for dpr in DENSITIES:
        screens = [(w, h) for w, h in SCREENS] + ([TURNED[:2]] if dpr == TURNED[2] else [])
        dense = devtools.Browser(dpr) if dpr != 1 else browser
        try:
            check_screens_at(dense, server, ref, args, dpr, screens)
            if dense.problems():
                raise Failure(f"at {dpr} device pixels a pixel the page reported problems:\n  "
                              + "\n  ".join(dense.problems()))
        finally:
            if dense is not browser:
                dense.close()


def check_screens_at(browser, server, ref, args, dpr, screens):
    from PIL import Image  # python3-pil, which tools/install-deps.sh test installs
    import io

    open_at_start_up(browser, server, ref)
    if browser.evaluate("devicePixelRatio") != dpr:
        raise Failure(f"the browser started for {dpr} device pixels a pixel has {browser.evaluate('devicePixelRatio')}")
    start = Image.frombytes("RGBA", (ref.width, ref.height), ref.frames[0]).convert("RGB")
    for width, height in screens:
        at, k = layout_at(browser, ref, width, height, dpr)
        shown = f"{at['css_width']:.2f} x {at['css_height']:.2f} CSS pixels"
        if not k:
            print(f"{width} x {height} at {dpr}: shrunk to {shown}, drawn {at['rendering']}")
            continue
        # The screenshot's pixels where the canvas is: each canvas pixel a
        # k x k block of the start-up frame's pixel.
        shot = Image.open(io.BytesIO(browser.screenshot_png())).convert("RGB")
        if browser.evaluate(LAYOUT) != at:
            raise Failure(f"at {width} x {height}, {dpr} the layout still changed two frames after the resize")
        left, top = painted_edge(at["left"], dpr), painted_edge(at["top"], dpr)
        got = shot.crop((left, top, left + ref.width * k, top + ref.height * k))
        want = start.resize((ref.width * k, ref.height * k), Image.NEAREST)
        if got.tobytes() != want.tobytes():
            if args.screenshot:
                shot.save(args.screenshot)
            raise Failure(f"at {width} x {height}, {dpr} device pixels a pixel, the screenshot is not the start-up "
                          f"frame in blocks of {k}: "
                          f"{difference(got.convert('RGBA').tobytes(), want.convert('RGBA').tobytes(), ref.width * k)}")
        print(f"{width} x {height} at {dpr}: {k} x {k} device pixels a pixel ({shown}), every block the start-up "
              f"frame's pixel")

    # A press lands on the canvas pixel under it at every scale: on the
    # arrow's first column it holds the arrow, one device pixel to the left
    # it does not.
    a = ref.arrow
    for width, height in screens:
        at, k = layout_at(browser, ref, width, height, dpr)
        y = at["top"] + (a["centre_y"] + 0.5) * at["css_height"] / ref.height
        if k:
            edge = painted_edge(at["left"], dpr) + a["x"] * k
            inside, outside = (edge + 0.5) / dpr, (edge - 0.5) / dpr
        else:
            scale = at["css_width"] / ref.width
            inside, outside = at["left"] + (a["x"] + 0.1) * scale, at["left"] + (a["x"] - 0.1) * scale
        for x, holds in ((outside, False), (inside, True)):
            browser.mouse("mouseMoved", x, y, 0)
            browser.mouse("mousePressed", x, y, 1)
            settle(browser)
            pressed = not arrow_looks_raised(browser, ref)
            browser.mouse("mouseReleased", x, y, 0)
            if pressed != holds:
                raise Failure(f"at {width} x {height}, {dpr} device pixels a pixel, a press at x {x:.4f} "
                              f"{'did not hold' if holds else 'held'} the arrow, whose first column is canvas "
                              f"pixel {a['x']}")
            if not wait_in_page(browser, arrow_raised_test(ref), timeout=20):
                raise Failure(f"at {width} x {height}, {dpr}: released, the arrow stayed pressed")
    print(f"at {dpr}: at all {len(screens)} screens a press one device pixel left of the arrow missed it, on its "
          f"first column held it")


def click(browser, selector):
    """A real click of the left button in the middle of the element."""
    x, y = browser.evaluate(f"(() => {{ const r = document.querySelector('{selector}').getBoundingClientRect();"
                            f" return [r.left + r.width / 2, r.top + r.height / 2]; }})()")
    browser.mouse("mouseMoved", x, y, 0)
    browser.mouse("mousePressed", x, y, 1)
    browser.mouse("mouseReleased", x, y, 0)


def check_full_screen(browser, server, ref, args):
    """The button under the canvas puts the screen box (the canvas) in full
    screen, laid out for the screen; there Escape is the browser's, which
    leaves full screen, not the program's."""
    open_at_start_up(browser, server, ref)
    click(browser, "#fullscreen")
    if not wait_in_page(browser, "document.fullscreenElement === document.getElementById('screen')", timeout=20):
        raise Failure("the full screen button did not put the canvas in full screen")
    settle(browser)
    at = browser.evaluate(LAYOUT)
    k = round(at["css_width"] * at["dpr"] / ref.width)
    screen = browser.evaluate("[screen.width, screen.height]")
    label = browser.evaluate("document.getElementById('fullscreen').textContent")
    print(f"full screen on a {screen[0]} x {screen[1]} screen: the canvas {at['css_width']} x {at['css_height']}, "
          f"{k} device pixels a pixel; the button says {label!r}")
    if k < 1 or ref.width * (k + 1) / at["dpr"] <= screen[0] and ref.height * (k + 1) / at["dpr"] <= screen[1]:
        raise Failure(f"in full screen the canvas is not at the largest whole scale that fits the screen: {at}")
    _, _, rgba = read_canvas(browser)
    if rgba != ref.frames[0]:
        raise Failure(f"in full screen the canvas changed: {difference(rgba, ref.frames[0], ref.width)}")
    browser.key("keyDown", "Escape", 27)
    browser.key("keyUp", "Escape", 27)
    settle(browser)
    if browser.evaluate("!!document.querySelector('.ended') || !document.getElementById('canvas')"):
        raise Failure("Escape in full screen ended the program")
    browser.evaluate("document.fullscreenElement ? document.exitFullscreen().then(() => 0) : 0")
    if not wait_in_page(browser, "!document.fullscreenElement", timeout=20):
        raise Failure("the page never left full screen")
    label = browser.evaluate("document.getElementById('fullscreen').textContent")
    if label != "Full screen":
        raise Failure(f"out of full screen, the button says {label!r}")
    # Escape out of full screen is the program's again.
    browser.key("keyDown", "Escape", 27)
    if not wait_in_page(browser, "document.querySelector('.ended')", timeout=20):
        raise Failure("after full screen, Escape no longer ends the program")
    print("Escape in full screen left the program running; out of it, Escape ended it")


def arrow_raised_test(ref):
    """JavaScript that holds when the arrow looks as at start-up, raised."""
    a = ref.arrow
    start = bytearray()
    for row in range(a["y"], a["y"] + a["h"]):
        at = (row * ref.width + a["x"]) * 4
        start += ref.frames[0][at:at + a["w"] * 4]
    return (f"(() => {{ const c = document.getElementById('canvas').getContext('2d');"
            f" const now = c.getImageData({a['x']}, {a['y']}, {a['w']}, {a['h']}).data;"
            f" return btoa(String.fromCharCode.apply(null, now)); }})() == '{base64.b64encode(bytes(start)).decode()}'")


def arrow_looks_raised(browser, ref):
    return browser.evaluate(arrow_raised_test(ref))


# The throttled line: 1.6 Mbit/s each way, 150 ms each way.
THROTTLE = {"offline": False, "latency": 150, "downloadThroughput": 200_000, "uploadThroughput": 200_000}
# The most the page may take on the wire, all its files together.
MOST_BYTES = 1_600_000
LOADING = re.compile(r"^Loading (\d+\.\d) of (\d+\.\d) MB$")


def check_throttled_load(browser, server, ref, args):
    """The page over a slow line: a status line that counts the megabytes
    from the first look until the first frame, then the exact start-up
    frame. Prints what came over the wire and when the first frame came."""
    browser.call("Network.enable", {}, browser.session)
    browser.call("Network.setCacheDisabled", {"cacheDisabled": True}, browser.session)
    browser.call("Network.emulateNetworkConditions", THROTTLE, browser.session)
    browser.navigate(server.url())
    look = """(() => { const s = document.getElementById('status'), c = document.getElementById('canvas');
        return [s ? s.textContent : null, !!s && !s.hidden, !!c && !c.hidden]; })()"""
    lines, counts = [], []
    deadline = time.monotonic() + 60
    while True:
        text, status_shown, canvas_shown = browser.evaluate(look)
        if canvas_shown:
            break
        if time.monotonic() > deadline:
            raise Failure(f"the canvas never showed; the status line said {text!r}")
        if text is not None:
            if not status_shown:
                raise Failure(f"the status line is hidden before the first frame, saying {text!r}")
            if not lines or lines[-1] != text:
                lines.append(text)
            found = LOADING.match(text)
            if found:
                counts.append((float(found.group(1)), float(found.group(2))))
            elif text not in ("Loading…", "Starting…"):
                raise Failure(f"the status line says {text!r}")
        time.sleep(0.1)
    if browser.evaluate("!document.getElementById('status').hidden"):
        raise Failure("the status line stayed beside the canvas")
    _, _, rgba = read_canvas(browser)
    if rgba != ref.frames[0]:
        raise Failure(f"the first frame is not the start-up frame: {difference(rgba, ref.frames[0], ref.width)}")
    first_frame = browser.evaluate("performance.getEntriesByName('first-frame')[0].startTime")
    print("the status line said, in turn: " + " | ".join(lines[:3] + ["..."] + lines[-3:]) if len(lines) > 7
          else "the status line said, in turn: " + " | ".join(lines))
    if len(counts) < 5 or counts != sorted(counts) or len({total for _, total in counts}) != 1:
        raise Failure(f"the status line did not count up to one total: {counts}")

    urls, sizes = {}, {}
    for event in browser.events:
        params = event.get("params", {})
        if event["method"] == "Network.responseReceived":
            urls[params["requestId"]] = params["response"]["url"].rsplit("/", 1)[-1] or "index.html"
        elif event["method"] == "Network.loadingFinished":
            sizes[params["requestId"]] = params["encodedDataLength"]
    wire = {}
    for request, size in sizes.items():
        wire[urls.get(request, request)] = wire.get(urls.get(request, request), 0) + size
    total = sum(wire.values())
    print("on the wire: " + ", ".join(f"{name} {size}" for name, size in sorted(wire.items()))
          + f"; {total} bytes in all")
    print(f"first frame {first_frame / 1000:.2f} s after the navigation began "
          f"(1.6 Mbit/s, 150 ms latency)")
    if total > MOST_BYTES:
        raise Failure(f"the page took {total} bytes on the wire, more than {MOST_BYTES}")


def check_file(browser, server, ref, args):
    """Opened as a file, the page says in one line how to open it."""
    browser.navigate("file://" + os.path.join(os.path.abspath(args.site), "index.html"))
    said = "document.getElementById('status') && document.getElementById('status').textContent.includes('HTTP')"
    if not wait_in_page(browser, said, timeout=20):
        raise Failure("opened as a file, the page never said that it must be served over HTTP")
    text = browser.evaluate("document.getElementById('status').textContent")
    print(f"opened as a file, the page says: {text}")
    if "\n" in text or "tools/web.sh" not in text:
        raise Failure(f"the line is not one line naming tools/web.sh: {text!r}")
    if browser.evaluate("!document.getElementById('canvas').hidden"):
        raise Failure("the canvas shows beside the line")


# What the site holds: what a static host serves, nothing of the build.
SITE_FILES = ["favicon.png", "index.html", "licences.txt", "sprite-demo.data", "sprite-demo.js", "sprite-demo.wasm"]
# A line of each licence the page carries, as its text has it.
LICENCE_LINES = {
    "the program (MIT)": "Permission is hereby granted, free of charge, to any person obtaining a copy",
    "SDL2 and SDL2_ttf (zlib)": "This software is provided 'as-is', without any express or implied",
    "FreeType (FTL)": "The FreeType Project LICENSE",
    "FreeType's credit": "Portions of this software are copyright (C) 2022 The FreeType Project",
    "HarfBuzz (MIT)": "Permission is hereby granted, without written agreement and without",
    "AR PL UMing (Arphic)": "ARPHIC PUBLIC LICENSE",
    "Emscripten (MIT and LLVM's Apache 2.0)": "Apache License",
}


def check_site(browser, server, ref, args):
    names = sorted(os.listdir(args.site))
    print("the site holds: " + " ".join(names))
    if names != SITE_FILES:
        raise Failure(f"the site holds {names}, expected {SITE_FILES}")
    with open(os.path.join(args.site, "licences.txt"), encoding="utf-8") as f:
        licences = f.read()
    for what, line in LICENCE_LINES.items():
        if line not in licences:
            raise Failure(f"licences.txt lacks the licence of {what}: no line {line!r}")
    for name in ("SDL2 ", "FreeType ", "HarfBuzz ", "SDL2_ttf ", "AR PL UMing ", "Emscripten "):
        if f"\n{name}" not in licences:
            raise Failure(f"licences.txt has no section of {name.strip()}")
    print(f"licences.txt: {len(licences)} characters, the licences of " + ", ".join(LICENCE_LINES))
    # The face's own licence record is kept in the page's copy of it.
    with open(os.path.join(args.site, "sprite-demo.data"), "rb") as f:
        package = gzip.decompress(f.read())
    if "ARPHIC PUBLIC LICENSE".encode("utf-16-be") not in package:
        raise Failure("the page's caption face lost its licence record")
    with open(os.path.join(args.site, "favicon.png"), "rb") as f, \
            open(os.path.join(args.bitmaps, "assets", "icons", "sprite-demo-48.png"), "rb") as g:
        if f.read() != g.read():
            raise Failure("the favicon is not the program's 48-pixel icon")

    # The page links both; the server serves them, and nothing but the site.
    open_at_start_up(browser, server, ref)
    links = browser.evaluate("[document.querySelector('link[rel=icon]').href, document.querySelector('footer a').href]")
    if [link.rsplit("/", 1)[-1] for link in links] != ["favicon.png", "licences.txt"]:
        raise Failure(f"the page links {links}, expected the favicon and licences.txt")
    asked = {}
    for path in ["/", "/licences.txt", "/favicon.png", "/CMakeCache.txt", "/compile_commands.json", "/host/",
                 "/page-files/sprite-demo/world.bmp", "/../CMakeCache.txt", "/sprite-demo.html"]:
        try:
            with urllib.request.urlopen(server.url(path[1:])) as answer:
                asked[path] = f"{answer.status} {answer.headers['Content-Type']}"
        except urllib.error.HTTPError as error:
            asked[path] = f"{error.code} {error.headers['Content-Type']}"
    print("the server answers: " + "; ".join(f"{p} {a}" for p, a in asked.items()))
    for path in ["/", "/licences.txt", "/favicon.png"]:
        if not asked[path].startswith("200 "):
            raise Failure(f"the server answers {path} with {asked[path]}")
    for path in list(asked)[3:]:
        if not asked[path].startswith("404 "):
            raise Failure(f"the server answers {path}, which is no file of the site, with {asked[path]}")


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


# The learner's keys of web_reference's study case, as the DOM names them,
# and the page's buttons for them (None: the key itself).
STUDY_KEYS = [(" ", 32, "Pause"), ("s", 83, "Stages"), ("ArrowRight", 39, None), ("x", 88, "XOR method")]


def study_reference(args):
    """web_reference's study case: the main window's and the stages
    window's pixels, their sizes and the title."""
    work = tempfile.mkdtemp(prefix="sprite-demo-web-study-")
    try:
        out = os.path.join(work, "study")
        subprocess.run([args.reference, "study", args.bitmaps, out], check=True)
        with open(out + ".json") as f:
            want = json.load(f)
        with open(out + ".rgba", "rb") as f:
            rgba = f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    main_size = want["width"] * want["height"] * 4
    return want, rgba[:main_size], rgba[main_size:]


def check_study_result(browser, want, want_main, want_stages):
    """The page's title, its canvas and the stages' canvas are the
    in-memory display's."""
    shown = f"document.getElementById('canvas-2') && !document.getElementById('canvas-2').hidden" \
            f" && document.getElementById('canvas-2').width == {want['stages_width']}" \
            f" && document.getElementById('canvas-2').height == {want['stages_height']}" \
            f" && document.title == {json.dumps(want['title'])}"
    if not wait_in_page(browser, shown, timeout=20):
        size = browser.evaluate("(c => c ? c.width + ' x ' + c.height : 'none')(document.getElementById('canvas-2'))")
        raise Failure(f"the stages' canvas never showed at {want['stages_width']} x {want['stages_height']} "
                      f"(it is {size}) with the title {want['title']!r} (it is {browser.evaluate('document.title')!r})")
    for _ in range(20):
        _, _, got_stages = read_canvas(browser, "canvas-2")
        _, _, got_main = read_canvas(browser)
        if got_stages == want_stages and got_main == want_main:
            break
    if got_main != want_main:
        raise Failure(f"the canvas is not the in-memory display's: {difference(got_main, want_main, want['width'])}")
    if got_stages != want_stages:
        raise Failure("the stages' canvas is not the in-memory display's stages window: "
                      f"{difference(got_stages, want_stages, want['stages_width'])}")
    print(f"title {want['title']!r}; the canvas and the stages' canvas "
          f"({want['stages_width']} x {want['stages_height']}) are the in-memory display's, every pixel")


def check_study(browser, server, ref, args):
    """Space, S, one step right and X pressed on the page."""
    want, want_main, want_stages = study_reference(args)
    open_at_start_up(browser, server, ref)
    for key, code, _ in STUDY_KEYS:
        browser.key("keyDown", key, code)
        browser.key("keyUp", key, code)
    check_study_result(browser, want, want_main, want_stages)


def check_study_buttons(browser, server, ref, args):
    """The same with real clicks on the page's buttons under the canvas (the
    step right by its arrow key), which leave the focus where it was."""
    want, want_main, want_stages = study_reference(args)
    open_at_start_up(browser, server, ref)
    for key, code, label in STUDY_KEYS:
        if label is None:
            browser.key("keyDown", key, code)
            browser.key("keyUp", key, code)
            continue
        selector = f"#study button[data-key={json.dumps(key)}]"
        if browser.evaluate(f"document.querySelector({json.dumps(selector)}).textContent") != label:
            raise Failure(f"the button for {key!r} is not labelled {label!r}")
        # The stages' canvas, once shown, pushes the buttons down the page.
        browser.evaluate(f"document.querySelector({json.dumps(selector)}).scrollIntoView({{block: 'center'}}); 0")
        click(browser, selector)
        # The program takes the key at the page's next animation frame, and
        # what it shows may move the buttons: the next click waits for that.
        browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(0))))")
        if browser.evaluate("document.activeElement && document.activeElement.tagName") == "BUTTON":
            raise Failure(f"the {label!r} button took the focus")
    check_study_result(browser, want, want_main, want_stages)


# --- the run ------------------------------------------------------------------
CASES = {
    "start-up": check_start_up,
    "hold": check_hold,
    "keys": check_keys,
    "touch": check_touch,
    "focus": check_focus,
    "shortcuts": check_shortcuts,
    "screens": check_screens,
    "full-screen": check_full_screen,
    "throttled-load": check_throttled_load,
    "file": check_file,
    "site": check_site,
    "study": check_study,
    "study-buttons": check_study_buttons,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("case", choices=sorted(CASES) + ["broken-world"])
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
        ticks = 0 if args.case in ("start-up", "broken-world", "screens", "full-screen", "throttled-load", "file",
                                   "site") \
            else REFERENCE_TICKS
        ref = Reference(args.reference, args.bitmaps, ticks, work)
        server = devtools.PageServer(site, replaced)
        browser = devtools.Browser()
        if args.case == "broken-world":
            check_broken_world(browser, server, ref, args, expected)
        else:
            CASES[args.case](browser, server, ref, args)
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
