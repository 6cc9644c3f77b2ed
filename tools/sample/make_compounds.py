#!/usr/bin/env python3
"""Writes compounds.sdf, the sample formula index's source: substituted benzenes, pyridines,
thiophenes and furans, aliphatic compounds and a few stereoisomers, drawn in 2-D, with Russian
names, references, subject terms, term dictionaries and reactions with stages. The reagents,
solvents and catalysts of the reactions are registered compounds that the index does not hold:
with --reagents it writes reagents.sdf, the compound base's source, each with its key "II".

    python3 make_compounds.py > compounds.sdf
    python3 make_compounds.py --reagents > reagents.sdf
"""
import math
import random
import sys

L = 1.5  # bond length


class Mol:
    def __init__(self):
        self.atoms = []  # [symbol, x, y, charge]
        self.bonds = []  # [a, b, order, stereo]

    def atom(self, symbol, x, y, charge=0):
        self.atoms.append([symbol, x, y, charge])
        return len(self.atoms)

    def bond(self, a, b, order=1, stereo=0):
        self.bonds.append([a, b, order, stereo])

    def molfile(self, title):
        lines = [title, "  QVSAMPLE2D", ""]
        lines.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(self.atoms), len(self.bonds)))
        codes = {0: 0, 1: 3, 2: 2, -1: 5, -2: 6}
        for symbol, x, y, charge in self.atoms:
            lines.append("%10.4f%10.4f%10.4f %-3s 0%3d  0  0  0  0  0  0  0  0  0  0" % (x, y, 0.0, symbol, codes[charge]))
        for a, b, order, stereo in self.bonds:
            lines.append("%3d%3d%3d%3d  0  0  0" % (a, b, order, stereo))
        charged = [(i + 1, a[3]) for i, a in enumerate(self.atoms) if a[3]]
        if charged:
            lines.append("M  CHG%3d" % len(charged) + "".join("%4d%4d" % c for c in charged))
        lines.append("M  END")
        return "\n".join(lines) + "\n"


def direction(angle):
    return math.cos(math.radians(angle)), math.sin(math.radians(angle))


# A substituent is a tree: (symbol, bond order to its parent, charge, children).
def node(symbol, order=1, charge=0, *children):
    return (symbol, order, charge, list(children))


def draw(mol, parent, angle, tree, depth=0):
    symbol, order, charge, children = tree
    px, py = mol.atoms[parent - 1][1], mol.atoms[parent - 1][2]
    dx, dy = direction(angle)
    here = mol.atom(symbol, px + L * dx, py + L * dy, charge)
    mol.bond(parent, here, order)
    if len(children) == 1:
        child = children[0]
        turn = 0 if child[1] == 3 or order == 3 else (30 if depth % 2 == 0 else -30)
        draw(mol, here, angle + turn, child, depth + 1)
    elif len(children) == 2:
        draw(mol, here, angle + 60, children[0], depth + 1)
        draw(mol, here, angle - 60, children[1], depth + 1)
    elif len(children) == 3:
        for turn, child in zip((90, 0, -90), children):
            draw(mol, here, angle + turn, child, depth + 1)
    return here


C, O, N = "C", "O", "N"
SUBSTITUENTS = {
    # prefix: (tree, trivial names of the monosubstituted benzene)
    "метил": node(C),
    "этил": node(C, 1, 0, node(C)),
    "пропил": node(C, 1, 0, node(C, 1, 0, node(C))),
    "изопропил": node(C, 1, 0, node(C), node(C)),
    "трет-бутил": node(C, 1, 0, node(C), node(C), node(C)),
    "винил": node(C, 1, 0, node(C, 2)),
    "гидрокси": node(O),
    "метокси": node(O, 1, 0, node(C)),
    "амино": node(N),
    "диметиламино": node(N, 1, 0, node(C), node(C)),
    "нитро": node(N, 1, 1, node(O, 2), node(O, 1, -1)),
    "фтор": node("F"),
    "хлор": node("Cl"),
    "бром": node("Br"),
    "иод": node("I"),
    "карбокси": node(C, 1, 0, node(O, 2), node(O)),
    "формил": node(C, 1, 0, node(O, 2)),
    "ацетил": node(C, 1, 0, node(O, 2), node(C)),
    "циано": node(C, 1, 0, node(N, 3)),
    "метоксикарбонил": node(C, 1, 0, node(O, 2), node(O, 1, 0, node(C))),
    "трифторметил": node(C, 1, 0, node("F"), node("F"), node("F")),
    "карбамоил": node(C, 1, 0, node(O, 2), node(N)),
    "меркапто": node("S"),
    "метилтио": node("S", 1, 0, node(C)),
}

