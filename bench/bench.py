"""Runs the benchmark builds on the X display in $DISPLAY and prints the table.

bench.py <folder of the programs> <start-up pairs> <answers> <ticks> <registration runs>
The folder holds pekarun-traced, bare_window and registration_bench.
"""
import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import time

folder, pairs, answers, ticks, registrations = sys.argv[1], *map(int, sys.argv[2:])
game_path = os.path.join(folder, "pekarun-traced")
bare_path = os.path.join(folder, "bare_window")

xdo_library = ctypes.CDLL("libxdo.so.3")
xdo_library.xdo_new.restype = ctypes.c_void_p
xdo_library.xdo_new.argtypes = [ctypes.c_char_p]
for direction in ("down", "up"):
    getattr(xdo_library, f"xdo_send_keysequence_window_{direction}").argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p, ctypes.c_uint]
xdo = xdo_library.xdo_new(None)


def key(name, direction):
    # Window 0 sends through XTest, as the xdotool command does.
    getattr(xdo_library, f"xdo_send_keysequence_window_{direction}")(xdo, 0, name.encode(), 0)


def press(name):
    key(name, "down")
    key(name, "up")


class Program:
    """A started program and the trace lines on its stderr."""

    def __init__(self, path):
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen([path], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.pending = b""

    def next_line(self, timeout):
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

    def wait_for(self, kind, timeout=10.0):
        """The fields after the kind of the next trace line of that kind."""
        while True:
            fields = self.next_line(timeout)
            if fields is None:
                raise SystemExit(f"{os.path.basename(self.process.args[0])}: no '{kind}' line")
            if fields[0] == kind:
                return [int(field) for field in fields[1:]]

    def drain(self, quiet):
        while self.next_line(quiet) is not None:
            pass

    def stop(self):
        """Ends the program; returns its peak resident memory in KiB."""
        self.process.send_signal(signal.SIGKILL)
        _, status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = status
        self.process.stderr.close()
        return usage.ru_maxrss


def main_window_focused(program):
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.process.pid),
                             "--name", "^ペカルン$"], capture_output=True, text=True, check=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    # Keys sent before the program has seen the focus arrive go nowhere.
    time.sleep(0.3)


def start_game(program):
    """Presses the start button by key; returns the monotonic ns of the start."""
    press("space")
    return program.wait_for("start")[0]


def start_up(path):
    program = Program(path)
    paint_end = program.wait_for("paint-end")[0]
    # The peak of the first moments after the window is up.
    time.sleep(0.2)
    return (paint_end - program.started) / 1e6, program.stop() / 1024


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


rows = []


def row(what, value, unit, target=None):
    met = "" if target is None else ("yes" if value <= target else "**no**")
    rows.append((what, f"{value:.2f} {unit}".strip(), "" if target is None else f"≤ {target:g} {unit}".strip(), met))


# 1 and 2: start-up and peak memory, in pairs whose order alternates.
runs = {game_path: [], bare_path: []}
ratios = []
for pair in range(pairs):
    order = [game_path, bare_path] if pair % 2 == 0 else [bare_path, game_path]
    for path in order:
        runs[path].append(start_up(path))
    ratios.append(runs[game_path][-1][0] / runs[bare_path][-1][0])
game_ms, game_kib = zip(*runs[game_path])
bare_ms, bare_kib = zip(*runs[bare_path])
row(f"start-up to first paint, game (median of {pairs})", statistics.median(game_ms), "ms")
row(f"start-up to first paint, bare Qt window (median of {pairs})", statistics.median(bare_ms), "ms")
row("start-up ratio game/bare (median of the per-pair ratios)", statistics.median(ratios), "", 1.10)
row("peak RSS, game (median)", statistics.median(game_kib), "MiB")
row("peak RSS, bare Qt window (median)", statistics.median(bare_kib), "MiB")
row("peak RSS ratio game/bare", statistics.median(game_kib) / statistics.median(bare_kib), "", 1.10)

# 3: key to screen. Key 1 answers every question; almost all answers are wrong,
# so no game ends in the name dialog.
game = Program(game_path)
game.wait_for("paint-end")
main_window_focused(game)
press("Tab")
latencies = []
while len(latencies) < answers:
    start_game(game)
    game.drain(0.05)
    for question in range(1, 51):
        pressed = time.monotonic_ns()
        key("1", "down")
        painted = game.wait_for("paint-end")[0]
        key("1", "up")
        # The last answer ends the game instead of showing a question.
        if question < 50 and len(latencies) < answers:
            latencies.append((painted - pressed) / 1e6)
        game.drain(0.02)
row(f"key to screen, median of {len(latencies)} answers", statistics.median(latencies), "ms")
row("key to screen, p99", percentile(latencies, 0.99), "ms", 4)
row("key to screen, max", max(latencies), "ms")

# 4: the game clock, in a game left to run.
started = start_game(game)
errors = []
for tick in range(1, ticks + 1):
    play_time, at = game.wait_for("tick", 5)
    if play_time != tick:
        raise SystemExit(f"PlayTime {play_time} at tick {tick}")
    errors.append(abs(at - started - tick * 1_000_000_000) / 1e6)
game.stop()
row(f"clock error after {ticks} ticks", errors[-1], "ms", 10)
row(f"largest clock error, ticks 1–{ticks}", max(errors), "ms", 10)

# 5: registration on a full table.
scores = os.path.join(folder, "registration")
os.makedirs(scores, exist_ok=True)
measured = dict(line.split() for line in subprocess.run(
    [os.path.join(folder, "registration_bench"), scores, str(registrations)],
    capture_output=True, text=True, check=True).stdout.splitlines())
registration_ms, replace_ms = int(measured["registration"]) / 1e6, int(measured["replace"]) / 1e6
row(f"EntryRanking on a full table (median of {registrations})", registration_ms, "ms")
row(f"one bare QSaveFile replace (median of {registrations})", replace_ms, "ms")
row("registration in bare replaces", registration_ms / replace_ms, "", 2)

print("| measure | value | target | met |")
print("|---|---:|---:|:---:|")
for cells in rows:
    print("| " + " | ".join(cells) + " |")
