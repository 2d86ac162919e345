#!/usr/bin/env python3
"""Parses a message the sink kept with Python's email package and prints
what the tests check as JSON: envelope, defects, headers, the plain and
HTML bodies and every attachment's name and bytes (base64)."""
import base64
import email
import email.policy
import json
import sys

record = json.load(open(sys.argv[1]))
message = email.message_from_bytes(base64.b64decode(record["data"]), policy=email.policy.default)
defects = [str(d) for part in message.walk() for d in part.defects]
plain = message.get_body(preferencelist=("plain",))
html = message.get_body(preferencelist=("html",))
attachments = [{"name": part.get_filename(), "type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii")}
               for part in message.iter_attachments()]
print(json.dumps({
    "from": record["from"], "rcpt": record["to"], "defects": defects,
    "headers": {k: str(v) for k, v in message.items()},
    "plain": plain.get_content().replace("\r\n", "\n") if plain else None,
    "html": html.get_content().replace("\r\n", "\n") if html else None,
    "attachments": attachments}))
