#!/usr/bin/python3
"""Each kind of urb-query search as a user meets it: a fresh process for every query.

Runs urb-query on the benchmark set that make-bench-set wrote (FOLDER/bench.urb and FOLDER/queries)
for a formula, a name, an exact structure, a subject term, a xenon atom (which the fingerprints rule
out everywhere) and the twenty everyday fragments, each REPEAT times after one warm-up run (the
file in the page cache, the fingerprint cache written), and prints for each the median wall time,
user and system time, peak memory and page faults, as /usr/bin/time -v counts them. Run by hand,
never in CI:

    bench/cold_queries.py build/tools/urb-query /work/benchdata [--repeat 5] [--json FILE]

With --against OTHER-URB-QUERY each run of the binary is followed by a run of the other one, so
that both meet the same load on a shared machine, and the other's medians are printed below; the
two must find as many structures. The load average before and after is printed.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The everyday fragments of tools/generated_structures.h, by the names of their molfiles.
FRAGMENTS = {
    "benzene": "C1=CC=CC=C1", "cyclohexane": "C1CCCCC1", "carbonyl": "C=O", "amide": "NC=O", "carboxyl": "C(=O)O",
    "OCCO": "OCCO", "Cl": "Cl", "Br": "Br", "S": "S", "pyridine": "C1=CC=NC=C1", "naphthalene": "C1=CC=C2C=CC=CC2=C1",
    "nitrile": "C#N", "nitro": "[NH+](=O)[O-]", "isobutyl": "CC(C)C", "furan": "C1=COC=C1", "cyclohexanol": "OC1CCCCC1",
    "ethylenediamine": "NCCN", "P": "P", "acrolein": "C=CC=O", "chlorobenzene": "ClC1=CC=CC=C1",
}


def queries(folder):
    q = os.path.join(folder, "queries")
    kinds = [("formula C8-12", ["--formula", "C8-12"]),
             ("formula C10-14H8-20N", ["--formula", "C10-14H8-20N"]),
             ("name хлор", ["--name", "хлор"]),
             ("name first_5K-17", ["--name", "first_5K-17"]),
             ("exact", ["--exact", os.path.join(q, "exact.mol")]),
             ("term A:3", ["--term", "A:3"]),
             ("fragment xenon", ["--fragment", os.path.join(q, "xenon.mol")])]
    kinds += [("fragment " + name, ["--fragment", os.path.join(q, name + ".mol")]) for name in FRAGMENTS]
    return kinds


def run_once(binary, index, arguments):
    """Wall seconds, /usr/bin/time's figures and the number of structures found."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        command = ["/usr/bin/time", "-f", "%e %U %S %M %R %F", "-o", report.name, binary, index] + arguments
        started = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - started
        if done.returncode not in (0,):
            sys.exit(f"{' '.join(command)} failed: {done.stderr}")
        fields = report.read().split()
    _, user, system, rss_kb, minor, major = fields[-6:]
    return {"wall_ms": wall * 1000, "user_ms": float(user) * 1000, "sys_ms": float(system) * 1000,
            "rss_mb": int(rss_kb) / 1024, "minor_faults": int(minor), "major_faults": int(major),
            "found": len(done.stdout.split())}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="urb-query")
    parser.add_argument("folder", help="the folder make-bench-set wrote")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--only", help="run the kinds whose label holds this text")
    parser.add_argument("--json", help="also write the medians to this file")
    parser.add_argument("--against", help="another urb-query, run after each run of the binary")
    args = parser.parse_args()
    index = os.path.join(args.folder, "bench.urb")
    print(f"load average {os.getloadavg()[0]:.1f}")
    print(f"{'query':<28}{'wall ms':>9}{'min ms':>8}{'user ms':>9}{'sys ms':>8}{'MB':>7}{'faults':>8}{'found':>8}")
    results = {}
    binaries = [args.binary] + ([args.against] if args.against else [])

    def printed(label, runs):
        row = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
        row["min_wall_ms"] = min(r["wall_ms"] for r in runs)
        print(f"{label:<28}{row['wall_ms']:>9.1f}{row['min_wall_ms']:>8.1f}{row['user_ms']:>9.0f}{row['sys_ms']:>8.0f}"
              f"{row['rss_mb']:>7.1f}{row['minor_faults']:>8.0f}{row['found']:>8.0f}")
        return row

    for label, arguments in queries(args.folder):
        if args.only and args.only not in label:
            continue
        for binary in binaries:
            run_once(binary, index, arguments)  # page cache and fingerprint cache
        runs = {binary: [] for binary in binaries}
        for _ in range(args.repeat):
            for binary in binaries:
                runs[binary].append(run_once(binary, index, arguments))
        results[label] = printed(label, runs[args.binary])
        if args.against:
            other = printed("  against", runs[args.against])
            if other["found"] != results[label]["found"]:
                sys.exit(f"{label}: {args.against} finds {other['found']}, {args.binary} {results[label]['found']}")
    print(f"load average {os.getloadavg()[0]:.1f}")
    fragments = [row["wall_ms"] for label, row in results.items() if label.startswith("fragment ") and "xenon" not in label]
    if fragments:
        print(f"{'mean of the fragments':<28}{statistics.mean(fragments):>9.1f}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