BENZENE_TRIVIAL = {
    (): "бензол", ("метил",): "толуол", ("гидрокси",): "фенол", ("амино",): "анилин",
    ("карбокси",): "бензойная кислота", ("метокси",): "анизол", ("формил",): "бензальдегид",
    ("нитро",): "нитробензол", ("ацетил",): "ацетофенон", ("циано",): "бензонитрил",
    ("метоксикарбонил",): "метилбензоат", ("винил",): "стирол", ("карбамоил",): "бензамид",
    ("изопропил",): "кумол", ("меркапто",): "тиофенол", ("диметиламино",): "N,N-диметиланилин",
    ("метил", 1, "метил"): "о-ксилол", ("метил", 2, "метил"): "м-ксилол", ("метил", 3, "метил"): "п-ксилол",
    ("гидрокси", 1, "гидрокси"): "пирокатехин", ("гидрокси", 2, "гидрокси"): "резорцин",
    ("гидрокси", 3, "гидрокси"): "гидрохинон", ("гидрокси", 1, "метил"): "о-крезол",
    ("гидрокси", 2, "метил"): "м-крезол", ("гидрокси", 3, "метил"): "п-крезол",
    ("амино", 1, "метил"): "о-толуидин", ("амино", 3, "метил"): "п-толуидин",
    ("метил", 1, "нитро"): "о-нитротолуол", ("метил", 3, "нитро"): "п-нитротолуол",
    ("гидрокси", 1, "нитро"): "о-нитрофенол", ("гидрокси", 3, "нитро"): "п-нитрофенол",
    ("гидрокси", 1, "карбокси"): "салициловая кислота", ("амино", 3, "карбокси"): "п-аминобензойная кислота",
    ("гидрокси", 1, "метокси"): "гваякол", ("гидрокси", 1, "формил"): "салициловый альдегид",
    ("амино", 1, "амино"): "о-фенилендиамин", ("амино", 3, "амино"): "п-фенилендиамин",
    ("карбокси", 3, "карбокси"): "терефталевая кислота", ("карбокси", 1, "карбокси"): "фталевая кислота",
}


def ring(size, hetero=None, aromatic=True):
    """A ring around the origin, atom 1 on top; returns the molecule and the outward angle of each atom."""
    mol = Mol()
    radius = L / (2 * math.sin(math.pi / size))
    angles = []
    for i in range(size):
        angle = 90 - 360.0 * i / size
        x, y = direction(angle)
        mol.atom(hetero if (hetero and i == 0) else C, radius * x, radius * y)
        angles.append(angle)
    for i in range(size):
        order = 1
        if aromatic and size == 6:
            order = 2 if i % 2 == 0 else 1
        elif aromatic and size == 5:
            order = 2 if i in (1, 3) else 1
        mol.bond(i + 1, (i + 1) % size + 1, order)
    return mol, angles


def substituted(size, hetero, aromatic, placements):
    mol, angles = ring(size, hetero, aromatic)
    for position, prefix in placements:
        draw(mol, position, angles[position - 1], SUBSTITUENTS[prefix])
    return mol


def prefixed(placements, parent, locants=True):
    parts = sorted(placements, key=lambda p: (p[1], p[0]))
    if not locants:
        return "".join(p for _, p in parts) + parent
    name = "-".join("%d-%s" % (pos, p) for pos, p in parts)
    return name + parent


