"""Runs the benchmark builds on the X display in $DISPLAY and prints the table.

bench.py <folder of the programs> <start-up pairs> <answers> <ticks> <registration runs>
The folder holds pekarun-traced, bare_window, first_pixels and registration_bench.
"""
import collections
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from callgrind_costs import read_costs
from quantile_interval import quantile_interval
from traced_program import TracedProgram
from xtest_keys import key, press

folder, pairs, answers, ticks, registrations = sys.argv[1], *map(int, sys.argv[2:])
game_path = os.path.join(folder, "pekarun-traced")
bare_path = os.path.join(folder, "bare_window")
watcher_path = os.path.join(folder, "first_pixels")

class Program(TracedProgram):
    """A started program and the trace lines on its stderr."""

    def __init__(self, path, watched=False):
        """A watched program is started by first_pixels, which reports its panel on screen."""
        self.started = time.monotonic_ns()
        self.watched = watched
        self.process = subprocess.Popen([watcher_path, path] if watched else [path], cwd=folder,
                                        stdin=subprocess.PIPE if watched else None,
                                        stdout=subprocess.PIPE if watched else subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)

    def pixels(self, timeout=30.0):
        """The program's pid and the ms from its fork to its panel's last change on screen."""
        if not select.select([self.process.stdout], [], [], timeout)[0]:
            raise SystemExit("first_pixels: no window")
        _, pid, forked, ns = self.process.stdout.readline().split()
        self.started = int(forked)
        return int(pid), int(ns) / 1e6

    def wait_for(self, kind, timeout=10.0):
        """The fields after the kind of the next trace line of that kind."""
        while True:
            fields = self.next_line(timeout)
            if fields is None:
                raise SystemExit(f"{os.path.basename(self.process.args[0])}: no '{kind}' line")
            if fields[0] == kind:
                return [int(field) for field in fields[1:]]

    def stop(self):
        """Ends the program; returns its peak resident memory in KiB (first_pixels' when watched)."""
        if self.watched:
            self.process.stdin.write(b"\n")
            self.process.stdin.close()
            self.process.stdout.close()
        else:
            self.process.send_signal(signal.SIGKILL)
        _, status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = status
        self.process.stderr.close()
        return usage.ru_maxrss


def start_game(program):
    """Presses the start button by key; returns the monotonic ns of the start."""
    press("space")
    return program.wait_for("start")[0]


def smaps(pid):
    """Resident KiB of the process by mapped file ([heap], [anonymous], … for the others)
    and its smaps_rollup totals."""
    by_file = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as lines:
        for line in lines:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = own_name(os.path.basename(fields[5]) if len(fields) > 5 else "[anonymous]")
            elif fields[0] == "Rss:":
                by_file[name] += int(fields[1])
    with open(f"/proc/{pid}/smaps_rollup") as lines:
        rollup = {fields[0].rstrip(":"): int(fields[1]) for fields in map(str.split, lines) if len(fields) == 3}
    return by_file, rollup


def shared_objects(pid):
    with open(f"/proc/{pid}/maps") as lines:
        return {fields[5] for fields in map(str.split, lines) if len(fields) > 5 and ".so" in os.path.basename(fields[5])}


Start = collections.namedtuple("Start", "pixels_ms paint_ms phases rss_kib by_file rollup heap objects")

START_PHASES = ("fork to main: loading and linking the libraries",
                "main to show(): Qt's set-up, building the window",
                "show() to the end of the first paint: mapping the window, painting it",
                "end of the first paint to the panel's last change on screen")


def start_up(path):
    """Starts the program under first_pixels; its memory is read when its panel has been
    still on screen for 300 ms."""
    program = Program(path, watched=True)
    pid, pixels_ms = program.pixels()
    by_file, rollup = smaps(pid)
    objects = shared_objects(pid)
    loaded, shown, painted = ((program.wait_for(kind)[0] - program.started) / 1e6
                              for kind in ("loaded", "shown", "expose-end"))
    phases = (loaded, shown - loaded, painted - shown, pixels_ms - painted)
    heap = program.wait_for("heap")
    program.stop()
    return Start(pixels_ms, painted, phases, rollup["Rss"], by_file, rollup, heap, objects)


