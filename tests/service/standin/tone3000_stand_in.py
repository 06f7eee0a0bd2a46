#!/usr/bin/env python3
"""A stand-in for the TONE3000 service and the sign-in broker, for the service tests.

Serves https on 127.0.0.1 with the certificate given on the command line and prints its
ports (below) once it listens. The same server answers as the service ("/api/v1/..."), as
the broker ("/broker/api/v1/tone3000/oauth/...") and as a file host. Tests steer it
through "/_control/..." routes:

  POST /_control/script  {"path": P, "responses": [R, ...]}: the next requests to path P
       get these replies in order, before the built-in behaviour. A reply R holds
       "status", "headers", "body" (text), "bodyBase64" (these bytes, base64-encoded),
       "bodyBytes" (that many bytes), "announce" (the Content-Length to claim), "delay"
       (seconds before answering) and
       "cutAfter" (send only that many bytes of the body, then hang up),
       "redirect" ("same", "other" or "plain": a 302 to the echo route on this host, on
       "localhost", which the client treats as another host, or on this host's plain
       http listener).
       Slow and large bodies (see paced()): "trickle" ([bytes, seconds]: the body in
       pieces of that many bytes, one every that many seconds), "stallAfter" (send that
       many bytes of the body, then keep the connection open, silent, for "stallSeconds",
       30 by default), "largeBytes" (that many ASCII bytes streamed without building
       them, with their Content-Length unless "unannounced" is true: then the body ends
       when the connection closes), "endless" (ASCII bytes without a Content-Length that
       never end: at the pace of "trickle" when given, else as fast as the client takes
       them, until it hangs up). These send the reply's "headers" too.
       "chunked" (the body in chunks of that many bytes, then the trailer lines of
       "trailerLines", each sent exactly as given).
       A reply holding "floodTones" or "floodModels" N is a page of N records, far
       more than any page size asked for, or of a few records far larger than any
       (see flood_records).
  POST /_control/tokens  {"access": [...], "refresh": [...]}: tokens accepted as valid.
  GET  /_control/log     every request received: method, path, scheme, query, headers, body.
  POST /_control/reset   forget scripts, tokens, sign-in attempts and the log.

Besides the https port it listens on a second https port (same routes and scripts, the
same certificate: another origin of the same host), on a plain http port (same routes;
its requests are logged with "scheme" "http") and on a silent port that accepts
connections and never says a word, so a TLS handshake there waits for ever. Every logged
request names the "port" it came in on. The first line printed is
"PORT <https> PLAIN <http> SILENT <silent> OTHER <second https>".

Only the Python standard library is used.
"""

import base64
import hashlib
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
state = {}


def reset():
    with lock:
        state.clear()
        state.update(scripts={}, access=set(), refresh=set(), log=[], attempts={}, issued=0)


reset()