def benzenes():
    out = []
    names = sorted(SUBSTITUENTS)
    out.append((substituted(6, None, True, []), "бензол", "бензол"))
    for prefix in names:
        trivial = BENZENE_TRIVIAL.get((prefix,), "")
        out.append((substituted(6, None, True, [(1, prefix)]), prefix + "бензол", trivial))
    pair_set = ["метил", "гидрокси", "амино", "нитро", "хлор", "бром", "карбокси", "метокси", "формил", "фтор", "ацетил"]
    for i, first in enumerate(pair_set):
        for second in pair_set[i:]:
            for shift in (1, 2, 3):
                a, b = sorted([first, second])
                placements = [(1, a), (1 + shift, b)]
                systematic = prefixed(placements, "бензол")
                if a == b:
                    systematic = "1,%d-ди%sбензол" % (1 + shift, a)
                trivial = BENZENE_TRIVIAL.get((a, shift, b), "")
                out.append((substituted(6, None, True, placements), systematic, trivial))
    return out


def heterocycles():
    out = []
    out.append((substituted(6, N, True, []), "пиридин", "пиридин"))
    trivial = {("метил", 2): "2-пиколин", ("метил", 3): "3-пиколин", ("метил", 4): "4-пиколин",
               ("карбокси", 3): "никотиновая кислота", ("карбамоил", 3): "никотинамид",
               ("карбокси", 4): "изоникотиновая кислота", ("карбокси", 2): "пиколиновая кислота"}
    for prefix in ["метил", "амино", "хлор", "бром", "карбокси", "карбамоил", "гидрокси", "циано", "метокси"]:
        for position in (2, 3, 4):
            out.append((substituted(6, N, True, [(position, prefix)]), "%d-%sпиридин" % (position, prefix),
                        trivial.get((prefix, position), "")))
    for hetero, parent in (("S", "тиофен"), ("O", "фуран"), ("N", "пиррол")):
        out.append((substituted(5, hetero, True, []), parent, parent))
        for prefix in ["метил", "формил", "карбокси", "ацетил", "бром", "нитро"]:
            for position in (2, 3):
                name = "%d-%s%s" % (position, prefix, parent)
                trivial = "фурфурол" if (parent, prefix, position) == ("фуран", "формил", 2) else ""
                out.append((substituted(5, hetero, True, [(position, prefix)]), name, trivial))
    out.append((substituted(6, None, False, []), "циклогексан", "циклогексан"))
    for prefix in ["метил", "гидрокси", "амино", "хлор", "карбокси"]:
        out.append((substituted(6, None, False, [(1, prefix)]), prefix + "циклогексан",
                    {"гидрокси": "циклогексанол", "амино": "циклогексиламин"}.get(prefix, "")))
    return out


def chain(length, groups=(), double=None):
    """A zigzag chain of carbons; groups: {atom: tree}; double: index of a double bond (1-based)."""
    mol = Mol()
    for i in range(length):
        mol.atom(C, i * L * math.cos(math.radians(30)), (L / 2) if i % 2 else 0.0)
        if i:
            mol.bond(i, i + 1, 2 if double == i else 1)
    for atom, tree in groups:
        if length == 1:
            angle = 90
        elif atom == 1:
            angle = 210
        elif atom == length:
            angle = 30 if length % 2 == 0 else -30
        else:
            angle = 90 if (atom - 1) % 2 else -90
        draw(mol, atom, angle, tree)
    return mol


STEMS = ["мет", "эт", "проп", "бут", "пент", "гекс", "гепт", "окт", "нон", "дек"]