def counted_start(path):
    """Instructions by shared object and calls by function, counted by callgrind from the
    program's start to the end of its first paint."""
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={output}", path], cwd=folder,
                       env=dict(os.environ, PEKARUN_TRACE_EXIT_AT_FIRST_PAINT="1"), capture_output=True,
                       timeout=300, check=True)
        instructions, calls = read_costs(output)
    # Counted, so that an object only one of the programs loads counts 0 in the other.
    by_object = collections.Counter()
    for name, count in instructions.items():
        by_object[own_name(os.path.basename(name or "?"))] += count
    return by_object, calls


def glyph_work(calls):
    """How often Qt loaded a glyph from FreeType, and how often FreeType rendered one."""
    loads = sum(count for name, count in calls.items() if name.startswith("QFontEngineFT::loadGlyph("))
    return loads, calls["FT_Render_Glyph"]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def interval_text(values, quantile):
    low, high = quantile_interval(values, quantile)
    return "–".join("(too few values)" if end is None else f"{end:.2f}" for end in (low, high))


programs = {os.path.basename(game_path), os.path.basename(bare_path)}


def own_name(name):
    """Both programs' own files go by one name, so that they line up."""
    return "(the program itself)" if name in programs else name


rows = []


def row(what, value, unit, target=None, digits=2):
    met = "" if target is None else ("yes" if value <= target else "**no**")
    shown = f"{value}" if isinstance(value, (int, str)) else f"{value:.{digits}f}"
    rows.append((what, f"{shown} {unit}".strip(), "" if target is None else f"≤ {target:g} {unit}".strip(), met))


# 1 and 2: start-up and memory, in pairs whose order alternates.
load_before = os.getloadavg()
runs = {game_path: [], bare_path: []}
ratios = []
for pair in range(pairs):
    order = [game_path, bare_path] if pair % 2 == 0 else [bare_path, game_path]
    for path in order:
        runs[path].append(start_up(path))
    ratios.append(runs[game_path][-1].pixels_ms / runs[bare_path][-1].pixels_ms)
game_starts, bare_starts = runs[game_path], runs[bare_path]


def median_of(starts, field):
    return statistics.median(getattr(start, field) for start in starts)


row(f"start-up to the panel on screen, game (median of {pairs})", median_of(game_starts, "pixels_ms"), "ms")
row(f"start-up to the panel on screen, bare window (median of {pairs})", median_of(bare_starts, "pixels_ms"), "ms")
row("start-up ratio game/bare (median of the per-pair ratios)", statistics.median(ratios), "", 1.05, 3)
row("per-pair start-up ratios, quartiles", f"{percentile(ratios, 0.25):.2f}–{percentile(ratios, 0.75):.2f}", "")
row("start-up ratio, 95 % confidence interval of the median", interval_text(ratios, 0.5), "")
row("start-up to the traced end of the first paint, game/bare", median_of(game_starts, "paint_ms") / median_of(bare_starts, "paint_ms"), "")
row("RSS 300 ms after the panel is up, game (median)", median_of(game_starts, "rss_kib") / 1024, "MiB")
row("RSS 300 ms after the panel is up, bare window (median)", median_of(bare_starts, "rss_kib") / 1024, "MiB")
row("RSS ratio game/bare", median_of(game_starts, "rss_kib") / median_of(bare_starts, "rss_kib"), "", 1.04, 3)
extra_objects = sorted(set.union(*(start.objects for start in game_starts)) - set.union(*(start.objects for start in bare_starts)))
row("shared objects the game maps beyond the bare window", len(extra_objects), "", 0)
# 3: key to screen. Key 1 answers every question; almost all answers are wrong,
# so no game ends in the name dialog.
game = Program(game_path)
game.wait_for("paint-end")
game.focus_main_window()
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
row("key to screen, 95 % confidence interval of the p99", interval_text(latencies, 0.99), "ms")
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


def kib(value):
    return f"{value:,.0f}"


def median_counter(starts, field):
    names = set.union(*(set(getattr(start, field)) for start in starts))
    return {name: statistics.median(getattr(start, field).get(name, 0) for start in starts) for name in names}


