#!/usr/bin/python3
"""Double bonds of macrocycles against Open Babel's keys, in many atom orders and on three roads.

Generates macrocycles of 12 to 36 atoms with one to five ring double bonds, E and Z (plain rings,
trisubstituted double bonds, lactones, conjugated polyenes, and a double bond exocyclic to a small
ring fused on the macrocycle over one or two of its bonds), adds the SMILES of a file (public
macrolides; a name may follow each after a blank), and writes each in --orders seeded atom orders.
Then it reads the standard InChIKey, with Open Babel, of our drawing of each SMILES (molinspect),
of the whole layout of that drawing (molinspect --layout on the molfiles written) and of the
editor's Redraw Fragment of it (layout_drawings --fragment), each against Open Babel's key of the
SMILES. Debian's python3-rdkit and obabel are needed; run by hand, never in CI:

    bench/macrocycle_stereo.py BUILD [SMILES_FILE] [--orders N] [--list]

--list prints every SMILES whose key differs, with the road and the two keys.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

from drawing_peers import import_rdkit


def ring_smiles(n, doubles, configs, token=lambda i: "C"):
    """A ring of n atoms a0..a(n-1) in the order written, a_k=a_k+1 for each k of doubles (each
    at least two bonds from the others and from the ring's closure), E or Z as configs says, the
    marks on the chain bonds beside each; token(i) is atom i's text (a branch may follow it)."""
    marks = {}
    for k, config in sorted(zip(doubles, configs)):
        before = marks.setdefault(k - 1, "/")
        marks[k + 1] = before if config == "E" else ("\\" if before == "/" else "/")
    text = ""
    for i in range(n):
        atom = token(i)
        text += atom[0] + "1" + atom[1:] if i == 0 else atom
        if i < n - 1:
            text += "=" if i in doubles else marks.get(i, "")
    return text + "1"


def pick_doubles(rng, n, count, conjugated):
    for _ in range(200):
        if conjugated:
            if n - 2 * count - 2 <= 2:
                return None
            start = rng.randrange(2, n - 2 * count - 2)
            ks = [start + 2 * j for j in range(count)]
        else:
            if n - 5 < count:
                return None
            ks = sorted(rng.sample(range(2, n - 3), count))
        if all(b - a >= 2 for a, b in zip(ks, ks[1:])) and ks[-1] <= n - 4:
            return ks
    return None


# A small ring fused on the macrocycle at the end a_k+1 of a double bond: its first atom's text,
# and the text of the macrocycle atom one or two bonds on that closes it.
FUSED = {
    "fused1-thf": ("C2", 1, "C(CCO2)"), "fused1-cpent": ("C2", 1, "C(CCC2)"), "fused1-chex": ("C2", 1, "C(CCCC2)"),
    "fused2-thf": ("C2", 2, "C(CO2)"), "fused2-chex": ("C2", 2, "C(CCC2)"), "fused2-oxchex": ("C2", 2, "C(O)(COC2)"),
}


def family():
    rng = random.Random(77)
    members = []
    for n in (12, 13, 14, 16, 18, 20, 24, 28, 32, 36):
        for count in (1, 2, 3, 5):
            for conjugated in (False, True):
                if 2 * count + 6 > n or (conjugated and count == 1):
                    continue
                ks = pick_doubles(rng, n, count, conjugated)
                for _ in range(2 if ks else 0):
                    configs = [rng.choice("EZ") for _ in ks]
                    members.append((ring_smiles(n, ks, configs), f"{'polyene' if conjugated else 'plain'}-{n}"))
                    methyl = rng.choice(ks + [k + 1 for k in ks])
                    members.append((ring_smiles(n, ks, configs, lambda i: "C(C)" if i == methyl else "C"), f"trisub-{n}"))
                    free = [i for i in range(2, n - 1) if all(abs(i - k) > 1 and abs(i - k - 1) > 1 for k in ks)]
                    if len(free) >= 2:
                        o = rng.choice(free[1:])
                        lactone = lambda i: "O" if i == o else ("C(=O)" if i == o - 1 else "C")
                        members.append((ring_smiles(n, ks, configs, lactone), f"lactone-{n}"))
    for n in (12, 14, 16, 18, 22, 26):
        for name, (first, reach, closing) in FUSED.items():
            for count in (1, 2, 3):
                for conjugated in (False, True):
                    ks = None if conjugated and count == 1 else pick_doubles(rng, n - 3, count, conjugated)
                    for _ in range(2 if ks else 0):
                        configs = [rng.choice("EZ") for _ in ks]
                        k = rng.choice(ks)
                        if any(j in (k + 2, k + 3) or j + 1 in (k + 2, k + 3) for j in ks):
                            continue
                        fused = lambda i, k=k: first if i == k + 1 else (closing if i == k + 1 + reach else "C")
                        members.append((ring_smiles(n, ks, configs, fused), f"{name}-{n}"))
                        members.append((ring_smiles(n, ks, configs, lambda i, k=k, f=fused: "C(C)" if i == k else f(i)),
                                        f"{name}-tri-{n}"))
    return members


def in_orders(Chem, members, orders):
    rows = []
    for smiles, name in members:
        mol = Chem.MolFromSmiles(smiles)
        if mol is None:
            continue
        rng = random.Random(smiles)
        rows.append((smiles, f"{name}#0"))
        for k in range(1, orders):
            permutation = list(range(mol.GetNumAtoms()))
            rng.shuffle(permutation)
            rows.append((Chem.MolToSmiles(Chem.RenumberAtoms(mol, permutation), canonical=False), f"{name}#{k}"))
    return rows


def obabel_keys(fmt, path_or_text, from_text=False):
    args = ["obabel", f"-i{fmt}", "-oinchikey"]
    run = subprocess.run(args, input=path_or_text, capture_output=True, text=True) if from_text else \
        subprocess.run(args + [path_or_text], capture_output=True, text=True)
    return run.stdout.split()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("smiles_file", nargs="?")
    ap.add_argument("--orders", type=int, default=8)
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    Chem, _ = import_rdkit()
    members = family()
    if a.smiles_file:
        for line in open(a.smiles_file):
            parts = line.split(None, 1)
            if parts:
                members.append((parts[0], "file:" + (parts[1].strip().replace(" ", "_") if len(parts) > 1 else parts[0][:20])))
    members = list({smiles: (smiles, name) for smiles, name in reversed(members)}.values())[::-1]
    rows = in_orders(Chem, members, a.orders)
    smiles = "".join(s + "\n" for s, _ in rows)
    wanted = obabel_keys("smi", smiles, from_text=True)
    with tempfile.TemporaryDirectory() as folder:
        given, drawn, whole = (os.path.join(folder, f) for f in ("in.smi", "drawn.sdf", "whole.sdf"))
        open(given, "w").write(smiles)
        molinspect = os.path.join(a.build, "tools", "molinspect")
        subprocess.run([molinspect, "--write", drawn, given], capture_output=True)
        subprocess.run([molinspect, "--layout", "--write", whole, drawn], capture_output=True)
        keys = {"drawing": obabel_keys("sdf", drawn), "whole layout": obabel_keys("sdf", whole)}
        fragment = subprocess.run([os.path.join(a.build, "bench", "layout_drawings"), "--keys", "--fragment", given],
                                  capture_output=True, text=True).stdout.split("\n")
    by_line = {int(p[0]): p[2] for p in (line.split() for line in fragment) if len(p) == 3}
    keys["Redraw Fragment"] = [by_line.get(i + 1, "-") for i in range(len(rows))]
    if any(len(k) != len(rows) for k in keys.values()) or len(wanted) != len(rows):
        sys.exit("a tool dropped records: the keys cannot be paired")
    print(f"{len(members)} macrocycles in {a.orders} atom orders: {len(rows)} SMILES")
    for road, got in keys.items():
        wrong = [i for i in range(len(rows)) if got[i] != wanted[i]]
        print(f"  {road}: {len(wrong)} keys differ from Open Babel's")
        if a.list:
            for i in wrong:
                print(f"    {rows[i][1]}\t{rows[i][0]}\t{wanted[i]}\t{got[i]}")


if __name__ == "__main__":
    main()
