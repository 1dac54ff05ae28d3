#!/usr/bin/python3
"""FTP servers for the tests, on 127.0.0.1 with a port the system picks.

ftpserver.py MODE HOME [CERT KEY] [SCRIPT]
  plain    pyftpdlib, user "user" / password "secret", full rights in HOME
  tls      the same behind explicit TLS for control and data (CERT, KEY)
  hostile  plain, but MLSD (LIST) of the folders named under "mlsd" ("list") in the JSON file
           SCRIPT answers with the scripted lines; "refuse_cwd" lists folders whose CWD is
           refused; "no_mlsd" answers MLSD as an unknown command; LIST of the folders named
           under "list_flood" sends that many lines of files, made as they are sent;
           "no_rename_over" refuses RNTO onto a name that is taken (as servers that never
           write over a file by a rename do); "locked" lists files whose RNFR and DELE are
           refused; "no_delete" refuses every DELE
Prints "PORT <n>" on stdout once it listens, then "LOGIN <user>" and "DISCONNECT" as sessions
begin and end; ends when stdin closes.
"""
import json
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class FloodProducer:
    """Lines of a Unix LIST, count of them, a block at a time."""

    def __init__(self, count):
        self.left, self.n = count, 0

    def more(self):
        lines = []
        while self.left > 0 and len(lines) < 1024:
            lines.append("-rw-r--r--   1 user  group  1 Jan 01  2000 flooded-file-%010d\r\n" % self.n)
            self.n += 1
            self.left -= 1
        return "".join(lines).encode("ascii")


def main():
    mode, home = sys.argv[1], sys.argv[2]
    auth = DummyAuthorizer()
    auth.add_user("user", "secret", home, perm="elradfmwMT")
    if os.environ.get("FTP_ANONYMOUS"):
        auth.add_anonymous(home, perm="elradfmwMT")
    script = {}
    if mode == "tls":
        class Handler(TLS_FTPHandler):
            pass
        Handler.certfile = sys.argv[3]
        Handler.keyfile = sys.argv[4]
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        # pyftpdlib's data channels break on TLS 1.3 session tickets; 1.2 is what it handles.
        from OpenSSL import SSL
        Handler.ssl_options = (Handler.ssl_options or 0) | SSL.OP_NO_TLSv1_3
    else:
        class Handler(FTPHandler):
            def ftp_MLSD(self, path):
                if script.get("no_mlsd"):
                    self.respond("500 Command \"MLSD\" not understood.")
                    return
                rel = self.fs.fs2ftp(path)
                if rel in script.get("mlsd", {}):
                    lines = "".join(l + "\r\n" for l in script["mlsd"][rel])
                    self.push_dtp_data(lines.encode("utf-8", "surrogateescape"), cmd="MLSD")
                    return path
                return super().ftp_MLSD(path)

            def ftp_LIST(self, path):
                rel = self.fs.fs2ftp(path)
                if rel in script.get("list_flood", {}):
                    self.push_dtp_data(FloodProducer(script["list_flood"][rel]), isproducer=True, cmd="LIST")
                    return path
                if rel in script.get("list", {}):
                    lines = "".join(l + "\r\n" for l in script["list"][rel])
                    self.push_dtp_data(lines.encode("utf-8", "surrogateescape"), cmd="LIST")
                    return path
                return super().ftp_LIST(path)

            def ftp_RNFR(self, path):
                if self.fs.fs2ftp(path) in script.get("locked", []):
                    self.respond("550 Locked by the script.")
                    return
                return super().ftp_RNFR(path)

            def ftp_RNTO(self, path):
                if script.get("no_rename_over") and os.path.lexists(path):
                    self.respond("553 The name is taken.")
                    self._rnfr = None
                    return
                return super().ftp_RNTO(path)

            def ftp_DELE(self, path):
                if script.get("no_delete") or self.fs.fs2ftp(path) in script.get("locked", []):
                    self.respond("550 Locked by the script.")
                    return
                return super().ftp_DELE(path)

            def ftp_CWD(self, path):
                if self.fs.fs2ftp(path) in script.get("refuse_cwd", []):
                    self.respond("550 Refused by the script.")
                    return
                return super().ftp_CWD(path)
        if mode == "hostile":
            with open(sys.argv[3]) as f:
                script.update(json.load(f))
    Handler.authorizer = auth
    # Each session's start and end, for tests that check a client keeps one connection.
    Handler.on_login = lambda self, user: print("LOGIN %s" % user, flush=True)
    Handler.on_disconnect = lambda self: print("DISCONNECT", flush=True)
    Handler.passive_ports = None
    Handler.banner = "test server"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
