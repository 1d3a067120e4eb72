#!/usr/bin/env python3
"""The Python half of scripts/make-browser-fixtures: the loopback web server the real browsers
visit, and the small remote-control clients that make them act as a person would (type into
a form, bookmark a page, download a file, quit cleanly).

  browser-fixture-helper.py serve PORT_FILE LOG_FILE
  browser-fixture-helper.py firefox PROFILE BASE_URL DOWNLOAD_DIR
  browser-fixture-helper.py chromium BINARY USER_DATA_DIR PROFILE_DIRECTORY WORD BASE_URL DOWNLOAD_DIR
  browser-fixture-helper.py grep-mozlz4 WORD FILE...

Every page lives under /lumexa-fixture-WORD/ so that the word lands in each file a browser
writes about the visit, where a grep of the profile finds it. Only the standard library is
used, so the fixture machine needs nothing from outside Debian's python3.
"""

import http.server
import json
import os
import socket
import struct
import subprocess
import sys
import time
import zlib
from email.utils import formatdate

import lz4.block

# Firefox visits the first two words; each Chromium profile visits one of the last two.
WORDS = ("zebra", "walrus", "ocelot", "narwhal")
YEAR = 365 * 24 * 3600


def log(text):
    print(f"  helper: {text}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the loopback web server


def tiny_png():
    """A 16x16 opaque square: big enough for every favicon decoder to accept it."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(b"\x00" + b"\x2a\x6f\xb0" * 16 for _ in range(16))
    header = struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


FAVICON = tiny_png()


def page(word):
    # The late image holds the load event back for two seconds, long enough for a browser
    # to have asked for the favicon before whoever waits on the load moves on.
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8">
<title>Lumexa fixture {word}</title>
<link rel="icon" type="image/png" href="/lumexa-fixture-{word}/favicon.png">
</head><body>
<h1>Lumexa fixture page {word}</h1>
<p>Visited so that the profile remembers lumexa-fixture-{word}.</p>
<img src="/lumexa-fixture-{word}/late.png" width="16" height="16" alt="">
<form method="get" action="/lumexa-fixture-{word}/sent.html">
<input type="text" name="lumexa_fixture_field" id="field" autocomplete="on">
<input type="submit" id="send" value="Send">
</form>
</body></html>
"""


def sent_page(word):
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Lumexa fixture {word} sent</title>
<link rel="icon" type="image/png" href="/lumexa-fixture-{word}/favicon.png">
</head><body><p>Sent.</p></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "LumexaFixture/1"
    log_file = None

    def log_message(self, format, *args):
        with open(self.log_file, "a", encoding="utf-8") as out:
            out.write(f"{self.command} {self.path}\n")

    def send_body(self, status, content_type, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=86400")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("?", 1)[0].strip("/").split("/")
        word = parts[0][len("lumexa-fixture-") :] if parts[0].startswith("lumexa-fixture-") else ""
        if len(parts) != 2 or word not in WORDS:
            self.send_body(404, "text/plain", b"not here\n")
            return
        name = parts[1]
        if name == "page.html":
            # Two persistent cookies per page: one kept by Max-Age, one by an Expires date.
            expires = formatdate(time.time() + YEAR, usegmt=True)
            cookies = [
                ("Set-Cookie", f"lumexa_fixture_{word}=keep-{word}; Max-Age={YEAR}; Path=/"),
                ("Set-Cookie", f"lumexa_fixture_{word}_dated=dated-{word}; Expires={expires}; Path=/"),
            ]
            self.send_body(200, "text/html; charset=utf-8", page(word).encode(), cookies)
        elif name == "sent.html":
            self.send_body(200, "text/html; charset=utf-8", sent_page(word).encode())
        elif name == "favicon.png":
            self.send_body(200, "image/png", FAVICON)
        elif name == "late.png":
            time.sleep(2)
            self.send_body(200, "image/png", FAVICON)
        elif name == "report.txt":
            body = f"Lumexa fixture download {word}\n".encode()
            disposition = [("Content-Disposition", f'attachment; filename="lumexa-fixture-{word}.txt"')]
            self.send_body(200, "application/octet-stream", body, disposition)
        else:
            self.send_body(404, "text/plain", b"not here\n")


def serve(port_file, log_file):
    Handler.log_file = log_file
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".tmp", "w", encoding="utf-8") as out:
        out.write(str(server.server_address[1]))
    # Renamed into place so the caller never reads a half-written port.
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


# ---------------------------------------------------------------- Firefox through Marionette


class Marionette:
    """Marionette's wire format: LENGTH ':' JSON, requests [0, id, name, params]."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=120)
        self.next_id = 0
        self.receive()  # the greeting

    def receive(self):
        head = b""
        while not head.endswith(b":"):
            byte = self.sock.recv(1)
            if not byte:
                raise RuntimeError("Marionette closed the connection")
            head += byte
        size = int(head[:-1])
        body = b""
        while len(body) < size:
            more = self.sock.recv(size - len(body))
            if not more:
                raise RuntimeError("Marionette closed the connection")
            body += more
        return json.loads(body)

    def call(self, name, params=None):
        self.next_id += 1
        data = json.dumps([0, self.next_id, name, params or {}]).encode()
        self.sock.sendall(str(len(data)).encode() + b":" + data)
        _, _, error, result = self.receive()
        if error:
            raise RuntimeError(f"{name}: {error.get('error')}: {error.get('message')}")
        return result

    def find(self, css):
        found = self.call("WebDriver:FindElement", {"using": "css selector", "value": css})["value"]
        return next(iter(found.values()))


# Runs in Firefox's chrome context, through the same Places and form-history modules the
# browser's own bookmark star, keyword dialog and form filler call.
FIREFOX_CHROME_SCRIPT = """
const [pageUrl, keyword, fieldName, fieldValue, resolve] = arguments;
(async () => {
  const { PlacesUtils } = ChromeUtils.importESModule("resource://gre/modules/PlacesUtils.sys.mjs");
  const { FormHistory } = ChromeUtils.importESModule("resource://gre/modules/FormHistory.sys.mjs");
  await PlacesUtils.bookmarks.insert({
    parentGuid: PlacesUtils.bookmarks.toolbarGuid, url: pageUrl, title: "Lumexa fixture zebra bookmark" });
  await PlacesUtils.keywords.insert({ keyword, url: pageUrl });
  const typed = await FormHistory.count({ fieldname: fieldName, value: fieldValue });
  if (typed === 0) {
    await FormHistory.update({ op: "add", fieldname: fieldName, value: fieldValue });
  }
  return typed === 0 ? "form history row added through FormHistory.update" : "form history row came from typing";
})().then(resolve, e => resolve("error: " + e));
"""


def firefox(profile, base_url, download_dir):
    port_file = os.path.join(profile, "MarionetteActivePort")
    for _ in range(60):
        if os.path.exists(port_file):
            break
        time.sleep(1)
    with open(port_file, encoding="utf-8") as f:
        m = Marionette(int(f.read().strip()))
    m.call("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"pageLoadStrategy": "normal"}}})

    zebra = f"{base_url}/lumexa-fixture-zebra/page.html"
    walrus = f"{base_url}/lumexa-fixture-walrus/page.html"
    typed_value = "lumexa-fixture-zebra-typed"

    log("Firefox: visits the zebra page and types into its form")
    m.call("WebDriver:Navigate", {"url": zebra})
    time.sleep(2)
    m.call("WebDriver:ElementSendKeys", {"id": m.find("#field"), "text": typed_value})
    m.call("WebDriver:ElementClick", {"id": m.find("#send")})
    time.sleep(3)

    log("Firefox: types the walrus address into the location bar")
    m.call("Marionette:SetContext", {"value": "chrome"})
    urlbar = m.find("#urlbar-input")
    m.call("WebDriver:ElementClick", {"id": urlbar})
    m.call("WebDriver:ElementSendKeys", {"id": urlbar, "text": walrus + "\ue007"})
    m.call("Marionette:SetContext", {"value": "content"})
    time.sleep(5)

    log("Firefox: downloads the walrus report")
    m.call("WebDriver:ExecuteScript", {"script": f"location.href = {json.dumps(base_url + '/lumexa-fixture-walrus/report.txt')};", "args": []})
    for _ in range(30):
        if os.path.exists(os.path.join(download_dir, "lumexa-fixture-walrus.txt")):
            break
        time.sleep(0.5)
    else:
        log("Firefox: the download did not arrive")
    time.sleep(2)

    log("Firefox: bookmarks the zebra page with a keyword")
    m.call("Marionette:SetContext", {"value": "chrome"})
    answer = m.call(
        "WebDriver:ExecuteAsyncScript",
        {"script": FIREFOX_CHROME_SCRIPT, "args": [zebra, "lumexazebra", "lumexa_fixture_field", typed_value]},
    )["value"]
    log(f"Firefox: {answer}")
    if str(answer).startswith("error"):
        raise RuntimeError(answer)
    print(answer)

    # Quitting through Marionette runs the normal shutdown, which closes every database.
    m.call("Marionette:Quit", {"flags": ["eAttemptQuit"]})


# ---------------------------------------------------------------- Chromium through DevTools


class DevToolsPipe:
    """Chromium's --remote-debugging-pipe: JSON messages ending in NUL, sent on the child's
    descriptor 3 and received on its descriptor 4; no socket and no port to find."""

    def __init__(self, argv):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()
        # The child expects its ends at 3 and 4 exactly. Copies first, so that moving one end
        # to 3 cannot clobber the other while it still sits there; close_fds would close 3 and
        # 4 again after this runs, hence off.
        def place_fds():
            reading, writing = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.proc = subprocess.Popen(argv, close_fds=False, preexec_fn=place_fds, stdout=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def read_message(self):
        while b"\0" not in self.buffer:
            more = os.read(self.from_child, 65536)
            if not more:
                raise RuntimeError("Chromium closed the DevTools pipe")
            self.buffer += more
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, seconds, match=lambda params: True):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for event in self.events:
                if event.get("method") == method and match(event.get("params", {})):
                    self.events.remove(event)
                    return event
            self.call("Browser.getVersion")  # any round trip moves pending events in
            time.sleep(0.2)
        return None


def chromium(binary, user_data_dir, profile_directory, word, base_url, download_dir):
    argv = [
        binary,
        "--headless",
        "--no-sandbox",
        "--remote-debugging-pipe",
        f"--user-data-dir={user_data_dir}",
        f"--profile-directory={profile_directory}",
        "--no-first-run",
        "--no-default-browser-check",
        "--password-store=basic",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-breakpad",
        "about:blank",
    ]
    devtools = DevToolsPipe(argv)
    page = next(t for t in devtools.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
    session = devtools.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
    devtools.call("Page.enable", session=session)

    url = f"{base_url}/lumexa-fixture-{word}/page.html"
    log(f"Chromium {profile_directory}: visits the {word} page and types into its form")
    devtools.call("Page.navigate", {"url": url}, session=session)
    if not devtools.wait_event("Page.loadEventFired", 30):
        raise RuntimeError(f"{url} did not load")
    time.sleep(2)
    devtools.call("Runtime.evaluate", {"expression": "document.getElementById('field').focus()"}, session=session)
    devtools.call("Input.insertText", {"text": f"lumexa-fixture-{word}-typed"}, session=session)
    for kind in ("keyDown", "keyUp"):
        key = {"type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13}
        if kind == "keyDown":
            key["text"] = "\r"
        devtools.call("Input.dispatchKeyEvent", key, session=session)
    if not devtools.wait_event("Page.loadEventFired", 30):
        log(f"Chromium {profile_directory}: the form was not sent")
    time.sleep(2)

    log(f"Chromium {profile_directory}: downloads the {word} report")
    devtools.call(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir, "eventsEnabled": True}
    )
    devtools.call("Page.navigate", {"url": f"{base_url}/lumexa-fixture-{word}/report.txt"}, session=session)
    done = devtools.wait_event("Browser.downloadProgress", 30, lambda p: p.get("state") == "completed")
    if not done:
        log(f"Chromium {profile_directory}: the download did not complete")
    time.sleep(3)

    # Browser.close is the same orderly shutdown as closing the last window: the history and
    # cookie stores commit what they still hold in memory.
    devtools.call("Browser.close")
    try:
        devtools.proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        devtools.proc.terminate()
        devtools.proc.wait(timeout=30)
        raise RuntimeError("Chromium did not quit after Browser.close")


# ---------------------------------------------------------------- finding a word in mozlz4


def grep_mozlz4(word, files):
    """Prints each Firefox-compressed file whose inflated text holds the word: grep cannot
    see into them, yet they may still name what the user visited."""
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        if not data.startswith(b"mozLz40\0"):
            continue
        size = struct.unpack("<I", data[8:12])[0]
        try:
            text = lz4.block.decompress(data[12:], uncompressed_size=size)
        except lz4.block.LZ4BlockError:
            continue
        if word.encode() in text:
            print(name)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "serve":
        serve(*args)
    elif command == "firefox":
        firefox(*args)
    elif command == "chromium":
        chromium(*args)
    elif command == "grep-mozlz4":
        grep_mozlz4(args[0], args[1:])
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
