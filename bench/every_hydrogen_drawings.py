#!/usr/bin/python3
"""Drawings with every hydrogen as an atom: both layouts of bench_layout beside RDKit's.

For each SMILES of a file (a name may follow it after a blank), writes the molecule with every
hydrogen as an atom and, beside it, without them, in --orders seeded atom orders; lays both out with
bench_layout (BM_RedrawMolecule, the rule layout, and BM_FineRedrawMolecule, the whole layout) and
the ones with hydrogens with RDKit's Compute2DCoords; then counts in each drawing the bond pairs that
cross, the hydrogens that stand inside the polygon of a ring and the atom pairs closer than a third
of a bond (whose labels cover each other), and reads the standard InChIKey of
each of our drawings with Open Babel against the key of its SMILES. Debian's python3-rdkit and
obabel are needed; run by hand, never in CI:

    bench/every_hydrogen_drawings.py build/bench/bench_layout SMILES_FILE [--orders N] [--list] [--png DIR]

bench/polycycles.smi holds 45 polycycles (steroids, saponin aglycones, spiroketals, triterpenes,
macrolides, alkaloids and terpene cages) to run it on.

--list prints a line per molecule and layout where hydrogens add crossings or stand inside rings;
--png DIR writes each of our drawings with hydrogens (first order) as a picture to look at.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

from drawing_peers import import_rdkit, read_drawings, segments_cross


def read_smiles(path):
    rows = []
    for line in open(path):
        parts = line.split(None, 1)
        if parts:
            rows.append((parts[0], parts[1].strip() if len(parts) > 1 else parts[0]))
    return rows


def in_order(Chem, mol, seed):
    """The molecule with its atoms in a seeded order (seed 0: as written)."""
    if seed == 0:
        return mol
    order = list(range(mol.GetNumAtoms()))
    random.Random(f"{Chem.MolToSmiles(mol)}#{seed}").shuffle(order)
    return Chem.RenumberAtoms(mol, order)


def lay_out(binary, smiles_lines, folder):
    """Our two drawings of each line, by its place (1-based), as RDKit molecules."""
    path = os.path.join(folder, "input.smi")
    with open(path, "w") as f:
        f.write("".join(s + "\n" for s in smiles_lines))
    env = dict(os.environ, BENCH_SMILES=path, TMPDIR=folder)
    subprocess.run([binary, "--benchmark_filter=BM_(Fine)?RedrawMolecule$", "--benchmark_min_time=0"],
                   env=env, check=True, capture_output=True)
    return {layout: os.path.join(folder, f"layout_bench_{layout}.sdf") for layout in ("rule", "fine")}


def inside(polygon, p):
    result = False
    for i in range(len(polygon)):
        a, b = polygon[i], polygon[i - 1]
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if p[0] < x:
                result = not result
    return result


def ordered_ring(mol, ring):
    """The ring's atoms in their order round it."""
    members = set(ring)
    path = [ring[0]]
    while len(path) < len(ring):
        nxt = [n.GetIdx() for n in mol.GetAtomWithIdx(path[-1]).GetNeighbors()
               if n.GetIdx() in members and n.GetIdx() not in path]
        if not nxt:
            return None
        path.append(nxt[0])
    return path


def overlaps(mol):
    """Atom pairs closer than a third of the mean bond: their labels cover each other."""
    conf = mol.GetConformer()
    xy = [(conf.GetAtomPosition(i).x, conf.GetAtomPosition(i).y) for i in range(mol.GetNumAtoms())]
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    if not bonds:
        return 0
    mean = sum(((xy[a][0] - xy[b][0]) ** 2 + (xy[a][1] - xy[b][1]) ** 2) ** 0.5 for a, b in bonds) / len(bonds)
    limit = (mean / 3) ** 2
    return sum(1 for i in range(len(xy)) for j in range(i + 1, len(xy))
               if (xy[i][0] - xy[j][0]) ** 2 + (xy[i][1] - xy[j][1]) ** 2 < limit)


