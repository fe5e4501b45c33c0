#!/usr/bin/env python3
"""Turns varnook_bench's JSON output into the tables of medians and ratios the README and
docs/performance.md show.

Reads the JSON from the file named on the command line, or from standard input. Takes each
benchmark's median when the run had repetitions, and its one time otherwise. Prints Markdown; a
ratio whose benchmarks did not run is shown as such. Exits with 1 when a benchmark stopped with an
error, and never because of a missed target: the timings are reported, not checked.
"""

import json
import sys

SIZES = (("KiB:512", "512 KiB"), ("KiB:8192", "8 MiB"))

# (what, numerator, denominator, target); a target of (at most, x) or (at least, x), or None for a
# ratio that explains another, with what it explains.
SAFETY = "what the safety calls cost"
TRUST = "what the lock, the check and the flush cost"
PER_SIZE_RATIOS = (
    ("Load / raw read", "Load_ReadField", "Load_Raw", ("at most", 1.15)),
    ("Apply / raw write", "Apply_WriteField", "Apply_Raw", ("at most", 1.15)),
    ("byte-at-a-time read / Load", "Load_ByteAtATime", "Load_ReadField", ("at least", 3.0)),
    ("byte-at-a-time write / Apply", "Apply_ByteAtATime", "Apply_WriteField", ("at least", 3.0)),
    ("raw read + stat / raw read", "Load_RawStat", "Load_Raw", SAFETY),
    ("Load / raw read + stat", "Load_ReadField", "Load_RawStat", SAFETY),
    ("raw write + checks / raw write", "Apply_RawStat", "Apply_Raw", SAFETY),
    ("raw write + checks + read / raw write", "Apply_RawStatRead", "Apply_Raw", SAFETY),
    ("raw write + checks with plain fstat + read / raw write", "Apply_RawPlainFstatRead", "Apply_Raw",
     SAFETY),
    ("Apply / raw write + checks + read", "Apply_WriteField", "Apply_RawStatRead", SAFETY),
    ("Load command / Load", "Load_Command", "Load_ReadField", TRUST),
    ("Apply command without the flush / Apply", "Apply_CommandNoFlush", "Apply_WriteField", TRUST),
    ("Apply command / Apply command without the flush", "Apply_Command", "Apply_CommandNoFlush",
     TRUST),
    ("Apply's check alone / Apply command without the flush", "Apply_CheckOnly",
     "Apply_CommandNoFlush", TRUST),
    ("Apply command without its flushes / the safe floor", "Apply_CommandNoFlush",
     "Apply_SafeFloor", ("at most", 1.15)),
    ("the journal alone, flushed / Apply command", "Apply_JournalAlone", "Apply_Command", TRUST),
)

SIZE_RATIOS = (
    ("Load, 8 MiB / 512 KiB", "Load_ReadField", ("at most", 1.1)),
    ("Apply, 8 MiB / 512 KiB", "Apply_WriteField", ("at most", 1.1)),
)

WIDGETS = "what Form1's widgets cost"
WINDOW_RATIOS = (
    ("Form1 / bare window", "Window_Form1", "Window_Bare", ("at most", 1.3)),
    ("same widgets as Form1 / bare window", "Window_SameWidgets", "Window_Bare", WIDGETS),
    ("Form1 / same widgets as Form1", "Window_Form1", "Window_SameWidgets", WIDGETS),
)

PATCH_SIZES = (("MiB:8", "8 MiB"), ("MiB:64", "64 MiB"))
PATCH_FLOORS = "what the checks cost"
PATCH_RATIOS = (
    ("make BPS / read both with their CRC32s", "Patch_MakeBps", "Patch_ReadBoth", ("at most", 1.5)),
    ("make IPS / read both with their CRC32s", "Patch_MakeIps", "Patch_ReadBoth", PATCH_FLOORS),
    ("apply BPS / copy the image", "Patch_ApplyBps", "Patch_Copy", ("at most", 1.5)),
    ("apply IPS / copy the image", "Patch_ApplyIps", "Patch_Copy", PATCH_FLOORS),
    ("digests / md5sum, sha1sum, sha256sum", "Patch_Digests", "Patch_Coreutils", ("at most", 1.0)),
    ("digests with and without a header / md5sum, sha1sum, sha256sum", "Patch_DigestsHeadered",
     "Patch_Coreutils", PATCH_FLOORS),
)
# The peak resident memory of the patch operations in a process of their own, in MiB.
PEAK_MEMORY = ("Patch_PeakMemory", "peak_MiB", 40.0)
# The folder sizes the Open ROM dialog runs on, and its two ratios with their targets.
FOLDER_SIZES = (1, 1000, 10000, 20000, 100000)
DIALOG = "Window_Form2"
DIALOG_FLOOR = "Folder_LsF"
DIALOG_RATIOS = (
    ("Open ROM dialog / `ls -f \\| wc -l`, 100,000 files", ("at most", 3.0)),
    ("dialog's time per file, 100,000 / 10,000 files, each less the 1-file dialog",
     ("at most", 1.5)),
)

