#!/usr/bin/env python3
"""The sample host on a machine without a display, used through a real web browser.

scripts/run-in-browser.sh runs the host in a virtual X server and prints a loopback address;
headless Chromium, driven through its DevTools protocol over a pipe, opens it, waits for the
editor on the page, draws a red stroke with mouse events, presses Save and then "Print Front and
Back Views Only". The stored row is read back from the embedded database with the stroke at its
place in the stored picture, the report page must be a PDF file in the folder the host named (the
machine is given no printer queue), and a screenshot of the page must show the tool strip and the
stroke. Exit ends the host, and with it every process the script started.

    demo_in_browser.py RUN_IN_BROWSER_SCRIPT DEMO_PROGRAM

Exits 77 (skipped) where Chromium, Xvfb, x11vnc, websockify, noVNC or ImageMagick are missing;
with TALVEN_REQUIRE_BROWSER=1 that is a failure.
TALVEN_E2E_SCREENSHOT: where to copy the page's screenshot.
"""

import base64
import ctypes
import fcntl
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

WAIT_SECONDS = float(os.environ.get("TALVEN_E2E_WAIT_SECONDS", "120"))
NOVNC_PAGE = os.path.join(os.environ.get("TALVEN_NOVNC_DIR", "/usr/share/novnc"), "vnc_lite.html")

# Places in the editor window, in pixels: the front canvas's corner, the red pen (which also takes
# the pencil), Save, "Print Front and Back Views Only" and Exit.
CANVAS = (4, 72)
RED_BUTTON = (110, 40)
SAVE_BUTTON = (635, 21)
PRINT_FRONT_BACK_BUTTON = (635, 49)
EXIT_BUTTON = (928, 34)
# The stroke, in canvas pixels (the stored picture has the canvas's size).
STROKE_FROM, STROKE_TO, STROKE_Y = 100, 300, 400
WINDOW_SIZE = (999, 741)


class Failure(Exception):
    pass


