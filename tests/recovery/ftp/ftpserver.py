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
           refused; "no_delete" refuses every DELE; "mlsd_refuse" lists folders whose MLSD is
           answered 550, "mlsd_break" folders whose MLSD data connection breaks off after its
           first line (426), "list_refuse" folders whose LIST and NLST are answered 550;
           "no_size" ("no_mdtm") answers SIZE (MDTM) as an unknown command; "mdtm_folders"
           answers MDTM of a folder with a time, as some servers do;
           "refuse_after_rename" refuses that many RNTO and DELE after the first RNTO done (after
           "renames_before_refusing" of them, when given);
           "unlisted_from_login" refuses MLSD, LIST and NLST of every folder from that login on
           (2: a browser's session lists, the upload's that follows does not)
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


class BreakingProducer:
    """The first line, then the data connection breaks off (426)."""

    def __init__(self, first):
        self.first = first

    def more(self):
        if self.first is None:
            raise OSError(104, "connection reset by the script")
        data, self.first = self.first, None
        return data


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
    state = {"renames": 0, "refused": 0, "logins": 0}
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
            def unlisted(self):
                return 0 < script.get("unlisted_from_login", 0) <= getattr(self, "login_number", 0)

            def ftp_MLSD(self, path):
                if script.get("no_mlsd"):
                    self.respond("500 Command \"MLSD\" not understood.")
                    return
                rel = self.fs.fs2ftp(path)
                if rel in script.get("mlsd_refuse", []) or self.unlisted():
                    self.respond("550 MLSD refused by the script.")
                    return
                if rel in script.get("mlsd_break", []):
                    self.push_dtp_data(BreakingProducer(b"type=file;size=1; partial.txt\r\n"), isproducer=True,
                                       cmd="MLSD")
                    return path
                if rel in script.get("mlsd", {}):
                    lines = "".join(l + "\r\n" for l in script["mlsd"][rel])
                    self.push_dtp_data(lines.encode("utf-8", "surrogateescape"), cmd="MLSD")
                    return path
                return super().ftp_MLSD(path)

            def ftp_LIST(self, path):
                rel = self.fs.fs2ftp(path)
                if rel in script.get("list_refuse", []) or self.unlisted():
                    self.respond("550 LIST refused by the script.")
                    return
                if rel in script.get("list_flood", {}):
                    self.push_dtp_data(FloodProducer(script["list_flood"][rel]), isproducer=True, cmd="LIST")
                    return path
                if rel in script.get("list", {}):
                    lines = "".join(l + "\r\n" for l in script["list"][rel])
                    self.push_dtp_data(lines.encode("utf-8", "surrogateescape"), cmd="LIST")
                    return path
                return super().ftp_LIST(path)

            def ftp_NLST(self, path):
                if self.fs.fs2ftp(path) in script.get("list_refuse", []) or self.unlisted():
                    self.respond("550 NLST refused by the script.")
                    return
                return super().ftp_NLST(path)

            def ftp_SIZE(self, path):
                if script.get("no_size"):
                    self.respond("502 Command \"SIZE\" not implemented.")
                    return
                return super().ftp_SIZE(path)

            def ftp_MDTM(self, path):
                if script.get("no_mdtm"):
                    self.respond("502 Command \"MDTM\" not implemented.")
                    return
                if script.get("mdtm_folders") and os.path.isdir(path):
                    self.respond("213 20240101000000")
                    return
                return super().ftp_MDTM(path)

            def after_rename(self):
                """Whether the script refuses this step: one of the steps after the first renames."""
                if (state["renames"] >= script.get("renames_before_refusing", 1)
                        and state["refused"] < script.get("refuse_after_rename", 0)):
                    state["refused"] += 1
                    self.respond("550 Refused after the first rename by the script.")
                    self._rnfr = None
                    return True
                return False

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
                if self.after_rename():
                    return
                done = super().ftp_RNTO(path)
                state["renames"] += self._last_response.startswith("250")
                return done

            def ftp_DELE(self, path):
                if script.get("no_delete") or self.fs.fs2ftp(path) in script.get("locked", []):
                    self.respond("550 Locked by the script.")
                    return
                if self.after_rename():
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
    def on_login(self, user):
        state["logins"] += 1
        self.login_number = state["logins"]
        print("LOGIN %s" % user, flush=True)
    Handler.on_login = on_login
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