# varnook-text's commands, each a process over the 512 KiB image, against command_floor doing the
# same system calls on the same files: (what, benchmark); the floor is the benchmark + "Floor".
TOOL_COMMANDS = (
    ("`show IMAGE`", "Tool_Show"),
    ("`export IMAGE` (CSV)", "Tool_Export"),
    ("`export --format json IMAGE`", "Tool_ExportJson"),
    ("`import IMAGE LIST` (CSV, no field changed)", "Tool_Import"),
)
TOOL_TARGET = ("at most", 1.5)

UNITS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def errors(report):
    """The benchmarks that stopped with an error, with the error."""
    return [f"{run['name']}: {run.get('error_message', '')}"
            for run in report.get("benchmarks", []) if run.get("error_occurred")]


def medians(report):
    """Each benchmark's median real time in microseconds, by its name without /real_time."""
    found = {}
    single = {}
    for run in report.get("benchmarks", []):
        name = run.get("run_name", run["name"]).removesuffix("/real_time")
        name = name.removesuffix("/manual_time")
        time = run["real_time"] * UNITS[run.get("time_unit", "ns")]
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                found[name] = time
        else:
            single.setdefault(name, time)
    return {**single, **found}


def counters(report, counter):
    """Each benchmark's median of counter, by its name without /real_time."""
    found = {}
    for run in report.get("benchmarks", []):
        if counter not in run:
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        found[run.get("run_name", run["name"]).removesuffix("/real_time")] = run[counter]
    return found


def print_patch_tables(report, times):
    """The patch benchmarks' medians, ratios and peak memory, at their own image sizes."""
    names = sorted({name.split("/")[0] for name in times
                    if any(name.endswith("/" + size) for size, _ in PATCH_SIZES)})
    if not names:
        return
    print()
    print("| patch benchmark (median, ms) | " + " | ".join(l for _, l in PATCH_SIZES) + " |")
    print("|---|" + "---:|" * len(PATCH_SIZES))
    for name in names:
        cells = [f"{times[f'{name}/{size}'] / 1e3:.1f}" if f"{name}/{size}" in times else "-"
                 for size, _ in PATCH_SIZES]
        print(f"| {name} | " + " | ".join(cells) + " |")
    print()
    print("| patch ratio | " + " | ".join(l for _, l in PATCH_SIZES) + " | target |")
    print("|---|" + "---:|" * len(PATCH_SIZES) + "---|")
    for what, numerator, denominator, target in PATCH_RATIOS:
        cells = [judged(ratio(times, f"{numerator}/{size}", f"{denominator}/{size}"), target)
                 for size, _ in PATCH_SIZES]
        print(f"| {what} | " + " | ".join(cells) + f" | {target_text(target)} |")
    name, counter, limit = PEAK_MEMORY
    peaks = counters(report, counter)
    cells = []
    for size, _ in PATCH_SIZES:
        peak = peaks.get(f"{name}/{size}")
        cells.append("not run" if peak is None else
                     f"{peak:.1f} MiB {'met' if peak < limit else 'MISSED'}")
    print(f"| peak resident memory, make + apply + digests | " + " | ".join(cells) +
          f" | under {limit:g} MiB, flat |")


def judged(value, target):
    if value is None:
        return "not run"
    text = f"{value:.2f}x"
    if not isinstance(target, tuple):
        return text
    bound, limit = target
    met = value <= limit if bound == "at most" else value >= limit
    if not met and f"{value:.2f}" == f"{limit:.2f}":
        text = f"{value:.3f}x"
    return f"{text} {'met' if met else 'MISSED'}"


def ratio(times, numerator, denominator):
    if numerator in times and denominator in times and times[denominator] > 0:
        return times[numerator] / times[denominator]
    return None


def target_text(target):
    if isinstance(target, tuple):
        return f"{target[0]} {target[1]:g}x"
    return f"({target})"


