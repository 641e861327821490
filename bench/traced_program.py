"""What the benchmarks do with a started program of the game: read its trace lines, focus its window."""

import os
import select
import subprocess
import time


class TracedProgram:
    """Mixed into a class whose process (a subprocess.Popen with stderr piped) writes trace lines."""

    pending = b""

    def next_line(self, timeout):
        """The next line split into fields, or None when none came within timeout seconds."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stderr], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stderr.fileno(), 65536)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace").split()

    def drain(self, quiet):
        """Reads lines until none has come for quiet seconds."""
        while self.next_line(quiet) is not None:
            pass

    def focus_main_window(self):
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid),
                                 "--name", "^ペカルン$"], capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        # Keys sent before the program has seen the focus arrive go nowhere.
        time.sleep(0.3)