def skip(reason):
    """Skips the test where a tool is missing, or fails it where the browser test is required
    (TALVEN_REQUIRE_BROWSER=1, as on CI)."""
    if os.environ.get("TALVEN_REQUIRE_BROWSER") == "1":
        print(f"FAILED: {reason}, and TALVEN_REQUIRE_BROWSER=1 requires the browser test")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(77)


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Calls probe until it returns something true, and returns that."""
    until = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > until:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.2)


def dies_with_test(death=signal.SIGKILL):
    """In a child before it runs its program: the child gets the signal when the test dies, even
    by a signal the test cannot handle (Linux's parent-death signal)."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, death)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def find_chromium():
    configured = os.environ.get("TALVEN_CHROMIUM")
    if configured:
        return configured if shutil.which(configured) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


class DevTools:
    """Chromium driven through its DevTools protocol on a pipe: JSON messages ended by a NUL byte,
    commands on the browser's descriptor 3, answers and events on its descriptor 4. No port is
    opened, so no other user of the machine can drive this browser."""

    def __init__(self, executable, work):
        profile = os.path.join(work, "chromium-profile")
        os.mkdir(profile)
        arguments = [
            executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--remote-debugging-pipe", "--window-size=1280,900",
        ]
        # Chromium's sandbox does not start as root; an ordinary user keeps it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.append("--no-sandbox")
        arguments.append("about:blank")
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(HOME=os.path.join(work, "chromium-home"),
                           XDG_CONFIG_HOME=os.path.join(work, "chromium-home", "config"),
                           XDG_CACHE_HOME=os.path.join(work, "chromium-home", "cache"))
        os.makedirs(environment["XDG_CACHE_HOME"])

        # The four ends are moved above the low descriptors first, so that placing two of them
        # on 3 and 4 in the child cannot overwrite the other two.
        def high(fd):
            moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
            os.close(fd)
            return moved

        commands_read, commands_write = map(high, os.pipe())
        answers_read, answers_write = map(high, os.pipe())

        def place_pipe():
            dies_with_test()
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self.log = open(os.path.join(work, "chromium.log"), "wb")
        self.process = subprocess.Popen(arguments, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        preexec_fn=place_pipe, pass_fds=(3, 4))
        os.close(commands_read)
        os.close(answers_write)
        self.commands = os.fdopen(commands_write, "wb", buffering=0)
        self.answers = os.fdopen(answers_read, "rb", buffering=0)
        self.next_id = 0
        self.replies = {}
        self.lock = threading.Condition()
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()
        self.session = None

    def _read(self):
        pending = b""
        while True:
            chunk = self.answers.read(65536)
            if not chunk:
                break
            pending += chunk
            *messages, pending = pending.split(b"\0")
            for message in messages:
                decoded = json.loads(message)
                if "id" in decoded:
                    with self.lock:
                        self.replies[decoded["id"]] = decoded
                        self.lock.notify_all()
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def call(self, method, params=None, session=True):
        with self.lock:
            self.next_id += 1
            message_id = self.next_id
        message = {"id": message_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.commands.write(json.dumps(message).encode() + b"\0")
        until = time.monotonic() + WAIT_SECONDS
        with self.lock:
            while message_id not in self.replies:
                if self.closed:
                    raise Failure(f"Chromium ended during {method}: {self.log_text()}")
                if not self.lock.wait(timeout=max(0, until - time.monotonic())):
                    raise Failure(f"Chromium did not answer {method}")
            reply = self.replies.pop(message_id)
        if "error" in reply:
            raise Failure(f"{method} failed: {reply['error']}")
        return reply.get("result", {})

    def log_text(self):
        self.log.flush()
        with open(self.log.name, "rb") as log:
            return log.read().decode(errors="replace")[-2000:]

    def open_page(self, width, height):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next(target for target in targets if target["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise Failure(f"the page's script failed: {result['exceptionDetails']}")
        return result["result"].get("value")

    def mouse(self, kind, x, y, pressed=False):
        self.call("Input.dispatchMouseEvent",
                  {"type": kind, "x": x, "y": y, "button": "left",
                   "buttons": 1 if pressed else 0, "clickCount": 1})

    def close_page(self):
        """Closes the page as a person closes its tab, leaving a blank one open."""
        old = self.call("Target.getTargets", session=False)["targetInfos"]
        self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        for target in old:
            if target["type"] == "page":
                self.call("Target.closeTarget", {"targetId": target["targetId"]}, session=False)
        wait_for("the closed page to go", lambda: len(
            [target for target in self.call("Target.getTargets", session=False)["targetInfos"]
             if target["type"] == "page"]) == 1)

    def close(self):
        try:
            self.call("Browser.close", session=False)
            self.process.wait(timeout=30)
        except (Failure, OSError, subprocess.TimeoutExpired):
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


# What noVNC's page shows: its status line, the framebuffer's size, the canvas's place on the
# page, the box of the screen's non-black pixels (the editor window on the black root window),
# and the red pixels in a rectangle of the framebuffer (given as window.talvenRect).
PAGE_STATE = r"""
(() => {
    const status = (document.getElementById('status') || {}).textContent || '';
    const canvas = document.querySelector('#screen canvas');
    if (!canvas || !canvas.width) return {status};
    const place = canvas.getBoundingClientRect();
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let left = canvas.width, top = canvas.height, right = -1, bottom = -1;
    for (let y = 0; y < canvas.height; ++y) {
        for (let x = 0; x < canvas.width; ++x) {
            const i = (y * canvas.width + x) * 4;
            if (pixels[i] > 16 || pixels[i + 1] > 16 || pixels[i + 2] > 16) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    }
    let red = 0;
    const r = window.talvenRect;
    if (r) {
        for (let y = r[1]; y < r[1] + r[3]; ++y) {
            for (let x = r[0]; x < r[0] + r[2]; ++x) {
                const i = (y * canvas.width + x) * 4;
                if (pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60) ++red;
            }
        }
    }
    return {status, width: canvas.width, height: canvas.height,
            place: [place.left, place.top, place.width, place.height],
            box: [left, top, right - left + 1, bottom - top + 1], red};
})()
"""


class Screen:
    """The virtual screen as the page shows it: framebuffer pixels to page coordinates."""

    def __init__(self, browser, state):
        self.browser = browser
        self.state = state
        self.window = state["box"][:2]

    def page_point(self, x, y):
        """The page point over the middle of the framebuffer pixel x, y of the editor window."""
        left, top, width, height = self.state["place"]
        fb_x, fb_y = self.window[0] + x + 0.5, self.window[1] + y + 0.5
        return (left + fb_x * width / self.state["width"],
                top + fb_y * height / self.state["height"])

    def check_on_screen(self, x, y):
        point = self.page_point(x, y)
        hit = self.browser.evaluate(
            f"document.elementFromPoint({point[0]}, {point[1]}) === "
            "document.querySelector('#screen canvas')")
        if not hit:
            raise Failure(f"window point {x}, {y} is covered on the page")
        return point

    def click(self, x, y):
        point = self.check_on_screen(x, y)
        self.browser.mouse("mouseMoved", *point)
        self.browser.mouse("mousePressed", *point, pressed=True)
        self.browser.mouse("mouseReleased", *point)

    def drag(self, points):
        pages = [self.check_on_screen(x, y) for x, y in points]
        self.browser.mouse("mouseMoved", *pages[0])
        self.browser.mouse("mousePressed", *pages[0], pressed=True)
        for page in pages[1:]:
            self.browser.mouse("mouseMoved", *page, pressed=True)
        self.browser.mouse("mouseReleased", *pages[-1])

    def red_pixels(self, x, y, width, height):
        rect = [self.window[0] + x, self.window[1] + y, width, height]
        self.browser.evaluate(f"window.talvenRect = {json.dumps(rect)}")
        return self.browser.evaluate(PAGE_STATE)["red"]


class Host:
    """scripts/run-in-browser.sh with the sample host, in a session of its own whose processes
    can all be found."""

    def __init__(self, script, demo, work):
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # No printer queue can be reached: the host must print into PDF files.
        environment["CUPS_SERVER"] = os.path.join(work, "no-print-server")
        environment["HOME"] = os.path.join(work, "home")
        os.mkdir(environment["HOME"])
        # Scratch files and drafts of this run only: a draft that an earlier run left (one that
        # failed midway) would be offered at the opening and cover the editor with its question.
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            environment[name] = os.path.join(work, name.lower())
            os.mkdir(environment[name], 0o700)
        # The script's session folder (its X cookie, its logs) is made here, where the test can
        # look into it.
        environment["TMPDIR"] = os.path.join(work, "tmp")
        os.mkdir(environment["TMPDIR"], 0o700)
        self.tmp = environment["TMPDIR"]
        self.data = os.path.join(work, "db")
        self.output = []
        self.process = subprocess.Popen(
            [script, demo, "--data", self.data], env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=lambda: dies_with_test(signal.SIGTERM))  # the script cleans up on TERM
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.output.append(line.decode(errors="replace"))

    def text(self):
        return "".join(self.output)

    def processes(self):
        """The processes still in the script's session (it leads the session it started)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            # After the name: state, parent, process group, session.
            if int(fields[3]) == self.process.pid and fields[0] != "Z":
                found.append(int(entry))
        return found

    def describe_processes(self):
        described = []
        for pid in self.processes():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    command = cmdline.read().replace(b"\0", b" ").decode(errors="replace")
                described.append(f"{pid} {command}")
            except OSError:
                pass
        return "; ".join(described)

    def listening_addresses(self):
        """The local addresses of the TCP sockets that the session's processes listen on."""
        inodes = set()
        for pid in self.processes():
            try:
                for fd in os.listdir(f"/proc/{pid}/fd"):
                    target = os.readlink(f"/proc/{pid}/fd/{fd}")
                    if target.startswith("socket:["):
                        inodes.add(target[8:-1])
            except OSError:
                continue
        addresses = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            try:
                with open(table) as sockets:
                    rows = sockets.read().splitlines()[1:]
            except OSError:
                continue
            for row in rows:
                fields = row.split()
                if fields[3] == "0A" and fields[9] in inodes:  # 0A: listening
                    address, port = fields[1].split(":")
                    addresses.append((address, int(port, 16)))
        return addresses

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
        for pid in self.processes():
            try:
                os.kill(pid, 9)
            except OSError:
                pass


LOOPBACK = {"0100007F", "00000000000000000000000001000000"}


def check_loopback_only(host, web_port):
    addresses = host.listening_addresses()
    ports = {port for _, port in addresses}
    if web_port not in ports:
        raise Failure(f"the session does not listen on the address's port {web_port}: {addresses}")
    outside = [entry for entry in addresses if entry[0] not in LOOPBACK]
    if outside:
        raise Failure(f"the session listens beyond loopback: {outside}")
    return ports - {web_port}


def check_vnc_needs_password(port):
    """The VNC server offers only its password scheme (2), never "none" (1)."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as vnc:
        version = vnc.recv(12)
        if not version.startswith(b"RFB "):
            raise Failure(f"port {port} does not speak VNC: {version!r}")
        vnc.sendall(b"RFB 003.008\n")
        count = vnc.recv(1)[0]
        schemes = list(vnc.recv(count))
    if schemes != [2]:
        raise Failure(f"the VNC server offers the schemes {schemes}, not only its password")


def session_folder(host):
    folders = [os.path.join(host.tmp, name) for name in os.listdir(host.tmp)
               if name.startswith("talven-browser.")]
    if len(folders) != 1:
        raise Failure(f"not one session folder in {host.tmp}: {os.listdir(host.tmp)}")
    return folders[0]


def check_no_password_file(host, url):
    """While the session runs, no file of it holds the VNC password: x11vnc has read it."""
    password = re.search(r"password=(\w+)", url).group(1).encode()
    folder = session_folder(host)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name == "vnc-password" or (os.path.isfile(path) and password in open(path, "rb").read()):
            raise Failure(f"{path} holds the VNC password while the session runs")


def x_connection_answer(display, cookie=None):
    """The first byte of the X server's answer to a connection set-up: 0 refused, 1 accepted."""
    setup = b"l\0" + (11).to_bytes(2, "little") + (0).to_bytes(2, "little")
    name = b"MIT-MAGIC-COOKIE-1" if cookie else b""
    data = cookie or b""
    setup += len(name).to_bytes(2, "little") + len(data).to_bytes(2, "little") + b"\0\0"
    setup += name + b"\0" * (-len(name) % 4) + data + b"\0" * (-len(data) % 4)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as x:
        x.settimeout(30)
        x.connect(f"/tmp/.X11-unix/X{display}")
        x.sendall(setup)
        return x.recv(1)[0]


def check_display_needs_cookie(host):
    """The session's X server refuses a client without its cookie and lets in one with it (so
    the probe itself is sound)."""
    folder = session_folder(host)
    with open(os.path.join(folder, "display")) as file:
        display = file.readline().strip()
    listed = subprocess.run(["xauth", "-f", os.path.join(folder, "Xauthority"), "list"],
                            check=True, capture_output=True, text=True).stdout
    cookie = bytes.fromhex(next(line.split()[-1] for line in listed.splitlines()
                                if line.split()[0].endswith(f":{display}")))
    without, with_cookie = x_connection_answer(display), x_connection_answer(display, cookie)
    if without != 0 or with_cookie != 1:
        raise Failure(f"the X display answers {without} without its cookie and {with_cookie} "
                      "with it (0 refuses, 1 accepts)")


def stored_picture(data):
    """The stored front and back picture of the demo admission, once Save has stored it."""
    try:
        with sqlite3.connect(f"file:{data}/patient_data.sqlite?mode=ro", uri=True,
                             timeout=5) as db:
            return db.execute(
                "SELECT HospNum, DoctorID, FileType, PatImage FROM tbpatientimage "
                "WHERE IDNum = 'A-2026-0001' AND FileName = 'ER_frontback'").fetchone()
    except sqlite3.Error:
        return None  # not made yet, or being written


PURE_RED = r"#FF0000\b"
# Red as a scaled page shows a red line: blended with its white neighbours, never with green.
REDDISH = r"#[C-F][0-9A-F][0-5][0-9A-F][0-5][0-9A-F]\b"


def red_in_picture(picture, work, x, y, width, height, red=PURE_RED):
    path = os.path.join(work, "picture")
    with open(path, "wb") as file:
        file.write(picture)
    pixels = subprocess.run(
        ["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "txt:-"],
        check=True, capture_output=True, text=True).stdout
    return len(re.findall(red, pixels, re.IGNORECASE))


def pdf_complete(path):
    try:
        with open(path, "rb") as pdf:
            pdf.seek(0, os.SEEK_END)
            pdf.seek(max(0, pdf.tell() - 64))
            return b"%%EOF" in pdf.read()
    except OSError:
        return False


def find_requirements():
    """Chromium's path, once every tool the test needs is found; skips the test otherwise."""
    chromium = find_chromium()
    if not chromium:
        skip("Chromium is not installed (install chromium)")
    for tool in ("Xvfb", "xauth", "x11vnc", "websockify", "convert"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (install xvfb, xauth, x11vnc, websockify, imagemagick)")
    if not os.path.exists(NOVNC_PAGE):
        skip("noVNC is not installed (install novnc)")
    return chromium


def served_address(host):
    """The address the script prints, its web port and the folder the host prints into, once the
    script has printed them; the ports it listens on are on loopback and ask for the password."""
    address = wait_for("the address to open", lambda: re.search(
        r"http://127\.0\.0\.1:(\d+)/vnc_lite\.html#\S*password=\w+", host.text()))
    url, web_port = address.group(0), int(address.group(1))
    if f"ssh -N -L {web_port}:127.0.0.1:{web_port} " not in host.text():
        raise Failure(f"no SSH line for port {web_port}")
    reports = wait_for("the folder of the PDF files", lambda: re.search(
        r"no printer queue: report pages are printed into PDF files in (\S+)", host.text()))
    for vnc_port in check_loopback_only(host, web_port):
        check_vnc_needs_password(vnc_port)
    check_no_password_file(host, url)
    check_display_needs_cookie(host)
    return url, reports.group(1)


def open_editor(browser, url, width=1280, height=900):
    """Opens the address and waits until the page shows the whole editor window."""
    browser.open_page(width, height)
    browser.call("Page.navigate", {"url": url})

    # The page scales the screen to its window once it knows the screen's size: the canvas's
    # place counts once it has stayed the same between two looks.
    last = {}

    def editor_shown():
        state = browser.evaluate(PAGE_STATE)
        if not state or state.get("box", [])[2:] != list(WINDOW_SIZE):
            return None
        settled = state.get("place") == last.get("place")
        last["place"] = state.get("place")
        return state if settled else None
    try:
        state = wait_for("the editor on the page", editor_shown)
    except Failure as failure:
        raise Failure(f"{failure}; the page shows {browser.evaluate(PAGE_STATE)}")
    if not state["status"].startswith("Connected"):
        raise Failure(f"the page says \"{state['status']}\"")
    return Screen(browser, state)


def draw_stroke(screen):
    """A red freehand stroke along STROKE_Y, until the page shows it; returns its rectangle in
    the window (a few pixels in from its ends)."""
    screen.click(*RED_BUTTON)
    left, top = CANVAS
    screen.drag([(left + x, top + STROKE_Y) for x in range(STROKE_FROM, STROKE_TO + 1, 10)])
    rect = (left + STROKE_FROM + 10, top + STROKE_Y - 5, STROKE_TO - STROKE_FROM - 20, 11)
    try:
        wait_for("the stroke on the page", lambda: screen.red_pixels(*rect) > 300)
    except Failure as failure:
        raise Failure(f"{failure} ({screen.red_pixels(*rect)} red pixels)")
    return rect


# A laptop's browser window, smaller than the virtual screen.
LAPTOP_PAGE = (900, 640)
HELD_Y, HOVER_Y, MARK_Y = 500, 540, 580


def check_departed_viewer(browser, screen, url):
    """A tab closed in the middle of a stroke leaves no button pressed: the next viewer's
    hovering draws nothing. The next viewer's page, on a laptop's smaller window, fits the
    whole screen (the address's scale setting is read)."""
    left, top = CANVAS
    pages = [screen.check_on_screen(left + x, top + HELD_Y) for x in range(100, 201, 10)]
    browser.mouse("mouseMoved", *pages[0])
    browser.mouse("mousePressed", *pages[0], pressed=True)
    for page in pages[1:]:
        browser.mouse("mouseMoved", *page, pressed=True)
    held = (left + 110, top + HELD_Y - 5, 80, 11)
    wait_for("the held stroke on the page", lambda: screen.red_pixels(*held) > 100)
    browser.close_page()

    screen = open_editor(browser, url, *LAPTOP_PAGE)
    place = screen.state["place"]
    if place[0] + place[2] > LAPTOP_PAGE[0] + 1 or place[1] + place[3] > LAPTOP_PAGE[1] + 1:
        raise Failure(f"the screen does not fit a {LAPTOP_PAGE} page: it is at {place}")
    for x in range(100, 301, 10):
        browser.mouse("mouseMoved", *screen.check_on_screen(left + x, top + HOVER_Y))
    # A stroke drawn after the hovering shows once the hovering has reached the editor.
    screen.drag([(left + x, top + MARK_Y) for x in range(100, 201, 10)])
    mark = (left + 110, top + MARK_Y - 5, 80, 11)
    wait_for("the stroke after the hovering", lambda: screen.red_pixels(*mark) > 50)
    hovered = screen.red_pixels(left + 100, top + HOVER_Y - 8, 200, 17)
    if hovered:
        raise Failure(f"hovering after a departed viewer drew {hovered} red pixels")
    return screen


def check_screenshot(browser, screen, stroke, work):
    """The page's screenshot, as a person sees it, shows the tool strip's red pen and the
    stroke, and red nowhere else on the canvas."""
    shot = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"})["data"])
    if os.environ.get("TALVEN_E2E_SCREENSHOT"):
        with open(os.environ["TALVEN_E2E_SCREENSHOT"], "wb") as file:
            file.write(shot)
    left, top = CANVAS
    seen = {}
    for name, (x, y, width, height) in {"red pen": (98, 16, 25, 47), "stroke": stroke,
                                        "elsewhere": (left + 400, top + 100, 300, 200)}.items():
        corner, far = screen.page_point(x, y), screen.page_point(x + width, y + height)
        seen[name] = red_in_picture(shot, work, int(corner[0]), int(corner[1]),
                                    int(far[0] - corner[0]), int(far[1] - corner[1]), REDDISH)
    print(f"red pixels in the page's screenshot: {seen}")
    if seen["red pen"] < 50 or seen["stroke"] < 150 or seen["elsewhere"]:
        raise Failure(f"the screenshot does not show the tool strip and the stroke: {seen}")


def check_saved(screen, host, work):
    """Save stores the front and back picture for the demo admission, with the stroke where it
    was drawn and nothing red elsewhere."""
    screen.click(*SAVE_BUTTON)
    row = wait_for("the stored picture in the database", lambda: stored_picture(host.data))
    hospnum, doctor, file_type, picture = row
    if (hospnum, doctor) != ("H-000123", "DR-0042"):
        raise Failure(f"the stored row is for {hospnum}, by {doctor}")
    stroke = red_in_picture(picture, work, STROKE_FROM + 10, STROKE_Y - 5,
                            STROKE_TO - STROKE_FROM - 20, 11)
    elsewhere = red_in_picture(picture, work, 400, 100, 300, 200)
    print(f"stored {file_type}, {len(picture)} bytes: red pixels on the stroke {stroke}, "
          f"elsewhere {elsewhere}")
    if stroke < 300 or elsewhere:
        raise Failure("the stored picture does not hold the stroke where it was drawn")


def check_printed(screen, reports):
    screen.click(*PRINT_FRONT_BACK_BUTTON)
    page = os.path.join(reports, "report-0001.pdf")
    wait_for(f"a printed page in {reports}", lambda: pdf_complete(page))
    print(f"printed {page}")


def check_session_ends(screen, host):
    """Exit closes the editor (nothing is unsaved), and the script ends well with every process
    it started."""
    screen.click(*EXIT_BUTTON)
    try:
        wait_for("the end of the session", lambda: host.process.poll() is not None)
        wait_for("every process of the session to end", lambda: not host.processes(), 30)
    except Failure as failure:
        raise Failure(f"{failure}; still running: {host.describe_processes()}")
    if host.process.returncode != 0:
        raise Failure(f"the session ended with status {host.process.returncode}")


def run(script, demo, work):
    chromium = find_requirements()
    host = Host(script, demo, work)
    browser = None
    try:
        url, reports = served_address(host)
        browser = DevTools(chromium, work)
        screen = open_editor(browser, url)
        stroke = draw_stroke(screen)
        check_screenshot(browser, screen, stroke, work)
        screen = check_departed_viewer(browser, screen, url)
        check_saved(screen, host, work)
        check_printed(screen, reports)
        check_session_ends(screen, host)
        print(f"the page says at the end: {browser.evaluate(PAGE_STATE)['status']}")
    except Failure as failure:
        raise Failure(f"{failure}\n  script: " + host.text().replace("\n", "\n  script: "))
    finally:
        if browser:
            browser.close()
        host.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    work = tempfile.mkdtemp()
    try:
        run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), work)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
