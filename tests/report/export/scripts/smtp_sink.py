#!/usr/bin/env python3
"""A mail server for the tests on 127.0.0.1: every message it accepts is
written to the folder as JSON (envelope sender, envelope recipients, the
message's bytes in base64). It logs in "fornecedor" with "segredo" and no
one else, refuses recipients at refused.example, prints its port and runs
until its standard input closes."""
import base64
import json
import os
import socket
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.endswith("@refused.example"):
            return "550 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                  "data": base64.b64encode(envelope.original_content).decode("ascii")}
        with open(os.path.join(self.folder, "message%d.json" % self.count), "w") as out:
            json.dump(record, out)
        return "250 Message accepted"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"fornecedor" \
        and auth_data.password == b"segredo"
    # handled=False: the server itself answers the refusal with 535.
    return AuthResult(success=ok, handled=False)


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
controller = Controller(Sink(sys.argv[1]), hostname="127.0.0.1", port=port,
                        authenticator=authenticate, auth_require_tls=False, auth_required=False)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
