"""A canned SOAP peer for the master-data client tests, on 127.0.0.1.

Usage: soap_stub.py DIR. Prints the port it listens on, then answers every request with the
answers DIR/answer-N (N counting requests from 1) or else DIR/answer, each with the status in
DIR/answer[-N].status (default 200) and the content type in DIR/answer[-N].type (default
text/xml). An answer file holding "DROP" closes the connection without answering; "HANG" answers
nothing until the client closes. Every request
is stored as DIR/request-N with its head in DIR/request-N.head.
"""
import http.server
import os
import sys

DIR = sys.argv[1]
COUNT = [0]


def read_file(name, default=None):
    path = os.path.join(DIR, name)
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", 0)))

    def answer(self):
        COUNT[0] += 1
        n = COUNT[0]
        body = self.read_body()
        with open(os.path.join(DIR, "request-%d" % n), "wb") as f:
            f.write(body)
        with open(os.path.join(DIR, "request-%d.head" % n), "w") as f:
            f.write(self.command + " " + self.path + "\n" + str(self.headers))
        suffix = "-%d" % n if read_file("answer-%d" % n) is not None else ""
        data = read_file("answer" + suffix, b"")
        if data.strip() == b"DROP":
            self.close_connection = True
            return
        if data.strip() == b"HANG":
            # Silent: waits until the client gives up and closes.
            self.rfile.read(1)
            self.close_connection = True
            return
        status = int(read_file("answer%s.status" % suffix, b"200"))
        ctype = read_file("answer%s.type" % suffix, b"text/xml; charset=utf-8").decode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    do_POST = answer
    do_GET = answer
    do_PUT = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
