"""The history page's CSV export with histories of several sizes, on the X display in $DISPLAY.

history_csv.py <work folder> <runs> <program folder> <history folder>
The program folder holds bench_csv and the history module; the history folder
history-<games>.sqlite for 365, 3,650 and 36,500 games. Each run exports each size once from a
fresh copy, in an order that alternates; every answer of the history must be a row of the file,
counted against the database by sqlite3. Times are also ratios to 365 games in the same run.
"""
import os
import shutil
import statistics
import subprocess
import sys

SIZES = (365, 3650, 36500)


def sample(program, history, work):
    """(ms click to dialog, ms export, KiB resident before, KiB peak), checking every answer is in the file."""
    copy = os.path.join(work, "history.sqlite")
    csv = os.path.join(work, "history.csv")
    for path in (copy, csv):
        if os.path.exists(path):
            os.remove(path)
    shutil.copyfile(history, copy)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    output = subprocess.run([program, copy, csv], env=dict(os.environ, HOME=home), capture_output=True, text=True,
                            check=True).stdout.split()
    measured = dict(zip(output[0::2], map(float, output[1::2])))
    with open(csv, "rb") as lines:
        rows = sum(chunk.count(b"\n") for chunk in iter(lambda: lines.read(1 << 20), b"")) - 1
    answers = int(subprocess.run(["sqlite3", copy, "select count(*) from answers"], capture_output=True, text=True,
                                 check=True).stdout)
    if rows != answers:
        raise SystemExit(f"{history}: {rows} rows in the CSV, {answers} answers in the history")
    return measured["dialog"], measured["export"], measured["rss"], measured["peak"], rows


def main():
    work, runs, folder, histories = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    program = os.path.join(folder, "bench_csv")
    samples = {size: [] for size in SIZES}
    load_before = os.getloadavg()
    for run in range(runs):
        for size in SIZES if run % 2 == 0 else SIZES[::-1]:
            samples[size].append(sample(program, os.path.join(histories, f"history-{size}.sqlite"), work))

    def median(size, field):
        return statistics.median(values[field] for values in samples[size])

    def ratio(size, field):
        return statistics.median(value[field] / anchor[field] for value, anchor in zip(samples[size], samples[365]))

    def above(values):
        return (values[3] - values[2]) / 1024

    print(f"History CSV export, medians of {runs} alternated runs; ratios to 365 games in the same run")
    print()
    print("| games | rows = answers | click to file dialog, ms | ratio | export, ms | ratio "
          "| resident before, MiB | peak above it, MiB | peak / before |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for size in SIZES:
        print(f"| {size:,} | {samples[size][0][4]:,} | {median(size, 0):.1f} | {ratio(size, 0):.2f} "
              f"| {median(size, 1):,.0f} | {ratio(size, 1):.1f} | {median(size, 2) / 1024:.1f} "
              f"| {statistics.median(above(values) for values in samples[size]):.1f} "
              f"| {statistics.median(values[3] / values[2] for values in samples[size]):.3f} |")
    print()
    print(f"Load average (1, 5, 15 min): {' '.join(f'{v:.2f}' for v in load_before)} at the start, "
          f"{' '.join(f'{v:.2f}' for v in os.getloadavg())} at the end.")
    print()
    print("Every sample (click to dialog ms / export ms / peak above the resident size before, MiB):")
    for size in SIZES:
        print(f"  {size}: " + " ".join(f"{v[0]:.1f}/{v[1]:.0f}/{above(v):.1f}" for v in samples[size]))


main()
