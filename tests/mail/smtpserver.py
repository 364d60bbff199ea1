#!/usr/bin/python3
"""An SMTP server on loopback for the mail tests.

Prints the port it listens on, then records every message it accepts as one
JSON line in the record file: the envelope, whether the client logged in,
and the message as a mail client would read it (decoded headers and body).
Runs until it is terminated or its standard input closes.
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def self_signed(folder):
    """A certificate for 127.0.0.1 that no authority signed."""
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


class Recorder:
    def __init__(self, path, refused):
        self.path = path
        self.refused = set(refused or [])
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8")
        msg = email.message_from_bytes(content, policy=email.policy.default)
        login = None
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "starttls": session.ssl is not None,
            "header_names": [name for name, _ in msg.items()],
            "headers": {name: str(value) for name, value in msg.items()},
            "raw_headers": content.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace"),
            "subject": str(msg["Subject"]),
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "body": msg.get_content().replace("\r\n", "\n"),
            "raw": base64.b64encode(content).decode("ascii"),
        }
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record, ensure_ascii=False) + "\n")
        return "250 OK"


def main():
    # Login over plain text is what the plain-SMTP tests ask for.
    warnings.simplefilter("ignore")
    p = argparse.ArgumentParser()
    p.add_argument("--record", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--starttls", metavar="FOLDER", help="offer and require STARTTLS with a self-signed certificate made here")
    p.add_argument("--refuse", action="append", metavar="ADDRESS", help="a recipient refused with 550")
    p.add_argument("--ssl", metavar="FOLDER", help="TLS from the first byte, with a self-signed certificate made here")
    a = p.parse_args()

    kwargs = {"hostname": "127.0.0.1", "port": free_port()}
    smtp = {"auth_require_tls": False}
    if a.user is not None:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login.decode("utf-8") == a.user
                  and auth_data.password.decode("utf-8") == a.password)
            return AuthResult(success=ok, handled=False, auth_data=auth_data)
        smtp.update(authenticator=authenticator, auth_required=True)
    if a.starttls:
        smtp.update(tls_context=self_signed(a.starttls), require_starttls=True)
    if a.ssl:
        kwargs["ssl_context"] = self_signed(a.ssl)
    controller = Controller(Recorder(a.record, a.refuse), **kwargs, **smtp)
    controller.start()
    print(kwargs["port"], flush=True)
    # Ends with the test that started it: its standard input closes when the
    # test ends, even when the test crashes.
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