def aliphatics():
    out = []
    alkane_trivial = {1: "метан", 2: "этан", 3: "пропан", 4: "н-бутан"}
    for n in range(1, 11):
        out.append((chain(n), STEMS[n - 1] + "ан", alkane_trivial.get(n, "")))
    alcohol_trivial = {1: "метиловый спирт", 2: "этиловый спирт", 3: "н-пропиловый спирт", 4: "н-бутиловый спирт"}
    for n in range(1, 9):
        name = STEMS[n - 1] + ("анол" if n <= 2 else "ан-1-ол")
        out.append((chain(n, [(n, node(O))]), name, alcohol_trivial.get(n, "")))
    acid_trivial = {1: "муравьиная кислота", 2: "уксусная кислота", 3: "пропионовая кислота",
                    4: "масляная кислота", 5: "валериановая кислота", 6: "капроновая кислота"}
    for n in range(1, 9):
        mol = chain(n, [(n, node(O, 2))] if n == 1 else [])
        if n == 1:
            mol = Mol()
            c = mol.atom(C, 0, 0)
            draw(mol, c, 30, node(O, 2))
            draw(mol, c, 150, node(O))
        else:
            mol = chain(n - 1)
            last = n - 1
            angle = 30 if (n - 1) % 2 == 0 else -30
            if n - 1 == 1:
                angle = 30
            draw(mol, last, angle, node(C, 1, 0, node(O, 2), node(O)))
        out.append((mol, STEMS[n - 1] + "ановая кислота", acid_trivial.get(n, "")))
    amine_trivial = {1: "метиламин", 2: "этиламин", 3: "н-пропиламин", 4: "н-бутиламин"}
    for n in range(1, 7):
        out.append((chain(n, [(n, node(N))]), STEMS[n - 1] + "ан-1-амин" if n > 2 else STEMS[n - 1] + "анамин",
                    amine_trivial.get(n, "")))
    for n in range(1, 6):
        out.append((chain(n, [(n, node("Cl"))]), ("1-хлор" if n > 2 else "хлор") + STEMS[n - 1] + "ан",
                    {1: "хлористый метил", 2: "хлористый этил"}.get(n, "")))
    out.append((chain(3, [(2, node(O, 2))]), "пропан-2-он", "ацетон"))
    out.append((chain(4, [(2, node(O, 2))]), "бутан-2-он", "метилэтилкетон"))
    out.append((chain(3, [(2, node(O))]), "пропан-2-ол", "изопропиловый спирт"))
    out.append((chain(2, [(2, node(O, 2))]), "этаналь", "ацетальдегид"))
    out.append((chain(2, [(1, node(O, 1, 0, node(C, 1, 0, node(O, 2), node(C))))]), "этилацетат", "этилацетат"))
    out.append((chain(2, double=1), "этен", "этилен"))
    out.append((chain(3, double=1), "пропен", "пропилен"))
    out.append((chain(2, [(1, node(O)), (2, node(O))]), "этан-1,2-диол", "этиленгликоль"))
    out.append((chain(3, [(1, node(O)), (2, node(O)), (3, node(O))]), "пропан-1,2,3-триол", "глицерин"))
    return out


def stereocentre(groups, wedge):
    """A centre with three drawn neighbours: (tree up, tree right-down, tree left-down); the up bond
    is wedged up (wedge 1) or hashed (6)."""
    mol = Mol()
    centre = mol.atom(C, 0, 0)
    up = draw(mol, centre, 90, groups[0])
    mol.bonds[-1][3] = wedge
    draw(mol, centre, -30, groups[1])
    draw(mol, centre, 210, groups[2])
    return mol


def stereoisomers():
    out = []
    ethyl, methyl = node(C, 1, 0, node(C)), node(C)
    carboxy = node(C, 1, 0, node(O, 2), node(O))
    out.append((stereocentre([node(O), ethyl, methyl], 1), "(R)-бутан-2-ол", "(R)-втор-бутиловый спирт"))
    out.append((stereocentre([node(O), ethyl, methyl], 6), "(S)-бутан-2-ол", "(S)-втор-бутиловый спирт"))
    out.append((stereocentre([node(N), carboxy, methyl], 1), "(R)-2-аминопропановая кислота", "D-аланин"))
    out.append((stereocentre([node(N), carboxy, methyl], 6), "(S)-2-аминопропановая кислота", "L-аланин"))
    out.append((stereocentre([node(O), carboxy, methyl], 1), "(R)-2-гидроксипропановая кислота", "D-молочная кислота"))
    out.append((stereocentre([node(O), carboxy, methyl], 6), "(S)-2-гидроксипропановая кислота", "L-молочная кислота"))
    trans = chain(4, double=2)
    out.append((trans, "(E)-бут-2-ен", "транс-бутен-2"))
    cis = Mol()
    c1 = cis.atom(C, 0.0, 0.0)
    c2 = cis.atom(C, 0.75, 1.299)
    c3 = cis.atom(C, 2.25, 1.299)
    c4 = cis.atom(C, 3.0, 0.0)
    cis.bond(c1, c2)
    cis.bond(c2, c3, 2)
    cis.bond(c3, c4)
    out.append((cis, "(Z)-бут-2-ен", "цис-бутен-2"))
    return out