def measure(Chem, mol):
    """(crossing bond pairs, hydrogens inside a ring's polygon, those of them whose own atom the rings
    enclose: it stands inside the polygon of a ring it is no member of, or on one of two rings of
    fewer than 12 atoms that share more than one bond (a bridged system drawn flat), and no place
    round it need be outside every ring), or it is an end of a double bond of a ring of 12 atoms or
    more (drawn trans at a reflex corner, its hydrogen's other side would read as the other isomer)."""
    conf = mol.GetConformer()
    xy = [(conf.GetAtomPosition(i).x, conf.GetAtomPosition(i).y) for i in range(mol.GetNumAtoms())]
    bonds = [(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()]
    crossings = 0
    for i in range(len(bonds)):
        a, b = bonds[i]
        for j in range(i + 1, len(bonds)):
            c, d = bonds[j]
            if len({a, b, c, d}) == 4 and segments_cross(xy[a], xy[b], xy[c], xy[d]):
                crossings += 1
    polygons = []
    for ring in mol.GetRingInfo().AtomRings():
        path = ordered_ring(mol, list(ring))
        if path:
            polygons.append((set(ring), [xy[k] for k in path]))
    rings = [set(r) for r in mol.GetRingInfo().AtomRings() if len(r) < 12]
    bridged = set()
    for i in range(len(rings)):
        for j in range(i + 1, len(rings)):
            if len(rings[i] & rings[j]) >= 3:
                bridged |= rings[i] | rings[j]
    macrocycle_bonds = {b for r in mol.GetRingInfo().BondRings() if len(r) >= 12 for b in r}
    ring_double_ends = set()
    for bond in mol.GetBonds():
        if bond.GetBondType() == Chem.BondType.DOUBLE and bond.GetIdx() in macrocycle_bonds:
            ring_double_ends |= {bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()}
    inner = trapped = 0
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() != 1 or not any(inside(poly, xy[atom.GetIdx()]) for _, poly in polygons):
            continue
        inner += 1
        carrier = [n.GetIdx() for n in atom.GetNeighbors()]
        if carrier and (carrier[0] in bridged or carrier[0] in ring_double_ends or
                        any(carrier[0] not in ring and inside(poly, xy[carrier[0]]) for ring, poly in polygons)):
            trapped += 1
    return crossings, inner, trapped


def molecule_class(mol):
    """macrocycle (a ring of 12 atoms or more), bridged (two rings share more than one bond) or fused."""
    info = mol.GetRingInfo()
    if any(len(r) >= 12 for r in info.AtomRings()):
        return "macrocycle"
    rings = [set(r) for r in info.BondRings()]
    if any(len(rings[i] & rings[j]) > 1 for i in range(len(rings)) for j in range(i + 1, len(rings))):
        return "bridged"
    return "fused"


def keys_by_obabel(paths):
    """Open Babel's standard InChIKeys of the records of each SD file, in order."""
    result = []
    for path in paths:
        out = subprocess.run(["obabel", "-isdf", path, "-oinchikey"], capture_output=True, text=True).stdout
        result.append(out.split())
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="bench_layout")
    parser.add_argument("smiles", help="a SMILES file, a name after each")
    parser.add_argument("--orders", type=int, default=1, help="atom orders: as written, then seeded shuffles")
    parser.add_argument("--list", action="store_true", help="a line per faulty drawing")
    parser.add_argument("--png", help="a folder for pictures of our drawings with hydrogens")
    args = parser.parse_args()
    Chem, rdDepictor = import_rdkit()

    rows = read_smiles(args.smiles)
    with_h, without_h, names, expected = [], [], [], []
    for smiles, name in rows:
        mol = Chem.MolFromSmiles(smiles)
        if mol is None:
            print(f"{name}: RDKit cannot read it, left out", file=sys.stderr)
            continue
        for seed in range(args.orders):
            heavy = in_order(Chem, mol, seed)
            with_h.append(Chem.MolToSmiles(Chem.AddHs(heavy), canonical=False))
            without_h.append(Chem.MolToSmiles(heavy, canonical=False))
            names.append(f"{name}#{seed}")
    key_out = subprocess.run(["obabel", "-ismi", "-oinchikey"], input="".join(s + "\n" for s in with_h),
                             capture_output=True, text=True).stdout.split()
    expected = key_out if len(key_out) == len(with_h) else [None] * len(with_h)

    with tempfile.TemporaryDirectory() as h_folder, tempfile.TemporaryDirectory() as plain_folder:
        ours_h = lay_out(args.binary, with_h, h_folder)
        ours_plain = lay_out(args.binary, without_h, plain_folder)
        drawn = {layout: read_drawings(Chem, path) for layout, path in ours_h.items()}
        plain = {layout: read_drawings(Chem, path) for layout, path in ours_plain.items()}
        keys = dict(zip(("rule", "fine"), keys_by_obabel([ours_h["rule"], ours_h["fine"]])))

        totals = {}  # (class, layout) -> [crossings, added by H, H in rings, faulty drawings, keys changed]
        for k, name in enumerate(names, start=1):
            theirs = Chem.AddHs(Chem.MolFromSmiles(with_h[k - 1]))
            rdDepictor.Compute2DCoords(theirs)
            Chem.SanitizeMol(theirs, Chem.SanitizeFlags.SANITIZE_SYMMRINGS, catchErrors=True)
            their_plain = Chem.MolFromSmiles(without_h[k - 1])
            rdDepictor.Compute2DCoords(their_plain)
            cls = molecule_class(their_plain)
            for layout in ("rule", "fine", "rdkit"):
                mol = theirs if layout == "rdkit" else drawn[layout].get(k)
                if mol is None:
                    continue
                crossings, inner, trapped = measure(Chem, mol)
                if layout == "rdkit":
                    base = measure(Chem, their_plain)[0]
                else:
                    base = measure(Chem, plain[layout][k])[0] if k in plain[layout] else 0
                added = max(crossings - base, 0)
                wrong_key = 0
                if layout != "rdkit" and expected[k - 1] is not None:
                    got = keys[layout][k - 1] if k - 1 < len(keys[layout]) else None
                    wrong_key = 1 if got != expected[k - 1] else 0
                overlapping = overlaps(mol)
                for key in ((cls, layout), ("all", layout)):
                    row = totals.setdefault(key, [0, 0, 0, 0, 0, 0, 0])
                    row[6] += trapped
                    row[5] += overlapping
                    row[0] += crossings
                    row[1] += added
                    row[2] += inner
                    row[3] += 1 if added or inner else 0
                    row[4] += wrong_key
                if args.list and (added or inner or wrong_key) and layout != "rdkit":
                    print(f"{layout:5} {name:28} crossings {crossings} (without H {base}) H in rings {inner}"
                          + (f" ({trapped} with no way out)" if trapped else "")
                          + (" KEY CHANGED" if wrong_key else ""))
            if args.png and name.endswith("#0"):
                from rdkit.Chem.Draw import rdMolDraw2D
                os.makedirs(args.png, exist_ok=True)
                for layout in ("rule", "fine"):
                    if k in drawn[layout]:
                        canvas = rdMolDraw2D.MolDraw2DCairo(900, 700)
                        canvas.DrawMolecule(rdMolDraw2D.PrepareMolForDrawing(drawn[layout][k], kekulize=False))
                        canvas.FinishDrawing()
                        with open(os.path.join(args.png, f"{name[:-2].replace(' ', '_')}-{layout}.png"), "wb") as f:
                            f.write(canvas.GetDrawingText())

    print(f"{len(names)} drawings ({len(rows)} molecules in {args.orders} orders)")
    print(f"{'class':18}{'layout':8}{'crossings':>10}{'added by H':>12}{'H in rings':>12}{'faulty':>8}{'key changed':>13}"
          f"{'overlaps':>10}{'H in rings, no way out':>24}")
    for (cls, layout), row in sorted(totals.items(), key=lambda item: (item[0][0] == "all", item[0][0])):
        print(f"{cls:18}{layout:8}{row[0]:>10}{row[1]:>12}{row[2]:>12}{row[3]:>8}{row[4] if layout != 'rdkit' else '-':>13}"
              f"{row[5]:>10}{row[6]:>24}")


if __name__ == "__main__":
    main()
