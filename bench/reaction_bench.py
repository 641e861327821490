"""Reaction-time accuracy of the answer log, on the X display in $DISPLAY.

reaction_bench.py <pekarun-traced, the game built with PEKARUN_BENCH> <answers> <seed>

Keys go through the X server by XTest at known moments, a random 150-450 ms
after the paint that shows each question (the trace's "paint-end" line, on
CLOCK_MONOTONIC like the sending moments). The game's own record comes back
through its results window as CSV. Each answer's error is the recorded time
minus (sending moment - paint end). The X server stamps in whole
milliseconds, so up to 1 ms of it is the stamp's resolution; a busy machine
adds the time the sending call takes (shown too).
"""
import csv
import ctypes
import math
import os
import random
import select
import statistics
import subprocess
import sys
import time

program_path, answers, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
folder = os.path.dirname(program_path)
csv_path = os.path.join(folder, "answers.csv")

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
keycodes = {name: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode())) for name in ("Tab", "space", "1")}


def send_key(name, down):
    """The monotonic ns just before and just after the request left; the
    server stamps it when it arrives."""
    before = time.monotonic_ns()
    xtest.XTestFakeKeyEvent(display, keycodes[name], int(down), 0)
    x11.XFlush(display)
    return before, time.monotonic_ns()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=True).stdout.split()


game = subprocess.Popen([program_path], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
pending = b""


def trace_after(kind, moment, timeout=10.0):
    """The ns of the first trace line of that kind stamped after moment (ns)."""
    global pending
    deadline = time.monotonic() + timeout
    while True:
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            fields = line.split()
            if len(fields) == 2 and fields[0] == kind and int(fields[1]) > moment:
                return int(fields[1])
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([game.stderr], [], [], left)[0]:
            raise SystemExit(f"no {kind.decode()} line")
        pending += os.read(game.stderr.fileno(), 65536)


def window_named(title):
    return xdotool("search", "--all", "--sync", "--onlyvisible", "--pid", str(game.pid), "--name", f"^{title}$")[0]


def origin(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
    values = {line.split(":")[0].strip(): line.split(":")[1].strip() for line in info.splitlines() if ":" in line}
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Height"])


def save_csv(main):
    """ファイル → 成績, then CSV に保存 to csv_path, then 閉じる."""
    left, top, height = origin(main)
    menu_height = height - int(os.environ["MAIN_CLIENT_HEIGHT"])
    xdotool("mousemove", str(left + 25), str(top + menu_height // 2), "click", "1")
    time.sleep(0.3)
    xdotool("mousemove", str(left + 40), str(top + menu_height + 38), "click", "1")
    results = window_named("成績")
    # The focus starts on 閉じる; the button before it is CSV に保存.
    xdotool("windowfocus", "--sync", results)
    time.sleep(0.3)
    xdotool("key", "shift+Tab", "space")
    dialog = window_named("CSV に保存")
    xdotool("windowfocus", "--sync", dialog)
    time.sleep(0.3)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "5", csv_path)
    time.sleep(0.3)
    xdotool("key", "Return")
    for _ in range(100):
        if os.path.exists(csv_path):
            break
        time.sleep(0.05)
    else:
        raise SystemExit("the CSV was not written")
    xdotool("windowfocus", "--sync", results)
    xdotool("key", "Return")


trace_after(b"paint-end", 0)
main = window_named("ペカルン")
xdotool("windowfocus", "--sync", main)
# Keys sent before the program has seen the focus arrive go nowhere.
time.sleep(0.3)
send_key("Tab", True)
send_key("Tab", False)
time.sleep(0.1)

chooser = random.Random(seed)
sent = []
# Key 1 answers every question: almost all wrong, so no game ends in the name dialog.
for _ in range(math.ceil(answers / 50)):
    send_key("space", True)
    time.sleep(0.05)
    # The trace's start line comes once the game has set its first question.
    shown = trace_after(b"paint-end", trace_after(b"start", send_key("space", False)[0]))
    for question in range(50):
        time.sleep(max(0.0, (shown + chooser.uniform(150e6, 450e6) - time.monotonic_ns()) / 1e9))
        before, after = send_key("1", True)
        sent.append(((before - shown) / 1e6, (after - before) / 1e6))
        shown = trace_after(b"paint-end", before)
        send_key("1", False)
        time.sleep(0.02)

save_csv(main)
game.kill()
game.wait()
with open(csv_path, encoding="utf-8-sig", newline="") as file:
    recorded = [row["reaction_ms"] for row in csv.DictReader(file)]
if len(recorded) != len(sent) or "" in recorded:
    raise SystemExit(f"{len(sent)} answers sent, {len(recorded)} recorded, {recorded.count('')} without a time")
# The moment just before sending: the server cannot stamp earlier, and a
# sender held up after its request left does not move it.
errors = [float(kept) - expected for kept, (expected, _) in zip(recorded, sent)]
sizes = sorted(abs(error) for error in errors)
sending = sorted(window for _, window in sent)


def percentile(ordered, fraction):
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def row(what, value, target=None):
    met = "" if target is None else ("yes" if value <= target else "**no**")
    print(f"| {what} | {value:.2f} ms | {'' if target is None else f'≤ {target:g} ms'} | {met} |")


print("| reaction time recorded − time sent | value | target | met |")
print("|---|---:|---:|:---:|")
row(f"median of \\|error\\|, {len(errors)} answers", statistics.median(sizes), 1)
row("p99 of \\|error\\|", percentile(sizes, 0.99), 3)
row("largest \\|error\\|", sizes[-1])
row("median error, with its sign", statistics.median(errors))
row("sending call, median", statistics.median(sending))
row("sending call, p99", percentile(sending, 0.99))
