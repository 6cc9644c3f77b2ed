"""What the hand-run drawing comparisons beside RDKit share: the import of Debian's RDKit, the
drawings bench_layout writes, and the test for two bonds that cross."""
import os
import sys


def import_rdkit():
    try:
        from rdkit import Chem  # noqa: F401
    except ImportError:
        if sys.executable != "/usr/bin/python3":
            # Debian's package is built for the system interpreter.
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        sys.exit("python3-rdkit is not installed (apt-get install python3-rdkit)")
    from rdkit import Chem, RDLogger
    from rdkit.Chem import rdDepictor
    RDLogger.DisableLog("rdApp.*")
    return Chem, rdDepictor


def read_drawings(Chem, path):
    """The molecules of an SD file of bench_layout's, by their place in its input."""
    drawings = {}
    for mol in Chem.SDMolSupplier(path, sanitize=False, removeHs=False):
        if mol is None:
            continue
        mol.UpdatePropertyCache(strict=False)
        # The smallest set of smallest rings, which the measures read; nothing else is perceived.
        Chem.SanitizeMol(mol, Chem.SanitizeFlags.SANITIZE_SYMMRINGS, catchErrors=True)
        drawings[int(mol.GetProp("_Name"))] = mol
    return drawings


def segments_cross(p, q, r, s):
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    d1, d2, d3, d4 = orient(r, s, p), orient(r, s, q), orient(p, q, r), orient(p, q, s)
    eps = 1e-9
    return ((d1 > eps and d2 < -eps) or (d1 < -eps and d2 > eps)) and \
           ((d3 > eps and d4 < -eps) or (d3 < -eps and d4 > eps))
