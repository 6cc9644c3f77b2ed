#!/usr/bin/python3
"""The twenty fragment queries of bench_formula_index beside RDKit's SubstructLibrary.

Runs bench_formula_index's fragment queries on one thread (BM_FragmentQuery/*) and on every core
(BM_FragmentQueryAllCores/*), then RDKit's SubstructLibrary with
pattern fingerprints over the same SD file (the one the benchmark generated, or BENCH_SDF), with one
thread and with every core, and prints the times and hits side by side. Debian's python3-rdkit is
installed with apt-get when it is missing. Run by hand, never in CI:

    bench/compare_rdkit.py build/bench/bench_formula_index [--structures N]

With --cold FOLDER (the benchmark set of make-bench-set) each query is instead a fresh urb-query
process on FOLDER/bench.urb, as a user meets it (the binary given is urb-query; wall time, the
median of --repetitions runs after one warm-up), beside RDKit's library of FOLDER/bench.sdf, already
loaded, with one thread:

    bench/compare_rdkit.py build/tools/urb-query --cold /work/benchdata [--repetitions 5]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def import_rdkit():
    try:
        from rdkit import Chem, rdBase  # noqa: F401
    except ImportError:
        if sys.executable != "/usr/bin/python3":
            # Debian's package is built for the system interpreter.
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        subprocess.run(["apt-get", "install", "-y", "python3-rdkit"], check=True)
        os.execv(sys.executable, [sys.executable] + sys.argv)
    from rdkit import Chem, RDLogger
    from rdkit.Chem import rdSubstructLibrary
    RDLogger.DisableLog("rdApp.*")
    return Chem, rdSubstructLibrary


def run_ours(binary, structures, repetitions):
    env = dict(os.environ)
    if structures:
        env["BENCH_STRUCTURES"] = str(structures)
    command = [binary, "--benchmark_filter=BM_FragmentQuery(AllCores)?/", "--benchmark_format=json",
               "--benchmark_min_time=0", f"--benchmark_repetitions={repetitions}"]
    if repetitions > 1:
        command.append("--benchmark_report_aggregates_only=true")
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if repetitions > 1 and b.get("aggregate_name") != "median":
            continue
        kind, name = b["run_name"].split("/", 1)
        row = rows.setdefault(name, {"smiles": b["label"], "hits": int(b["hits"]),
                                     "rejected": b["rejected_by_screens"] + b.get("rejected_by_fingerprints", 0),
                                     "structures": int(b["structures"])})
        row["all_ms" if kind.endswith("AllCores") else "ms"] = b["real_time"]
    return rows


def run_cold(binary, folder, repetitions):
    """Wall milliseconds (median) and hits of a fresh urb-query process for each fragment query."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from cold_queries import FRAGMENTS, run_once
    index = os.path.join(folder, "bench.urb")
    rows = {}
    for name in FRAGMENTS:
        arguments = ["--fragment", os.path.join(folder, "queries", name + ".mol")]
        run_once(binary, index, arguments)
        runs = [run_once(binary, index, arguments) for _ in range(repetitions)]
        walls = sorted(r["wall_ms"] for r in runs)
        rows[name] = {"smiles": FRAGMENTS[name], "ms": walls[len(walls) // 2], "hits": runs[0]["found"]}
    return rows


def compare_cold(args, Chem, rdSubstructLibrary):
    ours = run_cold(args.binary, args.cold, max(1, args.repetitions))
    sd_path = os.path.join(args.cold, "bench.sdf")
    library, unread, load_s = rdkit_library(Chem, rdSubstructLibrary, sd_path, 0)
    print(f"{sd_path}: {len(library)} structures in RDKit's library ({unread} records RDKit refused, "
          f"{load_s:.1f} s to load); ours: a fresh urb-query process per query, on every core")
    print(f"{'query':<16}{'cold ms':>9}{'hits':>8}{'rdkit1 ms':>10}{'hits':>8}{'rdkit/ours':>11}")
    ours_sum = rdkit_sum = 0.0
    for name, row in ours.items():
        one, hits = rdkit_time(library, Chem.MolFromSmiles(row["smiles"]), 1, max(1, args.repetitions))
        ours_sum += row["ms"]
        rdkit_sum += one
        print(f"{name:<16}{row['ms']:>9.1f}{row['hits']:>8}{one:>10.1f}{hits:>8}{one / row['ms']:>11.2f}")
    n = len(ours)
    print(f"{'mean':<16}{ours_sum / n:>9.1f}{'':>8}{rdkit_sum / n:>10.1f}{'':>8}{rdkit_sum / ours_sum:>11.2f}")
    print("rdkit/ours: RDKit's one-thread time over our fresh process (above 1: ours is faster); mean row: ratio of the means")


def rdkit_library(Chem, rdSubstructLibrary, sd_path, limit):
    mols = rdSubstructLibrary.CachedTrustedSmilesMolHolder()
    fps = rdSubstructLibrary.PatternHolder()
    library = rdSubstructLibrary.SubstructLibrary(mols, fps)
    unread = 0
    started = time.perf_counter()
    for mol in Chem.ForwardSDMolSupplier(sd_path):
        if limit and len(library) + unread >= limit:
            break
        if mol is None:
            unread += 1
            continue
        library.AddMol(mol)
    return library, unread, time.perf_counter() - started


def rdkit_time(library, query, threads, repetitions):
    best = None
    for _ in range(repetitions):
        started = time.perf_counter()
        hits = library.GetMatches(query, numThreads=threads, maxResults=len(library) + 1)
        elapsed = (time.perf_counter() - started) * 1000
        best = elapsed if best is None else min(best, elapsed)
    return best, len(hits)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="bench_formula_index")
    parser.add_argument("--structures", type=int, default=0, help="index size (default the benchmark's 100 000)")
    parser.add_argument("--repetitions", type=int, default=1)
    parser.add_argument("--cold", metavar="FOLDER", help="fresh urb-query processes on make-bench-set's FOLDER")
    args = parser.parse_args()
    Chem, rdSubstructLibrary = import_rdkit()
    if args.cold:
        compare_cold(args, Chem, rdSubstructLibrary)
        return

    ours = run_ours(args.binary, args.structures, args.repetitions)
    if os.environ.get("BENCH_URB"):
        sys.exit("BENCH_URB: give BENCH_SDF instead, so that RDKit reads the same structures")
    sd_path = os.environ.get("BENCH_SDF") or os.path.join(tempfile.gettempdir(), "formula_index_bench.sdf")
    indexed = next(iter(ours.values()))["structures"]
    library, unread, load_s = rdkit_library(Chem, rdSubstructLibrary, sd_path, indexed)
    cores = os.cpu_count() or 1
    print(f"{sd_path}: {indexed} structures in our index, {len(library)} in RDKit's library "
          f"({unread} records RDKit refused, {load_s:.1f} s to load); RDKit {cores} threads for 'all cores'")
    header = (f"{'query':<16}{'ours1 ms':>9}{'oursN ms':>9}{'filtered':>9}{'hits':>8}"
              f"{'rdkit1 ms':>10}{'rdkitN ms':>10}{'hits':>8}{'1:ours1':>8}{'N:oursN':>8}")
    print(header)
    sums = [0.0, 0.0, 0.0, 0.0]
    for name, row in ours.items():
        query = Chem.MolFromSmiles(row["smiles"])
        one, hits = rdkit_time(library, query, 1, args.repetitions)
        many, _ = rdkit_time(library, query, -1, args.repetitions)
        ratio = one / row["ms"] if row["ms"] > 0 else float("inf")
        ratio_all = many / row["all_ms"] if row["all_ms"] > 0 else float("inf")
        for k, value in enumerate((row["ms"], row["all_ms"], one, many)):
            sums[k] += value
        print(f"{name:<16}{row['ms']:>9.1f}{row['all_ms']:>9.1f}{row['rejected'] * 100:>8.0f}%{row['hits']:>8}"
              f"{one:>10.1f}{many:>10.1f}{hits:>8}{ratio:>8.2f}{ratio_all:>8.2f}")
    n = len(ours)
    print(f"{'mean':<16}{sums[0] / n:>9.1f}{sums[1] / n:>9.1f}{'':>17}{sums[2] / n:>10.1f}{sums[3] / n:>10.1f}{'':>8}"
          f"{sums[2] / sums[0]:>8.2f}{sums[3] / sums[1]:>8.2f}")
    print("filtered: share the screens and fingerprints reject; 1:ours1 is RDKit's one-thread time over ours on one")
    print("thread, N:oursN RDKit's on every core over ours on every core (above 1: ours is faster); mean row: ratio of the means")


if __name__ == "__main__":
    main()