JOURNALS = [("ЖОрХ", "Журнал органической химии"), ("ЖОХ", "Журнал общей химии"),
            ("ХГС", "Химия гетероциклических соединений"), ("Изв.АН", "Известия Академии наук. Серия химическая"),
            ("ДАН", "Доклады Академии наук"), ("ЖПХ", "Журнал прикладной химии")]
AUTHORS = ["Иванов И.И.", "Петрова А.С.", "Смирнов В.Н.", "Кузнецова Е.П.", "Соколов Д.А.", "Попов Г.М.",
           "Лебедева О.В.", "Козлов Н.Ф.", "Новиков С.Ю.", "Морозова Т.К.", "Волков А.А.", "Зайцева М.Л."]
TOPICS = ["Нитрование ароматических соединений", "Восстановление нитросоединений", "Окисление алкилбензолов",
          "Синтез сложных эфиров", "Ацилирование по Фриделю-Крафтсу", "Реакция Зандмейера",
          "Спектры ЯМР замещённых бензолов", "Кислотность фенолов", "Производные пиридина",
          "Галогенирование тиофена", "Хиральные спирты", "Свойства алифатических аминов"]

DICTIONARY = {
    "A": ["ИК-спектр", "ЯМР 1Н-спектр", "ЯМР 13С-спектр", "масс-спектр", "УФ-спектр", "рентгеноструктурный анализ",
          "температура плавления", "температура кипения", "плотность", "показатель преломления"],
    "B": ["антибактериальная активность", "противогрибковая активность", "токсичность", "растворитель",
          "промежуточный продукт синтеза", "пестицид", "лекарственное средство", "краситель"],
    "C": ["синтез", "окисление", "восстановление", "нитрование", "галогенирование", "этерификация",
          "гидролиз", "ацилирование", "диазотирование", "катализ"],
}


def references(rng):
    refs = []
    for k in range(40):
        short, full = JOURNALS[k % len(JOURNALS)]
        year = 1975 + (k * 7) % 45
        volume = 10 + (k * 3) % 50
        page = 100 + (k * 137) % 2400
        authors = ", ".join(rng.sample(AUTHORS, 2))
        label = "%s %02d %d:%d" % (short, year % 100, volume, page)
        refs.append("%s. %s %s // %s, %d, т. %d, с. %d-%d|RU-%d-%d-%d" % (
            label, authors, TOPICS[k % len(TOPICS)], full, year, volume, page, page + 6, year, volume, page))
    return refs