BROKER = "/broker/api/v1/tone3000/oauth"
API = "/api/v1"
ports = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    scheme = "https"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")

    # Replies ---------------------------------------------------------------------------

    def reply(self, status, body=b"", headers=None, announce=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body) if announce is None else announce))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        self.close_connection = True

    def reply_json(self, status, value, headers=None):
        merged = {"Content-Type": "application/json"}
        merged.update(headers or {})
        self.reply(status, json.dumps(value), merged)

    def redirect(self, where):
        if where == "plain":
            self.reply(302, b"", {"Location": "http://127.0.0.1:%d%s/echo" % (ports["plain"], API)})
            return
        host = "127.0.0.1" if where == "same" else "localhost"
        self.reply(302, b"", {"Location": "https://%s:%d%s/echo" % (host, ports["https"], API)})

    def send_headers_of(self, reply):
        for key, value in (reply.get("headers") or {}).items():
            self.send_header(key, value)

    def paced(self, reply):
        """Slow, large and endless bodies; True when the reply was one of them."""
        if not any(key in reply for key in ("trickle", "stallAfter", "largeBytes", "endless")):
            return False
        status = reply.get("status", 200)
        try:
            if reply.get("endless"):
                self.send_response(status)
                self.send_headers_of(reply)
                self.send_header("Connection", "close")
                self.end_headers()
                piece, every = reply.get("trickle", [65536, 0])
                block = (b"0123456789abcdef" * (piece // 16 + 1))[:piece]
                while True:
                    self.wfile.write(block)
                    self.wfile.flush()
                    if every:
                        time.sleep(every)
            elif "largeBytes" in reply:
                size = reply["largeBytes"]
                self.send_response(status)
                self.send_headers_of(reply)
                if not reply.get("unannounced"):
                    self.send_header("Content-Length", str(size))
                self.send_header("Connection", "close")
                self.end_headers()
                piece = b"0123456789abcdef" * 4096
                while size > 0:
                    self.wfile.write(piece[:min(size, len(piece))])
                    size -= len(piece)
            else:
                body = bytes(i % 251 for i in range(reply.get("bodyBytes", 100000)))
                self.send_response(status)
                self.send_headers_of(reply)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                if "trickle" in reply:
                    piece, every = reply["trickle"]
                    for start in range(0, len(body), piece):
                        self.wfile.write(body[start:start + piece])
                        self.wfile.flush()
                        time.sleep(every)
                else:
                    self.wfile.write(body[:reply["stallAfter"]])
                    self.wfile.flush()
                    time.sleep(reply.get("stallSeconds", 30))
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True
        return True

    def scripted(self, reply):
        time.sleep(reply.get("delay", 0))
        if "floodTones" in reply or "floodModels" in reply:
            self.flood_records(reply)
            return
        if self.paced(reply):
            return
        if "redirect" in reply:
            self.redirect(reply["redirect"])
            return
        body = reply.get("body", "")
        if "bodyBase64" in reply:
            body = base64.b64decode(reply["bodyBase64"])
        if "bodyBytes" in reply:
            body = bytes(i % 251 for i in range(reply["bodyBytes"]))
        if isinstance(body, str):
            body = body.encode("utf-8")
        if "chunked" in reply:
            self.send_chunked(reply, body)
            return
        if "cutAfter" in reply:
            # Claim the whole body, send the first part, pause, then hang up.
            self.send_response(reply.get("status", 200))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[:reply["cutAfter"]])
            self.wfile.flush()
            time.sleep(0.5)
            self.close_connection = True
            return
        self.reply(reply.get("status", 200), body, reply.get("headers"), reply.get("announce"))

    def send_chunked(self, reply, body):
        self.send_response(reply.get("status", 200))
        self.send_headers_of(reply)
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        piece = max(1, reply["chunked"])
        for start in range(0, len(body), piece):
            chunk = body[start:start + piece]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        self.wfile.write(b"0\r\n")
        for line in reply.get("trailerLines", []):
            self.wfile.write(line.encode("latin-1") + b"\r\n")
        self.wfile.write(b"\r\n")
        self.wfile.flush()
        self.close_connection = True

    def flood_records(self, reply):
        # One list page ("page" and "total_pages" from the reply, 1 of 1 by default) of
        # amp tones or models with ids from "firstId" (1) on, each with the members of
        # "extra" (a text such as ',"favorited":true') and, with "numbers" N, a member
        # "values" of N zeros, written compactly so that a hundred thousand of them stay a
        # few MB; "after" is sent after the page's closing brace.
        first, extra = reply.get("firstId", 1), reply.get("extra", "")
        if "numbers" in reply:
            extra += ',"values":[' + ",".join(["0"] * reply["numbers"]) + "]"
        if "floodTones" in reply:
            record, count = '{"id":%d,"gear":"amp","format":"nam"', reply["floodTones"]
        else:
            record, count = '{"id":%d,"name":"m","gear":"amp","format":"nam"', reply["floodModels"]
        record += extra.replace("%", "%%") + "}"
        data = ",".join(record % i for i in range(first, first + count))
        body = '{"page":%d,"total_pages":%d,"data":[%s]}' % (reply.get("page", 1), reply.get("totalPages", 1), data)
        body += reply.get("after", "")
        self.reply(200, body, {"Content-Type": "application/json"})

    # Dispatch --------------------------------------------------------------------------

    def handle_any(self, method):
        parsed = urllib.parse.urlsplit(self.path)
        path, query = parsed.path, urllib.parse.parse_qs(parsed.query)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""

        if path.startswith("/_control/"):
            self.control(path, body)
            return

        with lock:
            state["log"].append({"method": method, "path": path, "scheme": self.scheme,
                                 "port": self.server.server_address[1],
                                 "host": self.headers.get("Host", ""),
                                 "query": {k: v[0] for k, v in query.items()},
                                 "headers": {k.lower(): v for k, v in self.headers.items()}, "body": body})
            queue = state["scripts"].get(path)
            reply = queue.pop(0) if queue else None

        if reply is not None:
            self.scripted(reply)
        elif path.startswith(BROKER):
            self.broker(path[len(BROKER):], query, body)
        elif path.startswith(API):
            self.service(path[len(API):], method, body)
        else:
            self.reply(404, "{}")

    def control(self, path, body):
        request = json.loads(body) if body else {}
        with lock:
            if path == "/_control/script":
                state["scripts"].setdefault(request["path"], []).extend(request["responses"])
            elif path == "/_control/tokens":
                state["access"].update(request.get("access", []))
                state["refresh"].update(request.get("refresh", []))
            elif path == "/_control/log":
                log = list(state["log"])
                self.reply_json(200, log)
                return
        if path == "/_control/reset":
            reset()
        self.reply_json(200, {})

    def broker(self, route, query, body):
        if route == "/authorize":
            # The "browser": remember the challenge and let the user approve at once.
            attempt_state = query.get("state", [""])[0]
            with lock:
                state["attempts"][attempt_state] = {
                    "challenge": query.get("code_challenge", [""])[0],
                    "method": query.get("code_challenge_method", [""])[0],
                    "redirect_uri": query.get("redirect_uri", [""])[0],
                    "client_id": query.get("client_id", [""])[0],
                    "code": "code-" + attempt_state[:8],
                }
            self.reply(200, "<html>approved</html>", {"Content-Type": "text/html"})
        elif route == "/poll":
            with lock:
                attempt = state["attempts"].get(query.get("state", [""])[0])
            if attempt is None:
                self.reply_json(404, {"status": "pending"})
            else:
                self.reply_json(200, {"data": {"code": attempt["code"], "state": query["state"][0]}})
        elif route in ("/start", "/complete"):
            self.reply_json(200, {"ok": True})
        else:
            self.reply_json(404, {})

    def service(self, route, method, body):
        if route == "/oauth/token":
            self.token(dict(urllib.parse.parse_qsl(body)))
            return
        if route == "/echo":
            self.reply_json(200, {"host": self.headers.get("Host", ""),
                                  "authorization": self.headers.get("Authorization", "")})
            return
        bearer = self.headers.get("Authorization", "")
        with lock:
            valid = bearer.startswith("Bearer ") and bearer[7:] in state["access"]
        if not valid:
            self.reply_json(401, {"error": "unauthorized"})
        elif route == "/user":
            self.reply_json(200, {"id": 77, "username": "kim", "avatar_url": "https://img.example/kim.png"})
        else:
            self.reply_json(200, {"data": []})

    def token(self, form):
        grant = form.get("grant_type")
        with lock:
            if grant == "authorization_code":
                attempt = next((a for a in state["attempts"].values() if a["code"] == form.get("code")), None)
                verifier = form.get("code_verifier", "")
                digest = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
                ok = (attempt is not None and attempt["method"] == "S256" and attempt["challenge"] == digest
                      and attempt["redirect_uri"] == form.get("redirect_uri")
                      and attempt["client_id"] == form.get("client_id"))
            elif grant == "refresh_token":
                ok = form.get("refresh_token") in state["refresh"]
            else:
                ok = False
            if ok:
                state["issued"] += 1
                access, refresh = "access-%d" % state["issued"], "refresh-%d" % state["issued"]
                state["access"].add(access)
                state["refresh"].add(refresh)
        if ok:
            self.reply_json(200, {"data": {"access_token": access, "refresh_token": refresh, "expires_in": 3600}})
        else:
            self.reply_json(400, {"error": "invalid_grant"})


class PlainHandler(Handler):
    scheme = "http"


def serve_silently(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # never read, never answered, never closed


def main():
    certificate, key = sys.argv[1], sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    other = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    other.daemon_threads = True
    other.socket = context.wrap_socket(other.socket, server_side=True)
    plain = ThreadingHTTPServer(("127.0.0.1", 0), PlainHandler)
    plain.daemon_threads = True
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(64)
    ports.update(https=server.server_address[1], plain=plain.server_address[1], silent=silent.getsockname()[1],
                 other=other.server_address[1])
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    threading.Thread(target=other.serve_forever, daemon=True).start()
    threading.Thread(target=serve_silently, args=(silent,), daemon=True).start()
    print("PORT %d PLAIN %d SILENT %d OTHER %d" % (ports["https"], ports["plain"], ports["silent"], ports["other"]),
          flush=True)
    # Leave with the test process that started us, even when it could not stop us.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