print()
print(f"Load average (1, 5, 15 min): {' '.join(f'{v:.2f}' for v in load_before)} before the start-up pairs, "
      f"{' '.join(f'{v:.2f}' for v in os.getloadavg())} at the end.")
print()
print(f"Where the start-up goes (ms, medians of {pairs} runs each, taken phase by phase):")
print()
print("| phase | game | bare | game − bare |")
print("|---|---:|---:|---:|")
for index, phase in enumerate(START_PHASES):
    game_phase = statistics.median(start.phases[index] for start in game_starts)
    bare_phase = statistics.median(start.phases[index] for start in bare_starts)
    print(f"| {phase} | {game_phase:.2f} | {bare_phase:.2f} | {game_phase - bare_phase:+.2f} |")
print()
game_counted, bare_counted = counted_start(game_path), counted_start(bare_path)
game_total, bare_total = sum(game_counted[0].values()), sum(bare_counted[0].values())
print("Where the game's extra start-up work goes: instructions from the start to the end of the first")
print("paint, one start of each under callgrind (millions; objects that differ by 0.05 or more):")
print()
print("| shared object | game | bare | game − bare |")
print("|---|---:|---:|---:|")
objects = sorted(set(game_counted[0]) | set(bare_counted[0]), key=lambda name: bare_counted[0][name] - game_counted[0][name])
for name in objects:
    game_count, bare_count = game_counted[0][name], bare_counted[0][name]
    if abs(game_count - bare_count) >= 50_000:
        print(f"| {name} | {game_count / 1e6:.2f} | {bare_count / 1e6:.2f} | {(game_count - bare_count) / 1e6:+.2f} |")
print(f"| all | {game_total / 1e6:.2f} | {bare_total / 1e6:.2f} | {(game_total - bare_total) / 1e6:+.2f} "
      f"({game_total / bare_total - 1:+.1%}) |")
print()
(game_loads, game_renders), (bare_loads, bare_renders) = glyph_work(game_counted[1]), glyph_work(bare_counted[1])
print(f"Glyphs loaded from FreeType: {game_loads} in the game, {bare_loads} in the bare window; "
      f"of them rendered: {game_renders} and {bare_renders}.")
print()
print(f"Where the game's memory goes, 300 ms after its panel is up (KiB, medians of {pairs} runs each):")
print()
game_rollup, bare_rollup = median_counter(game_starts, "rollup"), median_counter(bare_starts, "rollup")
print("| smaps_rollup | game | bare | game − bare |")
print("|---|---:|---:|---:|")
for field in ("Rss", "Pss", "Pss_Anon", "Pss_File", "Shared_Clean", "Private_Clean", "Private_Dirty", "Anonymous"):
    print(f"| {field} | {kib(game_rollup[field])} | {kib(bare_rollup[field])} | {kib(game_rollup[field] - bare_rollup[field])} |")
heaps = {name: [start.heap for start in starts] for name, starts in (("game", game_starts), ("bare", bare_starts))}
for column, what in enumerate(("malloc's bytes in use (mallinfo2 uordblks)", "of them in mmapped blocks", "malloc arena")):
    game_heap = statistics.median(heap[column] for heap in heaps["game"]) / 1024
    bare_heap = statistics.median(heap[column] for heap in heaps["bare"]) / 1024
    print(f"| heap: {what} | {kib(game_heap)} | {kib(bare_heap)} | {kib(game_heap - bare_heap)} |")
print()
game_files, bare_files = median_counter(game_starts, "by_file"), median_counter(bare_starts, "by_file")
differences = sorted(((game_files.get(name, 0) - bare_files.get(name, 0), name) for name in set(game_files) | set(bare_files)),
                     key=lambda item: -abs(item[0]))
print("| resident by mapping (largest differences) | game | bare | game − bare |")
print("|---|---:|---:|---:|")
for difference, name in differences[:15]:
    if difference:
        print(f"| {name} | {kib(game_files.get(name, 0))} | {kib(bare_files.get(name, 0))} | {kib(difference)} |")
print()
print("Shared objects the game maps beyond the bare window: " + (", ".join(extra_objects) if extra_objects else "none") + ".")