REACTIONS = [
    # (reactants, products with yields, conditions: list of lines)
    (["бензол"], [("нитробензол", 85)], ["SOLVENT 1 серная кислота", "OTHER 1 азотная кислота",
                                          "T 1 50-55", "TIME 1 1 ч", "TERM C 4"]),
    (["нитробензол"], [("анилин", 78)], ["OTHER 1 железо", "OTHER 1 соляная кислота", "T 1 100",
                                         "OTHER 2 гидроксид натрия", "T 2 20", "TIME 2 0,5 ч", "TERM C 3|по Бешану"]),
    (["толуол"], [("бензойная кислота", 70)], ["SOLVENT 1 вода", "OTHER 1 перманганат калия", "T 1 95-100",
                                               "TIME 1 4 ч", "TERM C 2"]),
    (["бензойная кислота", "метанол"], [("метилбензоат", 90)], ["CATALYST 1 серная кислота", "T 1 кипячение",
                                                                 "TIME 1 6 ч", "TERM C 6"]),
    (["бензол"], [("ацетофенон", 80)], ["SOLVENT 1 сероуглерод", "CATALYST 1 хлорид алюминия",
                                        "OTHER 1 ацетилхлорид", "T 1 40;50", "TERM C 8"]),
    (["анилин"], [("хлорбензол", 68)], ["OTHER 1 нитрит натрия", "OTHER 1 соляная кислота", "T 1 0-5",
                                        "CATALYST 2 хлорид меди(I)", "T 2 60", "TIME 2 1 ч", "TERM C 9",
                                        "COMMENT через соль диазония"]),
    (["этанол"], [("уксусная кислота", 65)], ["OTHER 1 дихромат калия", "SOLVENT 1 вода", "T 1 80", "TERM C 2"]),
    (["уксусная кислота", "этанол"], [("этилацетат", 67)], ["CATALYST 1 серная кислота", "T 1 кипячение",
                                                             "TERM C 6", "NAMED этерификация по Фишеру"]),
    (["изопропиловый спирт"], [("ацетон", 88)], ["CATALYST 1 медь", "T 1 300", "P 1 1 атм", "TERM C 2"]),
    (["толуол"], [("о-нитротолуол", 58), ("п-нитротолуол", 37)], ["SOLVENT 1 серная кислота",
                                                                  "OTHER 1 азотная кислота", "T 1 30", "TERM C 4"]),
    (["фенол"], [("о-нитрофенол", 40), ("п-нитрофенол", 13)], ["SOLVENT 1 вода", "OTHER 1 азотная кислота",
                                                               "T 1 20", "TIME 1 2 ч", "TERM C 4"]),
    (["бензальдегид"], [("бензойная кислота", 92)], ["OTHER 1 кислород воздуха", "T 1 25", "TIME 1 24 ч",
                                                      "TERM C 2"]),
    (["бензонитрил"], [("бензамид", 75), ], ["OTHER 1 пероксид водорода", "SOLVENT 1 этанол", "T 1 40",
                                            "TERM C 7"]),
    (["бензамид"], [("бензойная кислота", 90)], ["OTHER 1 гидроксид натрия", "SOLVENT 1 вода", "T 1 кипячение",
                                                  "OTHER 2 соляная кислота", "T 2 20", "TERM C 7"]),
    (["фурфурол"], [("2-карбоксифуран", 60)], ["OTHER 1 оксид серебра", "SOLVENT 1 вода", "T 1 25", "TERM C 2"]),
    (["2-пиколин"], [("пиколиновая кислота", 55)], ["OTHER 1 перманганат калия", "SOLVENT 1 вода",
                                                     "T 1 90", "TIME 1 3 ч", "TERM C 2"]),
    (["п-нитротолуол"], [("п-толуидин", 82)], ["CATALYST 1 Pd/C", "OTHER 1 водород", "SOLVENT 1 этанол",
                                                "P 1 3 атм", "T 1 25", "TERM C 3"]),
    (["бромбензол"], [("бензойная кислота", 70)], ["OTHER 1 магний", "SOLVENT 1 диэтиловый эфир",
                                                    "OTHER 2 диоксид углерода", "T 2 -78", "OTHER 3 соляная кислота",
                                                    "TERM C 1", "NAMED реакция Гриньяра"]),
]


def reagent(*ions):
    """Ions side by side: each a centre atom (symbol, charge) with the substituent trees around it."""
    mol = Mol()
    for k, (symbol, charge, children) in enumerate(ions):
        centre = mol.atom(symbol, 3 * L * k, 0.0, charge)
        for n, child in enumerate(children):
            draw(mol, centre, 90 + n * 360 / len(children), child)
    return mol


# Registered compounds that only the compound base holds, numbered from 99001: the stage pictures
# find them there by their key "II".
REAGENTS = [
    ("серная кислота", reagent(("S", 0, [node(O, 2), node(O), node(O, 2), node(O)]))),
    ("азотная кислота", reagent(("N", 1, [node(O, 2), node(O, 1, -1), node(O)]))),
    ("соляная кислота", reagent(("Cl", 0, []))),
    ("гидроксид натрия", reagent(("Na", 1, []), ("O", -1, []))),
    ("вода", reagent((O, 0, []))),
    ("перманганат калия", reagent(("K", 1, []), ("Mn", 0, [node(O, 2), node(O, 2), node(O, 2), node(O, 1, -1)]))),
    ("сероуглерод", reagent((C, 0, [node("S", 2), node("S", 2)]))),
    ("хлорид алюминия", reagent(("Al", 0, [node("Cl"), node("Cl"), node("Cl")]))),
    ("ацетилхлорид", reagent((C, 0, [node(O, 2), node("Cl"), node(C)]))),
    ("нитрит натрия", reagent(("Na", 1, []), (N, 0, [node(O, 2), node(O, 1, -1)]))),
    ("хлорид меди(I)", reagent(("Cu", 0, [node("Cl")]))),
    ("дихромат калия", reagent(("K", 1, []), ("K", 1, []),
                               ("Cr", 0, [node(O, 2), node(O, 2), node(O, 1, -1),
                                          node(O, 1, 0, node("Cr", 1, 0, node(O, 2), node(O, 2), node(O, 1, -1)))]))),
    ("пероксид водорода", reagent((O, 0, [node(O)]))),
    ("диэтиловый эфир", reagent((O, 0, [node(C, 1, 0, node(C)), node(C, 1, 0, node(C))]))),
    ("диоксид углерода", reagent((C, 0, [node(O, 2), node(O, 2)]))),
    ("магний", reagent(("Mg", 0, []))),
    ("железо", reagent(("Fe", 0, []))),
    ("медь", reagent(("Cu", 0, []))),
    ("оксид серебра", reagent((O, 0, [node("Ag"), node("Ag")]))),
    ("кислород воздуха", reagent((O, 0, [node(O, 2)]))),
]
FIRST_REAGENT = 99001
REAGENT_NUMBERS = {name: FIRST_REAGENT + k for k, (name, _) in enumerate(REAGENTS)}


