#!/usr/bin/python3
"""The twenty fragment queries of bench_formula_index beside RDKit's SubstructLibrary.

Runs bench_formula_index's fragment queries on one thread (BM_FragmentQuery/*) and on every core
(BM_FragmentQueryAllCores/*), then RDKit's SubstructLibrary with
pattern fingerprints over the same SD file (the one the benchmark generated, or BENCH_SDF), with one
thread and with every core, and prints the times and hits side by side. Debian's python3-rdkit is
installed with apt-get when it is missing. Run by hand, never in CI:

    bench/compare_rdkit.py build/bench/bench_formula_index [--structures N]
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
    args = parser.parse_args()
    Chem, rdSubstructLibrary = import_rdkit()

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
