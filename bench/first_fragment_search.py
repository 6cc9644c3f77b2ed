#!/usr/bin/python3
"""Quorvex's first fragment search against its later ones, over many fresh processes.

Runs bench_first_fragment_search once per process, RUNS processes for each query and each wait (the
time between opening the index and the first search), the processes of all waits interleaved, and
prints for each query and wait the medians of the first search, of the later ones and of the
process's ratio of the two, with the lowest and highest ratio, and the median ratio of their
processor time. One search's wall time wanders on a
shared machine: read the medians over several runs. Run by hand, never in CI, after one
urb-query --fragment run on the index has written its fingerprint cache:

    bench/first_fragment_search.py build/bench/bench_first_fragment_search /work/benchdata \\
        [--runs 7] [--wait 0,100,1000] [--old OTHER-BINARY] [QUERY...]

--old times another build's binary interleaved with the first (the name of each stands before its
lines). QUERY names molfiles of FOLDER/queries without ".mol"; by default furan, cyclohexanol,
nitrile, pyridine, naphthalene, benzene and cyclohexane.
"""
import argparse
import os
import statistics
import subprocess

DEFAULT_QUERIES = ["furan", "cyclohexanol", "nitrile", "pyridine", "naphthalene", "benzene", "cyclohexane"]


def one_run(binary, folder, query, wait):
    out = subprocess.run([binary, os.path.join(folder, "bench.urb"), "--wait", str(wait),
                          os.path.join(folder, "queries", query + ".mol")],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    fields = out[-1].split()
    # First ms, median of the later ms; the same of processor time, which wanders less on a shared machine.
    return float(fields[1]), float(fields[2]), float(fields[4]), float(fields[5])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("folder")
    parser.add_argument("queries", nargs="*")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--wait", default="0,100,1000")
    parser.add_argument("--old")
    args = parser.parse_intermixed_args()
    binaries = [("new", args.binary)] + ([("old", args.old)] if args.old else [])
    waits = [int(w) for w in args.wait.split(",")]
    for query in args.queries or DEFAULT_QUERIES:
        times = {(name, wait): [] for name, _ in binaries for wait in waits}
        for _ in range(args.runs):
            for wait in waits:
                for name, binary in binaries:
                    times[name, wait].append(one_run(binary, args.folder, query, wait))
        for wait in waits:
            for name, _ in binaries:
                runs = times[name, wait]
                ratios = [run[0] / run[1] for run in runs]
                cpu_ratios = [run[2] / run[3] for run in runs]
                label = (name + " ") if args.old else ""
                print(f"{label}{query:14s} wait {wait:5d} ms: first {statistics.median(r[0] for r in runs):7.1f} ms, "
                      f"later {statistics.median(r[1] for r in runs):7.1f} ms, ratio {statistics.median(ratios):.2f} "
                      f"({min(ratios):.2f}..{max(ratios):.2f}), processor {statistics.median(cpu_ratios):.2f}", flush=True)


if __name__ == "__main__":
    main()