def registered(line):
    """A participant line whose text is a reagent names it by its registered number."""
    word, stage, text = line.split(" ", 2)
    if word not in ("SOLVENT", "CATALYST", "OTHER") or text not in REAGENT_NUMBERS:
        return line
    return "%s %s *#%d %s" % (word, stage, REAGENT_NUMBERS[text], text)


def reagents():
    out = []
    for name, mol in REAGENTS:
        out.append(mol.molfile(""))
        out.append("> <II>\n%d\n\n> <NAME>\n%s\n\n$$$$\n" % (REAGENT_NUMBERS[name], name))
    sys.stdout.write("".join(out))


def main():
    rng = random.Random(11)
    compounds = benzenes() + heterocycles() + aliphatics() + stereoisomers()
    refs = references(rng)
    index = {}
    for k, (_, systematic, trivial) in enumerate(compounds):
        for key in (systematic, trivial):
            if key and key not in index:
                index[key] = k + 1
    by_record = {}
    for reactants, products, lines in REACTIONS:
        carrier = index[products[0][0]]
        left = "+".join(str(index[r]) for r in reactants)
        right = "+".join("%d/%d" % (index[p], y) for p, y in products)
        by_record.setdefault(carrier, []).append([left + "=" + right] + [registered(line) for line in lines])

    out = []
    glossary = {"метан", "этан", "этилен", "пропан"}
    for k, (mol, systematic, trivial) in enumerate(compounds):
        record = k + 1
        out.append(mol.molfile("QV-%04d" % record))
        name = systematic + ("|" + trivial if trivial and trivial != systematic else "")
        out.append("> <NAME>\n%s\n" % name)
        chosen = rng.sample(refs, 1 + (record % 3 == 0))
        if record in by_record:
            chosen = [refs[(record * 7) % len(refs)]]
        out.append("> <REFS>\n%s\n" % "\n".join(chosen))
        terms = []
        for key, texts in sorted(DICTIONARY.items()):
            if rng.random() < 0.45:
                code = rng.randrange(1, len(texts) + 1)
                comment = "|" + rng.choice(["данные приведены", "в таблице 2", "в CDCl3", "т.пл. исправлена"]) \
                    if rng.random() < 0.25 else ""
                terms.append("%s %d%s" % (key, code, comment))
        if terms:
            out.append("> <TERMS>\n%s\n" % "\n".join(terms))
        if trivial in glossary or systematic in glossary:
            out.append("> <GLOSSARY>\n1\n")
        if record == 1:
            lines = ["%s %d %s" % (key, code + 1, text) for key, texts in sorted(DICTIONARY.items())
                     for code, text in enumerate(texts)]
            out.append("> <DICTIONARY>\n%s\n" % "\n".join(lines))
        for n, reaction in enumerate(by_record.get(record, [])):
            out.append("> <REACTION%s>\n%s\n" % ("" if n == 0 else "_%d" % (n + 1), "\n".join(reaction)))
        out.append("$$$$\n")
    sys.stdout.write("".join(part if part.startswith(("$$$$", "QV-")) else part + "\n" for part in out))


if __name__ == "__main__":
    reagents() if sys.argv[1:] == ["--reagents"] else main()
