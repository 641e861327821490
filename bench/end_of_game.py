"""The end of a run's first game, on the X display in $DISPLAY, with histories of several sizes.

end_of_game.py <work folder> <runs> <program folder>=<history folder> …
Each program folder holds pekarun-traced, its modules and a score file; each history folder
history-<games>.sqlite for 0, 365, 3,650 and 36,500 games, made by that program's own store.
A sample starts a program on a fresh copy of a history and answers a game with key 1: the time
from the 50th key press to the end of the paint that shows the game's end, and to the click of
a Space pressed once that paint is seen, when the window is free again. Every run takes each
size and program once, in an order that alternates, and each figure is also a ratio to the
same program's empty history in the same run.
"""
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import time

from traced_program import TracedProgram
from xtest_keys import key, press

SIZES = (0, 365, 3650, 36500)

class Game(TracedProgram):
    """pekarun-traced started on a history, and the trace lines on its stderr."""

    def __init__(self, folder, data_home):
        self.process = subprocess.Popen([os.path.join(folder, "pekarun-traced")], cwd=folder,
                                        env=dict(os.environ, XDG_DATA_HOME=data_home),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def wait_for(self, kind, timeout=20.0):
        """The monotonic ns of the next trace line of that kind."""
        while True:
            fields = self.next_line(timeout)
            if fields is None:
                raise SystemExit(f"pekarun-traced: no '{kind}' line")
            if fields[0] == kind:
                return int(fields[-1])

    def stop(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.process.stderr.close()


def games_in(path):
    with sqlite3.connect(path) as db:
        return db.execute("select count(*) from games").fetchone()[0]


def sample(folder, histories, size, work):
    """ms from the 50th key press to the end screen's paint, and to the window's next click."""
    history = os.path.join(histories, f"history-{size}.sqlite")
    data_home = os.path.join(work, "data")
    shutil.rmtree(data_home, ignore_errors=True)
    os.makedirs(os.path.join(data_home, "pekarun"))
    copy = os.path.join(data_home, "pekarun", "history.sqlite")
    shutil.copyfile(history, copy)
    game = Game(folder, data_home)
    game.wait_for("paint-end")
    game.focus_main_window()
    press("Tab")  # the start button
    press("space")
    game.wait_for("start")
    game.drain(0.05)
    for _ in range(49):
        key("1", "down")
        game.wait_for("paint-end")
        key("1", "up")
        game.drain(0.02)
    pressed = time.monotonic_ns()
    key("1", "down")
    shown = game.wait_for("paint-end")
    key("1", "up")
    press("space")
    free = game.wait_for("start")
    game.stop()
    if games_in(copy) != size + 1:
        raise SystemExit(f"{history}: the game did not reach the history")
    return (shown - pressed) / 1e6, (free - pressed) / 1e6


def main():
    work, runs = sys.argv[1], int(sys.argv[2])
    programs = [argument.split("=", 1) for argument in sys.argv[3:]]
    # [program][size] lists of (shown, free) in ms, one per run
    times = [{size: [] for size in SIZES} for _ in programs]
    load_before = os.getloadavg()
    for run in range(runs):
        sizes = SIZES if run % 2 == 0 else SIZES[::-1]
        for size in sizes:
            order = range(len(programs)) if (run + sizes.index(size)) % 2 == 0 else reversed(range(len(programs)))
            for index in order:
                folder, histories = programs[index]
                times[index][size].append(sample(folder, histories, size, work))

    def median_ms(index, size, what):
        return statistics.median(values[what] for values in times[index][size])

    def median_ratio(index, size, what, anchor_index=None, anchor_size=None):
        """Median of the per-run ratios to the anchor of the same run."""
        anchor = times[index if anchor_index is None else anchor_index][size if anchor_size is None else anchor_size]
        return statistics.median(value[what] / base[what] for value, base in zip(times[index][size], anchor))

    print(f"End of the first game, medians of {runs} alternated runs; ratio to the same program's empty history")
    print()
    print("| program | games | key to end screen, ms | ratio | key to the window's next click, ms | ratio |")
    print("|---|---:|---:|---:|---:|---:|")
    for index, (folder, _) in enumerate(programs):
        for size in SIZES:
            print(f"| {os.path.basename(folder.rstrip('/'))} | {size:,} | {median_ms(index, size, 0):.1f} "
                  f"| {median_ratio(index, size, 0, anchor_size=0):.2f} | {median_ms(index, size, 1):.1f} "
                  f"| {median_ratio(index, size, 1, anchor_size=0):.2f} |")
    if len(programs) > 1:
        print()
        print("Each program against the first, per size (medians of the per-run ratios):")
        print()
        print("| program | games | key to end screen | key to the window's next click |")
        print("|---|---:|---:|---:|")
        for index in range(1, len(programs)):
            for size in SIZES:
                print(f"| {os.path.basename(programs[index][0].rstrip('/'))} | {size:,} "
                      f"| {median_ratio(index, size, 0, anchor_index=0):.2f} | {median_ratio(index, size, 1, anchor_index=0):.2f} |")
    print()
    print(f"Load average (1, 5, 15 min): {' '.join(f'{v:.2f}' for v in load_before)} at the start, "
          f"{' '.join(f'{v:.2f}' for v in os.getloadavg())} at the end.")
    print()
    print("Every sample, ms (key to end screen / key to the next click):")
    for index, (folder, _) in enumerate(programs):
        for size in SIZES:
            cells = " ".join(f"{shown:.1f}/{free:.1f}" for shown, free in times[index][size])
            print(f"  {os.path.basename(folder.rstrip('/'))} {size}: {cells}")


main()
