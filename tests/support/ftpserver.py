"""A loopback FTP server for the tests: one user, one folder, a free port.

Prints "PORT <n>" once it listens. A file whose name starts with "drop", or beside
which a file of its name plus ".drop" lies, is cut off: the server sends its first
part and then closes the connection, as a server that goes away mid-transfer does.
A file beside which "<name>.size" lies is announced by SIZE with the number that file
holds; beside "<name>.short" only that many of its bytes are sent, and the transfer
ends as a whole one does.
Beside which a file of its name plus ".stall" lies, is never sent: the data connection
opens and stays silent. Beside which one of its name plus ".trickle" lies, is sent a byte
every 0.9 s: just above the rate of a byte a second below which a client calls it stalled.
Beside which one of its name plus ".nosize" lies, SIZE is refused with 550, while the file
is sent on RETR. Beside which one of its name plus ".endless" lies, is sent for ever: its bytes, then zeros
without end, as a server that lies about a file's size may send.
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class DroppingFile:
    def __init__(self, f, channel):
        self._f = f
        self._channel = channel
        self._sent = False
        self.name = f.name
        self.closed = False

    def read(self, n):
        if self._sent:
            self._channel.ioloop.call_later(0, self._channel.close)
            return b""
        self._sent = True
        return self._f.read(max(1, n // 4))

    def close(self):
        self.closed = True
        self._f.close()

    def __getattr__(self, name):
        return getattr(self._f, name)


class ShortFile:
    def __init__(self, f, length):
        self._f = f
        self._left = length
        self.name = f.name
        self.closed = False

    def read(self, n):
        data = self._f.read(min(n, self._left))
        self._left -= len(data)
        return data

    def close(self):
        self.closed = True
        self._f.close()

    def __getattr__(self, name):
        return getattr(self._f, name)


class EndlessFile:
    def __init__(self, f):
        self._f = f
        self.name = f.name
        self.closed = False

    def read(self, n):
        data = self._f.read(n)
        return data if data else bytes(n)

    def close(self):
        self.closed = True
        self._f.close()

    def __getattr__(self, name):
        return getattr(self._f, name)


def number_beside(filename, suffix):
    try:
        with open(filename + suffix) as f:
            return int(f.read().strip())
    except OSError:
        return None


class TestHandler(FTPHandler):
    def ftp_SIZE(self, path):
        if os.path.exists(path + ".nosize"):
            self.respond("550 SIZE not allowed here.")
            return
        lie = number_beside(path, ".size")
        if lie is None:
            return super().ftp_SIZE(path)
        self.respond("213 %d" % lie)


class TestFS(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if "r" in mode and self.cmd_channel is not None and \
                (filename.rsplit("/", 1)[-1].startswith("drop") or
                 os.path.exists(filename + ".drop")):
            return DroppingFile(f, self.cmd_channel)
        if "r" in mode and os.path.exists(filename + ".endless"):
            return EndlessFile(f)
        if "r" in mode:
            length = number_beside(filename, ".short")
            if length is not None:
                return ShortFile(f, length)
        return f


class FaultDTPHandler(DTPHandler):
    _resume = None

    def use_sendfile(self):
        return False

    def _fault(self):
        name = getattr(self.file_obj, "name", None)
        if not isinstance(name, str):
            return None
        for fault in ("stall", "trickle"):
            if os.path.exists(name + "." + fault):
                return fault
        return None

    def send(self, data):
        fault = self._fault()
        if fault is None:
            return super().send(data)
        # Off the loop until the next byte is due; a stalled file never is.
        self.del_channel()
        if fault == "stall":
            return 0
        sent = super().send(data[:1])
        self._resume = self.ioloop.call_later(
            0.9, lambda: self.add_channel(events=self.ioloop.WRITE), _errback=self.handle_error)
        return sent

    def close(self):
        if self._resume is not None and not self._resume.cancelled:
            self._resume.cancel()
        super().close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    a = p.parse_args()
    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elr")
    handler = TestHandler
    handler.authorizer = auth
    handler.abstracted_fs = TestFS
    handler.dtp_handler = FaultDTPHandler
    handler.use_sendfile = False
    handler.auth_failed_timeout = 0
    handler.banner = "test server"
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
