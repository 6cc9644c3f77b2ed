#!/usr/bin/python3
"""The two layouts of bench_layout beside RDKit's Compute2DCoords, by class of molecule.

Runs bench_layout (BM_RedrawMolecule and BM_FineRedrawMolecule) over a SMILES file (default RDKit's
own 5 000 NCI structures, when present) or, with --generated, over the benchmark's own molecules.
Then reads the drawings the benchmark wrote (layout_bench_rule.sdf and layout_bench_fine.sdf in the
temporary folder), lays the very same molecules out with RDKit's Compute2DCoords, and measures all
three drawings with the same code: bond pairs that cross, atom pairs closer than half the mean bond
length, and time per molecule. Debian's python3-rdkit is needed; run by hand, never in CI:

    bench/compare_layout_rdkit.py build/bench/bench_layout [--smiles FILE | --sdf FILE | --generated] [--runs N]

Both are timed alike: a pass over the molecules lays each out once, and a molecule's time is the
least over the passes (the machine's other work only adds to a time). With --runs N there are N
rounds, each about 5 seconds of our passes followed by about 5 seconds of RDKit's: the machine's
speed drifts by a fifth or more within minutes, and rounds taken in turn let both layouts meet the
same phases. Laying one molecule out several times in a row instead would find its data and the
allocator warm, and make either layout look about a third faster than it is for a molecule drawn
once, as a program draws it.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

from drawing_peers import import_rdkit, read_drawings, segments_cross

NCI_SMILES = "/usr/share/RDKit/Data/NCI/first_5K.smi"
CLOSE = 0.5          # atom pairs closer than this many mean bond lengths are close
MACROCYCLE = 12      # a ring of this many atoms or more makes a macrocycle


def run_ours(binary, smiles, sdf, min_time):
    env = dict(os.environ)
    env.pop("BENCH_SDF", None)
    env.pop("BENCH_SMILES", None)
    if smiles:
        env["BENCH_SMILES"] = smiles
    elif sdf:
        env["BENCH_SDF"] = sdf
    command = [binary, "--benchmark_filter=BM_(Fine)?RedrawMolecule$", "--benchmark_format=json",
               f"--benchmark_min_time={min_time}"]
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"]
        ms = b["real_time"] / b["molecules"]
        rows[name] = min(rows.get(name, ms), ms)
    return rows


def read_timed_drawings(Chem, path):
    """Molecules by their place in the input, with the time the benchmark took for each."""
    return {key: (mol, float(mol.GetProp("layout_ms"))) for key, mol in read_drawings(Chem, path).items()}


def time_rdkit(Chem, rdDepictor, molecules, seconds, ms, drawings):
    """Lowers each molecule's least time in Compute2DCoords in ms, in passes over them all as the
    benchmark makes (each laid out from a fresh copy without coordinates, the copy made outside the
    time) for at least the given seconds and one pass, and keeps the drawings of the last pass."""
    started_all = time.perf_counter()
    passes = 0
    while passes < 1 or time.perf_counter() - started_all < seconds:
        for key, mol in molecules.items():
            theirs = Chem.Mol(mol)
            theirs.RemoveAllConformers()
            started = time.perf_counter()
            rdDepictor.Compute2DCoords(theirs)
            ms[key] = min(ms.get(key, float("inf")), (time.perf_counter() - started) * 1000)
            drawings[key] = theirs
        passes += 1


def quality(mol):
    """(crossing bond pairs, close atom pairs) of the molecule's 2-D drawing."""
    conf = mol.GetConformer()
    xy = [(conf.GetAtomPosition(i).x, conf.GetAtomPosition(i).y) for i in range(mol.GetNumAtoms())]
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    if not bonds:
        return 0, 0
    mean = sum(((xy[a][0] - xy[b][0]) ** 2 + (xy[a][1] - xy[b][1]) ** 2) ** 0.5 for a, b in bonds) / len(bonds)
    crossings = 0
    for i in range(len(bonds)):
        a, b = bonds[i]
        for j in range(i + 1, len(bonds)):
            c, d = bonds[j]
            if len({a, b, c, d}) == 4 and segments_cross(xy[a], xy[b], xy[c], xy[d]):
                crossings += 1
    limit = (CLOSE * mean) ** 2
    close = 0
    for i in range(len(xy)):
        for j in range(i + 1, len(xy)):
            if (xy[i][0] - xy[j][0]) ** 2 + (xy[i][1] - xy[j][1]) ** 2 < limit:
                close += 1
    return crossings, close