def tool_table(times):
    """varnook-text's commands against the floor program, when they ran."""
    if not any(name in times for _, name in TOOL_COMMANDS):
        return
    # The columns of another varnook-text timed beside this one (VARNOOK_BENCH_BEFORE).
    before = any(name + "Before" in times for _, name in TOOL_COMMANDS)
    print()
    print("| varnook-text command | " + ("before (ms) | before / floor | " if before else "") +
          "tool (ms) | floor (ms) | tool / floor | target |")
    print("|---|" + ("---:|---:|" if before else "") + "---:|---:|---:|---|")
    for what, name in TOOL_COMMANDS:
        cells = [f"{times[n] / 1e3:.2f}" if n in times else "-"
                 for n in ((name + "Before",) if before else ()) + (name, name + "Floor")]
        if before:
            cells.insert(1, judged(ratio(times, name + "Before", name + "Floor"), None))
        value = ratio(times, name, name + "Floor")
        print(f"| {what} | " + " | ".join(cells) +
              f" | {judged(value, TOOL_TARGET)} | {target_text(TOOL_TARGET)} |")


def dialog_tables(times):
    """The Open ROM dialog at each folder size against `ls -f`, then its two ratios."""
    def at(name, files):
        return times.get(f"{name}/files:{files}")

    print()
    print("| files | Open ROM dialog, F2 to painted (ms) | `ls -f \\| wc -l` (ms) | dialog / ls |")
    print("|---:|---:|---:|---:|")
    for files in FOLDER_SIZES:
        dialog, floor = at(DIALOG, files), at(DIALOG_FLOOR, files)
        cells = [f"{value / 1e3:.1f}" if value is not None else "-" for value in (dialog, floor)]
        value = dialog / floor if dialog is not None and floor else None
        print(f"| {files:,} | " + " | ".join(cells) + f" | {judged(value, None)} |")

    def per_file(files):
        dialog, alone = at(DIALOG, files), at(DIALOG, 1)
        return (dialog - alone) / files if dialog is not None and alone is not None else None

    largest, smaller = per_file(100000), per_file(10000)
    values = (ratio(times, f"{DIALOG}/files:100000", f"{DIALOG_FLOOR}/files:100000"),
              largest / smaller if largest is not None and smaller else None)
    print()
    print("| ratio | | target |")
    print("|---|---:|---|")
    for (what, target), value in zip(DIALOG_RATIOS, values):
        print(f"| {what} | {judged(value, target)} | {target_text(target)} |")


def main():
    source = open(sys.argv[1], encoding="utf-8") if len(sys.argv) > 1 else sys.stdin
    with source:
        report = json.load(source)
    times = medians(report)

    names = sorted({name.split("/")[0] for name in times})
    print("| benchmark (median, µs) | " + " | ".join(label for _, label in SIZES) + " |")
    print("|---|" + "---:|" * len(SIZES))
    for name in names:
        if any(f"{name}/{size}" in times for size, _ in SIZES):
            cells = [f"{times[f'{name}/{size}']:.1f}" if f"{name}/{size}" in times else "-"
                     for size, _ in SIZES]
            print(f"| {name} | " + " | ".join(cells) + " |")
    for name in names:
        if name in times:
            print(f"| {name} | {times[name]:.1f} | |")

    print()
    print("| ratio | " + " | ".join(label for _, label in SIZES) + " | target |")
    print("|---|" + "---:|" * len(SIZES) + "---|")
    for what, numerator, denominator, target in PER_SIZE_RATIOS:
        cells = [judged(ratio(times, f"{numerator}/{size}", f"{denominator}/{size}"), target)
                 for size, _ in SIZES]
        print(f"| {what} | " + " | ".join(cells) + f" | {target_text(target)} |")
    large, small = SIZES[1][0], SIZES[0][0]
    for what, name, target in SIZE_RATIOS:
        value = ratio(times, f"{name}/{large}", f"{name}/{small}")
        print(f"| {what} | {judged(value, target)} | | {target_text(target)} |")
    for what, numerator, denominator, target in WINDOW_RATIOS:
        value = ratio(times, numerator, denominator)
        print(f"| {what} | {judged(value, target)} | | {target_text(target)} |")

    print_patch_tables(report, times)
    tool_table(times)
    dialog_tables(times)

    failed = errors(report)
    for failure in failed:
        print(f"benchmark failed: {failure}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
