#!/usr/bin/env python3
"""The test printer's scheduler: a job sent to its queue arrives as a PDF in
the folder the command's HOME names; the command's exit status is the
script's; and however the command ends (well, failing, or the script
stopped by a signal), the scheduler is gone afterwards and cups-pdf's
settings file of the queue with it."""
import os
import pathlib
import signal
import socket
import subprocess
import tempfile
import time
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "with-test-printer.sh"

# Prints the scheduler's address, then does what the case asks.
PRELUDE = 'echo "$CUPS_SERVER" > "$ADDRESS_FILE"; '

# (case, the command after the prelude, the script's exit status; None: the
# script is stopped with SIGTERM while the command runs)
CASES = [
    ("a command that passes", "true", 0),
    ("a command that fails", "exit 7", 7),
    ("the script stopped", "sleep 600 & echo $! > \"$ADDRESS_FILE.pid\"; mv \"$ADDRESS_FILE.pid\" \"$ADDRESS_FILE.running\"; wait", None),
]


def answers(address):
    host, _, port = address.partition(":")
    with socket.socket() as probe:
        probe.settimeout(5)
        return probe.connect_ex((host, int(port))) == 0


def open_folder(folder):
    """A temporary folder the scheduler's own user may pass through, as a build folder is."""
    os.chmod(folder, 0o755)
    return pathlib.Path(folder)


def running(pid):
    try:
        return not pathlib.Path(f"/proc/{pid}/stat").read_text().split(") ")[1].startswith("Z")
    except FileNotFoundError:
        return False


def wait_for(condition, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


class WithTestPrinter(unittest.TestCase):
    def run_script(self, build, command, stop):
        env = dict(os.environ, ADDRESS_FILE=str(build / "address"))
        # Into a file: a scheduler left running would hold a pipe open.
        with open(build / "output", "w+", encoding="utf-8") as output:
            script = subprocess.Popen([str(SCRIPT), str(build), "sh", "-c", PRELUDE + command], env=env,
                                      stdout=output, stderr=subprocess.STDOUT)
            if stop:
                self.assertTrue(wait_for(lambda: (build / "address.running").exists() or script.poll() is not None))
                script.send_signal(signal.SIGTERM)
            script.wait(timeout=300)
            output.seek(0)
            return script.returncode, output.read()

    def test_the_scheduler_goes_however_the_command_ends(self):
        for case, command, status in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                build = open_folder(folder)
                code, output = self.run_script(build, command, status is None)
                self.assertEqual(code, 128 + signal.SIGTERM if status is None else status, output)
                address = (build / "address").read_text().strip()
                self.assertRegex(address, r"^127\.0\.0\.1:\d+$")
                self.assertFalse(answers(address), f"the scheduler at {address} still answers")
                device = "velmira-test-" + address.rpartition(":")[2]
                self.assertFalse(pathlib.Path(f"/etc/cups/cups-pdf-{device}.conf").exists())
                if status is None:
                    started = int((build / "address.running").read_text())
                    self.assertTrue(wait_for(lambda: not running(started), 30), "what the command started runs on")

    def test_a_job_arrives_in_the_commands_home(self):
        with tempfile.TemporaryDirectory() as folder:
            build = open_folder(folder)
            command = ('echo Velmira > "$HOME/job.txt" && lp -d "$VELMIRA_TEST_PRINTER" -t "arrival 42" "$HOME/job.txt"'
                       ' && for i in $(seq 600); do ls "$HOME"/PDF/*arrival_42*.pdf >/dev/null 2>&1 && exit 0; '
                       'sleep 0.1; done; exit 1')
            code, output = self.run_script(build, command, False)
            self.assertEqual(code, 0, output)
            arrived = list((build / "test-printer" / "home" / "PDF").glob("*arrival_42*.pdf"))
            self.assertEqual(len(arrived), 1)


if __name__ == "__main__":
    unittest.main()