def molecule_class(Chem, mol):
    if len(Chem.GetMolFrags(mol)) > 1:
        return "several fragments"
    rings = mol.GetRingInfo()
    if rings.NumRings() == 0:
        return "acyclic"
    if any(len(r) >= MACROCYCLE for r in rings.AtomRings()):
        return "macrocycle"
    ring_bonds = [set(r) for r in rings.BondRings()]
    shared = [len(ring_bonds[i] & ring_bonds[j]) for i in range(len(ring_bonds)) for j in range(i + 1, len(ring_bonds))]
    if any(n > 1 for n in shared):
        return "bridged or cage"
    if any(n == 1 for n in shared):
        return "fused rings"
    return "separate rings"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="bench_layout")
    parser.add_argument("--smiles", help=f"a SMILES file (default {NCI_SMILES})")
    parser.add_argument("--sdf", help="an SD file instead (its coordinates are wiped first)")
    parser.add_argument("--generated", action="store_true", help="the benchmark's generated molecules instead")
    parser.add_argument("--runs", type=int, default=1,
                        help="this many rounds of about 5 seconds of passes each, ours and RDKit's in turn, "
                             "and take each molecule's least time (default 1: one pass each)")
    args = parser.parse_args()
    Chem, rdDepictor = import_rdkit()

    smiles = None if args.generated or args.sdf else (args.smiles or NCI_SMILES)
    for path in (smiles, args.sdf):
        if path and not os.path.exists(path):
            sys.exit(f"{path}: no such file (give --smiles FILE, --sdf FILE or --generated)")
    # Each round, the benchmark repeats its pass over the molecules for at least 5 seconds (several
    # passes for a few thousand molecules), then RDKit's passes take as long; one pass each without
    # --runs.
    seconds = 0 if args.runs <= 1 else 5
    folder = tempfile.gettempdir()
    ours_ms, rule, fine, rdkit_ms, theirs, keys = {}, {}, {}, {}, {}, None
    for _ in range(max(args.runs, 1)):
        for name, ms in run_ours(args.binary, smiles, args.sdf, seconds).items():
            ours_ms[name] = min(ours_ms.get(name, ms), ms)
        for drawings, file in ((rule, "layout_bench_rule.sdf"), (fine, "layout_bench_fine.sdf")):
            for key, (mol, ms) in read_timed_drawings(Chem, os.path.join(folder, file)).items():
                drawings[key] = (mol, min(drawings[key][1], ms) if key in drawings else ms)
        if keys is None:
            keys = [key for key, (mol, _) in sorted(fine.items()) if mol.GetNumBonds() > 0 and key in rule]
        time_rdkit(Chem, rdDepictor, {key: fine[key][0] for key in keys}, seconds, rdkit_ms, theirs)

    stats = {}  # class -> layout -> [molecules, crossings, close pairs, molecules with either, ms]
    times = {"rule": [], "fine": [], "rdkit": []}
    # The first molecule of the benchmark also builds the template list: its time is told apart.
    first = min(fine) if fine else None
    def add(cls, layout, crossings, close, ms):
        row = stats.setdefault(cls, {}).setdefault(layout, [0, 0, 0, 0, 0.0])
        row[0] += 1
        row[1] += crossings
        row[2] += close
        row[3] += 1 if crossings or close else 0
        row[4] += ms

    for key in keys:
        mol, fine_ms = fine[key]
        cls = molecule_class(Chem, mol)
        for layout, drawn, ms in (("rule", rule[key][0], rule[key][1]), ("fine", mol, fine_ms)):
            add(cls, layout, *quality(drawn), ms)
        ms = rdkit_ms[key]
        add(cls, "rdkit", *quality(theirs[key]), ms)
        if key != first:
            for layout, t in (("rule", rule[key][1]), ("fine", fine_ms), ("rdkit", ms)):
                times[layout].append(t)

    layouts = ("rule", "fine", "rdkit")
    total = {layout: [0, 0, 0, 0, 0.0] for layout in layouts}
    print(f"{smiles or args.sdf or 'generated molecules'}: benchmark time per molecule "
          + ", ".join(f"{name.removeprefix('BM_')} {ms:.3f} ms" for name, ms in ours_ms.items()))
    print(f"per molecule: crossing bond pairs, atom pairs closer than {CLOSE} bond, share of molecules with either, ms")
    print(f"{'class':<19}{'count':>6}" + "".join(f"{layout + ' cross':>12}{'close':>7}{'bad':>7}{'ms':>8}" for layout in layouts))
    for cls in sorted(stats, key=lambda c: -stats[c]["fine"][0]):
        line = f"{cls:<19}{stats[cls]['fine'][0]:>6}"
        for layout in layouts:
            row = stats[cls][layout]
            for k in range(5):
                total[layout][k] += row[k]
            n = row[0]
            line += f"{row[1] / n:>12.3f}{row[2] / n:>7.3f}{row[3] / n * 100:>6.1f}%{row[4] / n:>8.3f}"
        print(line)
    n = total["fine"][0]
    line = f"{'all':<19}{n:>6}"
    for layout in layouts:
        row = total[layout]
        line += f"{row[1] / n:>12.3f}{row[2] / n:>7.3f}{row[3] / n * 100:>6.1f}%{row[4] / n:>8.3f}"
    print(line)
    print("ms: each molecule's own time (ours as the benchmark measured it, RDKit's around Compute2DCoords)")
    for layout in layouts:
        ordered = sorted(times[layout])
        if not ordered:
            continue
        print(f"{layout}: median {ordered[len(ordered) // 2]:.3f} ms, 90th percentile "
              f"{ordered[len(ordered) * 9 // 10]:.3f} ms, slowest {ordered[-1]:.1f} ms, "
              f"over 50 ms {sum(1 for t in ordered if t > 50)}")
    if first is not None and args.runs <= 1:
        print(f"fine: the first molecule, with the template list built, {fine[first][1]:.1f} ms")


if __name__ == "__main__":
    main()
