// Structures drawn with aromatic bonds, as exporters and query files write them, must give what
// their Kekule structures give: formula, weight, hydrogen counts and InChIKey. The expected values
// were worked out by independent chemistry toolkits from the same molfiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/inchi_requests.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "platform/program_folder.h"
#include "platform/random.h"
#include "tests/geometry/inchi_library_fixture.h"

namespace geometry {
namespace {

using core::TSimpleMolecule;

struct Expected {
    const char* name;
    const char* formula;
    double weight;
    std::vector<int> hydrogens;  // of each atom, implicit and drawn
    const char* key;
};

const std::vector<Expected>& expected() {
    static const std::vector<Expected> table = {
        {"benzene", "C6 H6", 78.114, {1, 1, 1, 1, 1, 1}, "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        {"pyridine", "C5 H5 N", 79.102, {1, 1, 1, 0, 1, 1}, "JUJWROOIHBZHMG-UHFFFAOYSA-N"},
        {"pyrrole", "C4 H5 N", 67.091, {1, 1, 1, 1, 1}, "KAESVJOAVNADME-UHFFFAOYSA-N"},
        {"indole", "C8 H7 N", 117.151, {1, 1, 1, 0, 1, 1, 1, 0, 1}, "SIKJAQJRHWYJAI-UHFFFAOYSA-N"},
        {"imidazole", "C3 H4 N2", 68.079, {1, 1, 1, 1, 0}, "RAXXELZNTBOGNW-UHFFFAOYSA-N"},
        {"furan", "C4 H4 O", 68.075, {1, 1, 1, 0, 1}, "YLQBMQCUIZJEEH-UHFFFAOYSA-N"},
        {"thiophene", "C4 H4 S", 84.143, {1, 1, 1, 0, 1}, "YTPLMLYBLZKORZ-UHFFFAOYSA-N"},
        {"2-pyridone", "C5 H5 N O", 95.101, {0, 0, 1, 1, 1, 1, 1}, "UBQKCCHYAOITMY-UHFFFAOYSA-N"},
        {"uracil", "C4 H4 N2 O2", 112.088, {0, 0, 1, 1, 1, 0, 0, 1}, "ISAKRJDGNUQOIC-UHFFFAOYSA-N"},
        {"caffeine", "C8 H10 N4 O2", 194.194, {3, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 3, 0, 0}, "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        {"1,4-naphthoquinone", "C10 H6 O2", 158.156, {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}, "FRASJONUBLZVQX-UHFFFAOYSA-N"},
        {"flavone", "C15 H10 O2", 222.243, {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0}, "VHBFFQKBGNRLFZ-UHFFFAOYSA-N"},
        {"azulene", "C10 H8", 128.174, {1, 1, 1, 0, 1, 1, 1, 0, 1, 1}, "CUFNKYGDVFVPHO-UHFFFAOYSA-N"},
        {"pyridinium", "C5 H6 N", 80.110, {1, 1, 1, 1, 1, 1}, "JUJWROOIHBZHMG-UHFFFAOYSA-O"},
        {"pyrrolide", "C4 H4 N", 66.083, {1, 1, 1, 0, 1}, "KFFMWJLUQMFKOH-UHFFFAOYSA-N"},
        {"tropylium", "C7 H7", 91.133, {1, 1, 1, 1, 1, 1, 1}, "OJOSABWCUVCSTQ-UHFFFAOYSA-N"},
        {"cyclopentadienide", "C5 H5", 65.095, {1, 1, 1, 1, 1}, "SINKOGOPEQSHQD-UHFFFAOYSA-N"},
        {"p-benzoquinone", "C6 H4 O2", 108.096, {0, 0, 1, 1, 0, 0, 1, 1}, "AZQWKYJCGOJGHM-UHFFFAOYSA-N"},
        // The aromatic drawing also fits a macrocycle without NH, C20H12N4, another compound.
        {"porphine",
         "C20 H14 N4",
         310.360,
         {1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1},
         "RKCAIXNGYQCCAL-CEVVSZFKSA-N"},
    };
    return table;
}

// Every record of an SD file, in file order.
std::vector<std::unique_ptr<TSimpleMolecule>> readAll(const std::string& file, std::vector<std::string>& names) {
    std::ifstream in(std::string(TEST_DATA) + "/" + file, std::ios::binary);
    core::TextReader reader(in);
    std::vector<std::unique_ptr<TSimpleMolecule>> out;
    std::string line;
    while (!reader.atEnd()) {
        auto mol = std::make_unique<TSimpleMolecule>();
        std::string name, comment;
        if (!mol->SDFLoad(reader, name, comment, nullptr, true, nullptr, false))
            throw std::runtime_error(file + ": unreadable record after " + std::to_string(out.size()));
        while (reader.readLine(line) && line != "$$$$") {}
        names.push_back(name);
        out.push_back(std::move(mol));
    }
    return out;
}

std::vector<int> hydrogenCounts(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.GetNH(static_cast<std::int32_t>(a)));
    return out;
}

using AromaticStructures = testing::InChILibraryTest;

TEST_F(AromaticStructures, KekuleAndAromaticDrawingsAgree) {
    for (const char* file : {"aromatic_pairs_kekule.sdf", "aromatic_pairs_aromatic.sdf"}) {
        std::vector<std::string> names;
        auto molecules = readAll(file, names);
        ASSERT_EQ(molecules.size(), expected().size()) << file;
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            const Expected& e = expected()[i];
            SCOPED_TRACE(std::string(file) + ": " + e.name);
            ASSERT_EQ(names[i], e.name);
            TSimpleMolecule& mol = *molecules[i];
            std::vector<int> typesBefore;
            for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) typesBefore.push_back(mol.bonds().GetBondType(b));
            EXPECT_EQ(mol.DetermineFormula(), e.formula);
            EXPECT_NEAR(mol.MolWeight(), e.weight, 0.02);
            EXPECT_EQ(hydrogenCounts(mol), e.hydrogens);
            EXPECT_EQ(mol.calculateInChIKey(), e.key) << MoleculeToInChI(mol, false);
            // The caller's drawing stays as it was.
            for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_EQ(mol.bonds().GetBondType(b), typesBefore[b - 1]);
        }
    }
}

// Ring systems whose nitrogens hold hydrogens that aromatic bonds do not place: macrocycles (the
// two NH of a porphyrin on opposite pyrroles, a chlorin's away from its reduced ring, a corrole's
// three beside its direct link), fused azoles, and lactams, thiones and a cyclic urea whose C=O or
// C=S is drawn apart (guanine's second NH in its pyrimidine ring, urazole's three). Each is read drawn in Kekule form, drawn with
// aromatic bonds as a toolkit writes them (a porphyrin's C=C of its NH-free pyrroles apart), and with
// every ring bond of the conjugated system aromatic; then from aromatic SMILES with its [nH] and
// with a bare n for each. Expected keys: a reference toolkit's, of the Kekule molfile (its drawing
// gives the macrocycle's double bonds a geometry) and of the SMILES (which gives none); of a SMILES
// with bare n and no Kekule structure, where the toolkit leaves radicals, the pyrrole-like n takes
// the hydrogen.
TEST_F(AromaticStructures, NitrogenHydrogensAsTheKekuleStructureHasThem) {
    struct System {
        const char* name;
        const char* smiles;
        const char* drawnKey;
        const char* smilesKey;
        const char* bareKey;     // of the SMILES with a bare n for each [nH]
        bool bareTakesHydrogen;  // that SMILES has no Kekule structure
    };
    const std::vector<System> systems = {
        {"porphine", "C1=Cc2cc3ccc(cc4nc(cc5ccc(cc1n2)[nH]5)C=C4)[nH]3", "RKCAIXNGYQCCAL-CEVVSZFKSA-N",
         "RKCAIXNGYQCCAL-UHFFFAOYSA-N", "AJYZYPAMLMSWHG-UHFFFAOYSA-N", false},
        {"tetraphenylporphyrin", "C1=Cc2nc1c(-c1ccccc1)c1ccc([nH]1)c(-c1ccccc1)c1nc(c(-c3ccccc3)c3ccc([nH]3)c2-c2ccccc2)C=C1",
         "YNHJECZULSZAQK-LWQDQPMZSA-N", "YNHJECZULSZAQK-UHFFFAOYSA-N", "ASQZPNGAQXZRMQ-UHFFFAOYSA-N", false},
        {"protoporphyrin IX", "C=CC1=C(C)c2cc3[nH]c(cc4nc(cc5[nH]c(cc1n2)c(C)c5CCC(=O)O)C(CCC(=O)O)=C4C)c(C)c3C=C",
         "KSFOVUSSGSKXFI-UJJXFSCMSA-N", "KSFOVUSSGSKXFI-UHFFFAOYSA-N", "ZZDQDWUZYJIYIF-UHFFFAOYSA-N", false},
        {"21-methylporphine", "Cn1c2ccc1cc1nc(cc3ccc(cc4nc(c2)C=C4)[nH]3)C=C1", "LOOFQKJVFBSMLL-KVXXEAQESA-N",
         "LOOFQKJVFBSMLL-UHFFFAOYSA-N", "LOOFQKJVFBSMLL-UHFFFAOYSA-N", true},
        {"chlorin", "C1=Cc2cc3ccc(cc4nc(cc5ccc(cc1n2)[nH]5)CC4)[nH]3", "UGADAJMDJZPKQX-CEVVSZFKSA-N",
         "UGADAJMDJZPKQX-UHFFFAOYSA-N", "WGSLWEXCQQBACX-UHFFFAOYSA-N", false},
        {"bacteriochlorin", "c1cc2cc3nc(cc4ccc(cc5nc(cc1[nH]2)CC5)[nH]4)CC3", "BHPNXACHQYJJJS-CEVVSZFKSA-N",
         "BHPNXACHQYJJJS-UHFFFAOYSA-N", "JOJNIHUYMXBXFV-UHFFFAOYSA-N", false},
        {"phthalocyanine", "c1ccc2c(c1)-c1nc-2nc2[nH]c(nc3nc(nc4[nH]c(n1)c1ccccc41)-c1ccccc1-3)c1ccccc21",
         "IEQIEDJGQAUEQZ-UHFFFAOYSA-N", "IEQIEDJGQAUEQZ-UHFFFAOYSA-N", "LOWPZDCTVDWTBN-UHFFFAOYSA-N", false},
        {"corrole", "C1=Cc2nc1cc1ccc(cc3ccc(cc4ccc2[nH]4)[nH]3)[nH]1", "LYNARWYQOUZXDY-MXCYJBDUSA-N",
         "LYNARWYQOUZXDY-UHFFFAOYSA-N", "VMOVREMCHHUEBS-UHFFFAOYSA-N", true},
        {"indole", "c1ccc2[nH]ccc2c1", "SIKJAQJRHWYJAI-UHFFFAOYSA-N", "SIKJAQJRHWYJAI-UHFFFAOYSA-N",
         "SIKJAQJRHWYJAI-UHFFFAOYSA-N", true},
        {"imidazole", "c1c[nH]cn1", "RAXXELZNTBOGNW-UHFFFAOYSA-N", "RAXXELZNTBOGNW-UHFFFAOYSA-N", "RAXXELZNTBOGNW-UHFFFAOYSA-N",
         true},
        {"1H-indazole", "c1ccc2[nH]ncc2c1", "BAXOFTOLAUCFNW-UHFFFAOYSA-N", "BAXOFTOLAUCFNW-UHFFFAOYSA-N",
         "BAXOFTOLAUCFNW-UHFFFAOYSA-N", true},
        {"purine", "c1ncc2[nH]cnc2n1", "KDCGOANMDULRCW-UHFFFAOYSA-N", "KDCGOANMDULRCW-UHFFFAOYSA-N",
         "KDCGOANMDULRCW-UHFFFAOYSA-N", true},
        {"7-azaindole", "c1cnc2[nH]ccc2c1", "MVXVYAKCVDQRLW-UHFFFAOYSA-N", "MVXVYAKCVDQRLW-UHFFFAOYSA-N",
         "MVXVYAKCVDQRLW-UHFFFAOYSA-N", true},
        {"indolo[3,2-b]carbazole", "c1ccc2c(c1)[nH]c1cc3c(cc12)[nH]c1ccccc13", "YCPBCVTUBBBNJJ-UHFFFAOYSA-N",
         "YCPBCVTUBBBNJJ-UHFFFAOYSA-N", "HLVSZSQYBQCBQG-UHFFFAOYSA-N", false},
        {"2,2'-biimidazole", "c1c[nH]c(-c2ncc[nH]2)n1", "AZUHIVLOSAPWDM-UHFFFAOYSA-N", "AZUHIVLOSAPWDM-UHFFFAOYSA-N",
         "AZUHIVLOSAPWDM-UHFFFAOYSA-N", true},
        {"pyrrolo[3,2-b]pyrrole", "c1cc2[nH]ccc2[nH]1", "AGTXZUSQQMGXGX-UHFFFAOYSA-N", "AGTXZUSQQMGXGX-UHFFFAOYSA-N",
         "RQGPLDBZHMVWCH-UHFFFAOYSA-N", false},
        {"guanine", "Nc1nc2[nH]cnc2c(=O)[nH]1", "UYTPUPDQBNUYGX-UHFFFAOYSA-N", "UYTPUPDQBNUYGX-UHFFFAOYSA-N",
         "WWALCUZRHIEJIT-UHFFFAOYSA-N", false},
        {"quinoxalin-2(1H)-one", "O=c1cnc2ccccc2[nH]1", "FFRYUAVNPBUEIC-UHFFFAOYSA-N", "FFRYUAVNPBUEIC-UHFFFAOYSA-N",
         "FFRYUAVNPBUEIC-UHFFFAOYSA-N", true},
        {"1,3-dihydrobenzimidazole-2-thione", "S=c1[nH]c2ccccc2[nH]1", "YHMYGUUIMTVXNW-UHFFFAOYSA-N",
         "YHMYGUUIMTVXNW-UHFFFAOYSA-N", "FHXXWAWFWPVOAX-UHFFFAOYSA-N", false},
        {"urazole", "O=c1[nH][nH]c(=O)[nH]1", "UDATXMIGEVPXTR-UHFFFAOYSA-N", "UDATXMIGEVPXTR-UHFFFAOYSA-N",
         "IICQXOJPUDICND-UHFFFAOYSA-N", true},
        {"porphycene", "C1=Cc2nc1ccc1ccc([nH]1)c1nc(ccc3ccc2[nH]3)C=C1", "ZQRKABISYYLVRN-WGMILTDNSA-N",
         "ZQRKABISYYLVRN-UHFFFAOYSA-N", "GEJICXPRRMVXEM-UHFFFAOYSA-N", false},
    };
    std::vector<std::string> formulas;
    for (const char* file : {"nh_systems_kekule.sdf", "nh_systems_aromatic.sdf", "nh_systems_all_aromatic.sdf"}) {
        std::vector<std::string> names;
        auto molecules = readAll(file, names);
        ASSERT_EQ(molecules.size(), systems.size()) << file;
        for (std::size_t i = 0; i < systems.size(); ++i) {
            SCOPED_TRACE(std::string(file) + ": " + systems[i].name);
            ASSERT_EQ(names[i], systems[i].name);
            const std::string formula = molecules[i]->DetermineFormula();
            if (formulas.size() < systems.size()) formulas.push_back(formula);
            EXPECT_EQ(formula, formulas[i]);
            EXPECT_EQ(molecules[i]->calculateInChIKey(), systems[i].drawnKey);
        }
    }
    for (std::size_t i = 0; i < systems.size(); ++i) {
        std::string withoutH = systems[i].smiles;
        for (std::size_t at; (at = withoutH.find("[nH]")) != std::string::npos;) withoutH.replace(at, 4, "n");
        for (const bool bare : {false, true}) {
            const std::string smiles = bare ? withoutH : systems[i].smiles;
            SCOPED_TRACE(smiles);
            TSimpleMolecule mol;
            std::string problem;
            ASSERT_TRUE(exchange::ReadSmiles(smiles, mol, true, &problem)) << problem;
            if (!bare) EXPECT_EQ(mol.DetermineFormula(), formulas[i]);
            EXPECT_EQ(mol.calculateInChIKey(), bare ? systems[i].bareKey : systems[i].smilesKey);
            // A bare n keeps no hydrogen where the rings have a Kekule structure without one (a
            // porphyrin's 0-NH form); where they have none, the fewest take one, and say so.
            EXPECT_EQ(!mol.GetLastError().empty(), bare && systems[i].bareTakesHydrogen) << mol.GetLastError();
        }
    }
}

// Lactams, thiones, nucleobases and cyclic hydrazides drawn with aromatic bonds as a toolkit writes
// them (no hydrogen on the ring nitrogens): formula and standard key of a reference toolkit.
struct Lactam {
    const char* name;
    const char* formula;
    const char* key;
};
const std::vector<Lactam>& lactams() {
    static const std::vector<Lactam> table = {
        {"2-pyridone", "C5 H5 N O", "UBQKCCHYAOITMY-UHFFFAOYSA-N"},
        {"4-pyridone", "C5 H5 N O", "GCNTZFIIOFTKIY-UHFFFAOYSA-N"},
        {"2-pyridinethione", "C5 H5 N S", "WHMDPDGBKYUEMW-UHFFFAOYSA-N"},
        {"uracil", "C4 H4 N2 O2", "ISAKRJDGNUQOIC-UHFFFAOYSA-N"},
        {"2-thiouracil", "C4 H4 N2 O S", "ZEMGGZBWXRYJHK-UHFFFAOYSA-N"},
        {"thymine", "C5 H6 N2 O2", "RWQNBRDOKXIBIV-UHFFFAOYSA-N"},
        {"cytosine", "C4 H5 N3 O", "OPTASPLRGRRNAP-UHFFFAOYSA-N"},
        {"hypoxanthine", "C5 H4 N4 O", "FDGQSTZJBFJUBT-UHFFFAOYSA-N"},
        {"xanthine", "C5 H4 N4 O2", "LRFVTYWOQMYALW-UHFFFAOYSA-N"},
        {"2-quinolone", "C9 H7 N O", "LISFMEBWQUVKPJ-UHFFFAOYSA-N"},
        {"triazolopyridinone", "C6 H5 N3 O", "LJRXNXBFJXXRNQ-UHFFFAOYSA-N"},
        {"NCI thione", "C15 H13 N3 S", "VBAIBNJKSSGRCE-UHFFFAOYSA-N"},
        // Every valence is also met with N=N between the two lactam nitrogens: the azo-dione.
        {"phthalhydrazide", "C8 H6 N2 O2", "KGLPWQKSKUVKMJ-UHFFFAOYSA-N"},
        {"maleic hydrazide", "C4 H4 N2 O2", "BGRDGMRNKXEXQD-UHFFFAOYSA-N"},
        {"5-iminotetrazole", "C H3 N5", "ULRPISSMEBPJLN-UHFFFAOYSA-N"},
        // The NH of a fused pyrazole goes to the nitrogen beside the ring fusion (1H), not to the
        // other one (2H, another standard key), in every atom order.
        {"NCI pyrazolopyrimidine", "C8 H11 N5", "JVWZMIBHARTBJO-UHFFFAOYSA-N"},
        {"NCI furfurylaminopyrazolopyrimidine", "C11 H11 N5 O", "PYJQXOQHHSHIDJ-UHFFFAOYSA-N"},
        {"1H-indazole", "C7 H6 N2", "BAXOFTOLAUCFNW-UHFFFAOYSA-N"},
        // The NH beside an N-substituted ring nitrogen: a 4H-pyrazolone or a CH2 of the ring, drawn
        // with the same atoms, is another compound.
        {"N-methylpyrazolone", "C5 H8 N2 O", "JXPVQFCUIAKFLT-UHFFFAOYSA-N"},
        {"N-methylpyridazinone imine", "C6 H9 N3 O", "JRTGORNQBRZTKJ-UHFFFAOYSA-N"},
        // The substituted nitrogen beside the ring's oxygen or sulfur takes no C=N, whichever of the
        // two an order lists first.
        {"N-methylisoxazolone", "C4 H5 N O2", "DTJUJXBNASAHJF-UHFFFAOYSA-N"},
        {"N-methylbenzisothiazolone", "C8 H7 N O S", "GZKBHFYWYXKWJQ-UHFFFAOYSA-N"},
        // A nitrogen beside the ring fusion's nitrogen keeps no hydrogen: every ring alternates.
        {"thienotetrazolopyrimidine", "C6 H3 N5 S", "CIWVHPLGDLYWIW-UHFFFAOYSA-N"},
        // The walk from a thiophene-like sulfur gives a pyridinium-like nitrogen one double bond
        // and a ring carbon with its C=O or C=S drawn apart none, whichever way it reaches them.
        {"thiazoloimidazolium", "C12 H11 N2 S", "JSFVMIOULHBRNB-UHFFFAOYSA-N"},
        {"thiazoloquinazolinone thione", "C11 H8 N2 O S2", "GDHOEPGQAVREIJ-UHFFFAOYSA-N"},
        {"benzisothiazolone", "C7 H5 N O S", "DMSMPAJRVJJAGA-UHFFFAOYSA-N"},
        // Every valence is also met by the diimine whose benzene ring is quinoid, another compound;
        // a 2H-benzotriazole's quinoid ring, though, is its aromatic form.
        {"quinoxalinedione", "C8 H6 N2 O2", "ABJFBJGGLJVMAQ-UHFFFAOYSA-N"},
        {"2-methylbenzotriazole", "C7 H7 N3", "PWORFEDVDWBHSJ-UHFFFAOYSA-N"},
        // The anionic nitrogen beside the ring oxygen takes no N=N: the cationic one has the C=N.
        {"sydnone", "C3 H4 N2 O2", "KUYNWZKDWRYCIH-UHFFFAOYSA-N"},
        // The NH of both pyridazinones beside their C=O: the pair beside the ring fusion leaves
        // the benzene ring between them quinoid.
        {"benzodipyridazinedione", "C12 H10 N4 O2", "HKGXDXJMXZTGQE-UHFFFAOYSA-N"},
    };
    return table;
}

// The molecule with its atoms renumbered (new atom k is old atom order[k - 1]) and its bonds listed
// in another order, written as a molfile and read back as a file in that order would be.
std::unique_ptr<TSimpleMolecule> reread(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& order,
                                        const std::vector<std::uint32_t>& bondOrder) {
    TSimpleMolecule permuted;
    std::vector<std::uint16_t> newNumber(mol.nAtoms() + 1, 0);
    std::vector<core::TSingleAtom> atoms;
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        atoms.push_back(mol.atoms().GetData(order[k]));
        newNumber[order[k]] = static_cast<std::uint16_t>(k + 1);
    }
    std::vector<core::TSingleBond> bonds;
    for (std::uint32_t b : bondOrder) {
        core::TSingleBond bond = mol.bonds().GetData(b);
        for (std::uint16_t& end : bond.AT) end = newNumber[end];
        bonds.push_back(bond);
    }
    permuted.atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    if (!bonds.empty()) permuted.bonds().Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
    std::ostringstream text;
    core::TextWriter writer(text);
    if (!permuted.SDFSave(writer, "permuted", "", nullptr, 999, true)) throw std::runtime_error(permuted.GetLastError());
    writer.writeLine("M  END");
    std::istringstream in(text.str());
    core::TextReader reader(in);
    auto back = std::make_unique<TSimpleMolecule>();
    std::string name, comment;
    if (!back->SDFLoad(reader, name, comment, nullptr, true, nullptr, false)) throw std::runtime_error("unreadable");
    return back;
}

// What must not depend on the order of the atoms: the formula, the standard key and, per element,
// how many atoms carry how many hydrogens (a CH2 and an N without H for a CH and an NH show here).
std::string orderFree(TSimpleMolecule& mol) {
    std::map<int, std::vector<int>> hydrogens;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        hydrogens[mol.atoms().GetPeriodicPosition(a)].push_back(mol.GetNH(static_cast<std::int32_t>(a)));
    std::string out = mol.DetermineFormula() + " " + mol.calculateInChIKey();
    for (auto& [element, counts] : hydrogens) {
        std::sort(counts.begin(), counts.end());
        out += " " + std::to_string(element) + ":";
        for (int c : counts) out += std::to_string(c);
    }
    return out;
}

// The molecule re-read with its atoms and bonds in other orders gives what its own order gives:
// every order of the atoms for the small ones, 24 seeded random ones for the rest. What the
// molecule's own order gives.
std::string expectSameInEveryOrder(const TSimpleMolecule& mol, std::uint32_t seed) {
    constexpr std::uint32_t kEveryOrderUpTo = 6;
    constexpr int kRandomOrders = 24;
    std::vector<std::uint32_t> order(mol.nAtoms()), bondOrder(mol.nBonds());
    std::iota(order.begin(), order.end(), 1u);
    std::iota(bondOrder.begin(), bondOrder.end(), 1u);
    const std::string drawn = orderFree(*reread(mol, order, bondOrder));
    platform::RandomGenerator random(seed);
    const auto shuffle = [&](std::vector<std::uint32_t>& list) {
        for (std::size_t k = list.size(); k > 1; --k)
            std::swap(list[k - 1], list[static_cast<std::size_t>(random.below(static_cast<int>(k)))]);
    };
    int orders = 0;
    for (bool more = true; more; ++orders) {
        if (mol.nAtoms() <= kEveryOrderUpTo) {
            more = std::next_permutation(order.begin(), order.end());
            std::reverse(bondOrder.begin(), bondOrder.end());
        } else {
            shuffle(order);
            shuffle(bondOrder);
            more = orders + 1 < kRandomOrders;
        }
        const std::string now = orderFree(*reread(mol, order, bondOrder));
        if (now != drawn) {
            ADD_FAILURE() << now << " instead of " << drawn << " with the atoms in the order " << ::testing::PrintToString(order);
            break;
        }
    }
    return drawn;
}

// Every structure drawn with aromatic bonds, in other orders. The macrocycles are the hard ones: a
// porphyrin whose NH-free pyrroles were drawn with their C=C apart holds its two NH on one pair of
// nitrogens only, and an order that offered another pair first lost both; drawn with every ring
// bond aromatic, a protoporphyrin's 21H,23H and 22H,24H are other compounds, and which one came out
// followed the numbering.
TEST_F(AromaticStructures, KekuleStructureDoesNotDependOnTheAtomOrder) {
    std::size_t structures = 0;
    for (const char* file :
         {"aromatic_pairs_aromatic.sdf", "nh_systems_aromatic.sdf", "nh_systems_all_aromatic.sdf", "lactams_aromatic.sdf"}) {
        std::vector<std::string> names;
        auto molecules = readAll(file, names);
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            SCOPED_TRACE(std::string(file) + ": " + names[i]);
            expectSameInEveryOrder(*molecules[i], static_cast<std::uint32_t>(i + 1));
            ++structures;
        }
    }
    EXPECT_EQ(structures, expected().size() + 2 * 21 + lactams().size());
}

// Azoles fused to thiophene, furan, selenophene, pyrrole, benzene and pyridine rings, with and
// without N-substituents, phorbines (a chlorin with ring E, pheophorbide a) and chains of 1 to 6
// meso-meso linked porphines: each drawn with aromatic bonds as a toolkit writes them, read in its
// own and in 24 seeded atom orders, and read from its aromatic SMILES, whose written hydrogens stay
// where they are written (a bare aromatic n keeps none). Formula and standard key: a reference
// toolkit's, of the Kekule molfile (its coordinates give a macrocycle's double bonds a geometry)
// and of the SMILES. The walk from a thiophene's S settles a C=C that the electron count of the
// triazole's ring system missed, so a 1H-triazole counted 8 electrons and the 1,2,3-trihydro one
// won; a chain of porphines has more candidates than the matched attempts took at once, and
// ring E put a phorbine's alpha carbon out of the macrocycle's circuit.
struct FusedSystem {
    const char* name;
    const char* smiles;
    const char* formula;
    const char* drawnKey;
    const char* smilesKey;
};
const std::vector<FusedSystem>& fusedSystems() {
    static const std::vector<FusedSystem> table = {
        {"1H-thieno[2,3-d]triazole", "c1cc2nn[nH]c2s1", "C4 H3 N3 S", "NQJLBOWDEJQNNK-UHFFFAOYSA-N",
         "NQJLBOWDEJQNNK-UHFFFAOYSA-N"},
        {"3H-thieno[2,3-d]triazole", "c1cc2[nH]nnc2s1", "C4 H3 N3 S", "NQJLBOWDEJQNNK-UHFFFAOYSA-N",
         "NQJLBOWDEJQNNK-UHFFFAOYSA-N"},
        {"2H-thieno[2,3-d]triazole", "c1cc2n[nH]nc2s1", "C4 H3 N3 S", "NQJLBOWDEJQNNK-UHFFFAOYSA-N",
         "NQJLBOWDEJQNNK-UHFFFAOYSA-N"},
        {"1H-furo[2,3-d]triazole", "c1cc2nn[nH]c2o1", "C4 H3 N3 O", "CQOHGEFFQBEPJT-UHFFFAOYSA-N", "CQOHGEFFQBEPJT-UHFFFAOYSA-N"},
        {"1H-selenopheno[2,3-d]triazole", "c1cc2nn[nH]c2[se]1", "C4 H3 N3 Se", "PIVAXULGZZDFAS-UHFFFAOYSA-N",
         "PIVAXULGZZDFAS-UHFFFAOYSA-N"},
        {"2-phenylthieno[2,3-d]triazole", "c1ccc(-n2nc3ccsc3n2)cc1", "C10 H7 N3 S", "XZYLYAAJCZDAQN-UHFFFAOYSA-N",
         "XZYLYAAJCZDAQN-UHFFFAOYSA-N"},
        {"1-methylthieno[2,3-d]triazole", "Cn1nnc2ccsc21", "C5 H5 N3 S", "YIWHRRJDALJFGP-UHFFFAOYSA-N",
         "YIWHRRJDALJFGP-UHFFFAOYSA-N"},
        {"thienobenzotriazole", "c1cc2ccc3[nH]nnc3c2s1", "C8 H5 N3 S", "ZWBVFSSJGZITFG-UHFFFAOYSA-N",
         "ZWBVFSSJGZITFG-UHFFFAOYSA-N"},
        {"furobenzotriazole", "c1cc2ccc3[nH]nnc3c2o1", "C8 H5 N3 O", "SONMACHHYDKATO-UHFFFAOYSA-N",
         "SONMACHHYDKATO-UHFFFAOYSA-N"},
        {"1H-thieno[3,4-d]triazole", "c1scc2[nH]nnc12", "C4 H3 N3 S", "BNQMPSQTXCSRKZ-UHFFFAOYSA-N",
         "BNQMPSQTXCSRKZ-UHFFFAOYSA-N"},
        {"1H-thieno[3,2-c]pyrazole", "c1cc2[nH]ncc2s1", "C5 H4 N2 S", "LJMZRBZETLXDSO-UHFFFAOYSA-N",
         "LJMZRBZETLXDSO-UHFFFAOYSA-N"},
        {"1H-thieno[2,3-c]pyrazole", "c1cc2cn[nH]c2s1", "C5 H4 N2 S", "FKWUPVHNVKGGSD-UHFFFAOYSA-N",
         "FKWUPVHNVKGGSD-UHFFFAOYSA-N"},
        {"1-methylthieno[3,2-c]pyrazole", "Cn1ncc2sccc21", "C6 H6 N2 S", "RLJNBQOIVIADPJ-UHFFFAOYSA-N",
         "RLJNBQOIVIADPJ-UHFFFAOYSA-N"},
        {"1H-furo[3,2-c]pyrazole", "c1cc2[nH]ncc2o1", "C5 H4 N2 O", "NXWGUROSVPLYQB-UHFFFAOYSA-N", "NXWGUROSVPLYQB-UHFFFAOYSA-N"},
        {"1H-selenopheno[3,2-c]pyrazole", "c1cc2[nH]ncc2[se]1", "C5 H4 N2 Se", "IBJXGVTWKUEIJR-UHFFFAOYSA-N",
         "IBJXGVTWKUEIJR-UHFFFAOYSA-N"},
        {"1H-indazole", "c1ccc2[nH]ncc2c1", "C7 H6 N2", "BAXOFTOLAUCFNW-UHFFFAOYSA-N", "BAXOFTOLAUCFNW-UHFFFAOYSA-N"},
        {"2-methylindazole", "Cn1cc2ccccc2n1", "C8 H8 N2", "OAZHXZJUWHKFMP-UHFFFAOYSA-N", "OAZHXZJUWHKFMP-UHFFFAOYSA-N"},
        {"1H-pyrazolo[3,4-b]pyridine", "c1cnc2[nH]ncc2c1", "C6 H5 N3", "GVLRTOYGRNLSDW-UHFFFAOYSA-N",
         "GVLRTOYGRNLSDW-UHFFFAOYSA-N"},
        {"1,4-dihydropyrrolo[3,2-c]pyrazole", "c1cc2[nH]ncc2[nH]1", "C5 H5 N3", "CLVKUJLLENZMDL-UHFFFAOYSA-N",
         "CLVKUJLLENZMDL-UHFFFAOYSA-N"},
        {"1H-thieno[2,3-d]imidazole", "c1cc2[nH]cnc2s1", "C5 H4 N2 S", "JCZAVVUIFWZMQI-UHFFFAOYSA-N",
         "JCZAVVUIFWZMQI-UHFFFAOYSA-N"},
        {"1H-furo[2,3-d]imidazole", "c1cc2[nH]cnc2o1", "C5 H4 N2 O", "BLXHRZZPODXIEQ-UHFFFAOYSA-N",
         "BLXHRZZPODXIEQ-UHFFFAOYSA-N"},
        {"1H-selenopheno[2,3-d]imidazole", "c1cc2[nH]cnc2[se]1", "C5 H4 N2 Se", "AKRDFKHASZSXRR-UHFFFAOYSA-N",
         "AKRDFKHASZSXRR-UHFFFAOYSA-N"},
        {"1-methylthieno[2,3-d]imidazole", "Cn1cnc2sccc21", "C6 H6 N2 S", "SBYIRMAGNZBTBV-UHFFFAOYSA-N",
         "SBYIRMAGNZBTBV-UHFFFAOYSA-N"},
        {"1H-benzimidazole", "c1ccc2[nH]cnc2c1", "C7 H6 N2", "HYZJCKYKOHLVJF-UHFFFAOYSA-N", "HYZJCKYKOHLVJF-UHFFFAOYSA-N"},
        {"1-methylbenzimidazole", "Cn1cnc2ccccc21", "C8 H8 N2", "FGYADSCZTQOAFK-UHFFFAOYSA-N", "FGYADSCZTQOAFK-UHFFFAOYSA-N"},
        {"3H-imidazo[4,5-b]pyridine", "c1cnc2[nH]cnc2c1", "C6 H5 N3", "GAMYYCRTACQSBR-UHFFFAOYSA-N",
         "GAMYYCRTACQSBR-UHFFFAOYSA-N"},
        {"1,4-dihydropyrrolo[2,3-d]imidazole", "c1cc2[nH]cnc2[nH]1", "C5 H5 N3", "BWTLMXHSSDFMKN-UHFFFAOYSA-N",
         "BWTLMXHSSDFMKN-UHFFFAOYSA-N"},
        {"1H-benzotriazole", "c1ccc2[nH]nnc2c1", "C6 H5 N3", "QRUDEWIWKLJBPS-UHFFFAOYSA-N", "QRUDEWIWKLJBPS-UHFFFAOYSA-N"},
        {"2H-benzotriazole", "c1ccc2n[nH]nc2c1", "C6 H5 N3", "QRUDEWIWKLJBPS-UHFFFAOYSA-N", "QRUDEWIWKLJBPS-UHFFFAOYSA-N"},
        {"1-methylbenzotriazole", "Cn1nnc2ccccc21", "C7 H7 N3", "HXQHRUJXQJEGER-UHFFFAOYSA-N", "HXQHRUJXQJEGER-UHFFFAOYSA-N"},
        {"3H-triazolo[4,5-b]pyridine", "c1cnc2[nH]nnc2c1", "C5 H4 N4", "VQNDBXJTIJKJPV-UHFFFAOYSA-N",
         "VQNDBXJTIJKJPV-UHFFFAOYSA-N"},
        {"1,4-dihydropyrrolo[2,3-d]triazole", "c1cc2nn[nH]c2[nH]1", "C4 H4 N4", "PNJUXCNBOXMPEY-UHFFFAOYSA-N",
         "PNJUXCNBOXMPEY-UHFFFAOYSA-N"},
        {"4-methyl-1H-pyrrolo[2,3-d]triazole", "Cn1ccc2[nH]nnc21", "C5 H6 N4", "JPQIVGLAINLXFG-UHFFFAOYSA-N",
         "JPQIVGLAINLXFG-UHFFFAOYSA-N"},
        {"tetrazolo[1,5-a]pyridine", "c1ccn2nnnc2c1", "C5 H4 N4", "BPDSGGQFORKTMY-UHFFFAOYSA-N", "BPDSGGQFORKTMY-UHFFFAOYSA-N"},
        {"tetrazolo[1,5-b]pyridazine", "c1cc2nnnn2nc1", "C4 H3 N5", "LWFUGGGWLUMXQZ-UHFFFAOYSA-N", "LWFUGGGWLUMXQZ-UHFFFAOYSA-N"},
        {"tetrazolo[5,1-b]thiazole", "c1csc2nnnn12", "C3 H2 N4 S", "NAKMOOWCQQCODZ-UHFFFAOYSA-N", "NAKMOOWCQQCODZ-UHFFFAOYSA-N"},
        {"13-oxophorbine", "C=1([NH]2)C=C(N=3)CCC3C4=C([NH]5)C(C(=O)C4)=CC5=CC(=N6)C=CC6=CC2=CC1", "C22 H16 N4 O",
         "XOBCBFHKQKXZMN-YLKCDAEWSA-N", "XOBCBFHKQKXZMN-UHFFFAOYSA-N"},
        {"pheophorbide a",
         "C=1([NH]2)C=C(N=3)C(C)C(CCC(=O)O)C3C4=C([NH]5)C(C(=O)C4C(=O)OC)=C(C)C5=CC(=N6)C(CC)=C(C)C6=CC2=C(C=C)C1C",
         "C35 H36 N4 O5", "NSFSLUUZQIAOOX-OUDGZATJSA-N", "NSFSLUUZQIAOOX-UHFFFAOYSA-N"},
        {"porphine 1-mer", "C1=Cc2cc3ccc(cc4nc(cc5ccc(cc1n2)[nH]5)C=C4)[nH]3", "C20 H14 N4", "RKCAIXNGYQCCAL-CEVVSZFKSA-N",
         "RKCAIXNGYQCCAL-UHFFFAOYSA-N"},
        {"porphine 2-mer", "C1=Cc2cc3ccc([nH]3)c(-c3c4nc(cc5ccc(cc6nc(cc7ccc3[nH]7)C=C6)[nH]5)C=C4)c3nc(cc4ccc(cc1n2)[nH]4)C=C3",
         "C40 H26 N8", "WFNAZWVAQCIMFH-NNOJRWIMSA-N", "WFNAZWVAQCIMFH-UHFFFAOYSA-N"},
        {"porphine 3-mer",
         "C1=Cc2cc3ccc([nH]3)c(-c3c4nc(cc5ccc([nH]5)c(-c5c6nc(cc7ccc(cc8nc(cc9ccc5[nH]9)C=C8)[nH]7)C=C6)c5nc(cc6ccc3[nH]6)C=C5)C="
         "C4)c3nc(cc4ccc(cc1n2)[nH]4)C=C3",
         "C60 H38 N12", "KFVJBQGBBZTRQL-FFRXQIMTSA-N", "KFVJBQGBBZTRQL-UHFFFAOYSA-N"},
        {"porphine 4-mer",
         "C1=Cc2cc3ccc([nH]3)c(-c3c4nc(cc5ccc([nH]5)c(-c5c6nc(cc7ccc([nH]7)c(-c7c8nc(cc9ccc(cc%10nc(cc%11ccc7[nH]%11)C=C%10)[nH]"
         "9)C=C8)c7nc(cc8ccc5[nH]8)C=C7)C=C6)c5nc(cc6ccc3[nH]6)C=C5)C=C4)c3nc(cc4ccc(cc1n2)[nH]4)C=C3",
         "C80 H50 N16", "OOOXYSAIDUSDEQ-UIOVXRNMSA-N", "OOOXYSAIDUSDEQ-UHFFFAOYSA-N"},
        {"porphine 5-mer",
         "C1=Cc2cc3ccc([nH]3)c(-c3c4nc(cc5ccc([nH]5)c(-c5c6nc(cc7ccc([nH]7)c(-c7c8nc(cc9ccc([nH]9)c(-c9c%10nc(cc%11ccc(cc%12nc("
         "cc%13ccc9[nH]%13)C=C%12)[nH]%11)C=C%10)c9nc(cc%10ccc7[nH]%10)C=C9)C=C8)c7nc(cc8ccc5[nH]8)C=C7)C=C6)c5nc(cc6ccc3[nH]6)C="
         "C5)C=C4)c3nc(cc4ccc(cc1n2)[nH]4)C=C3",
         "C100 H62 N20", "PCLYHIAWMYOGRD-FODHWDSQSA-N", "PCLYHIAWMYOGRD-UHFFFAOYSA-N"},
        {"porphine 6-mer",
         "C1=Cc2cc3ccc([nH]3)c(-c3c4nc(cc5ccc([nH]5)c(-c5c6nc(cc7ccc([nH]7)c(-c7c8nc(cc9ccc([nH]9)c(-c9c%10nc(cc%11ccc([nH]%11)c("
         "-c%11c%12nc(cc%13ccc(cc%14nc(cc%15ccc%11[nH]%15)C=C%14)[nH]%13)C=C%12)c%11nc(cc%12ccc9[nH]%12)C=C%11)C=C%10)c9nc(cc%"
         "10ccc7[nH]%10)C=C9)C=C8)c7nc(cc8ccc5[nH]8)C=C7)C=C6)c5nc(cc6ccc3[nH]6)C=C5)C=C4)c3nc(cc4ccc(cc1n2)[nH]4)C=C3",
         "C120 H74 N24", "YXTYVRGILWBZEP-IUZDSXKTSA-N", "YXTYVRGILWBZEP-UHFFFAOYSA-N"},
    };
    return table;
}

// The hydrogens a SMILES writes on its aromatic nitrogens, in atom order: one per "[nH]", none per
// bare "n" (-1 for every other atom).
std::vector<int> writtenNitrogenHydrogens(const std::string& smiles) {
    std::vector<int> out;
    for (std::size_t i = 0; i < smiles.size(); ++i) {
        const char c = smiles[i];
        if (c == '[') {
            const std::size_t end = smiles.find(']', i);
            if (end == std::string::npos) break;
            out.push_back(smiles.compare(i + 1, 2, "nH") == 0 ? 1 : -1);
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            const bool twoLetters = (c == 'C' && i + 1 < smiles.size() && smiles[i + 1] == 'l') ||
                                    (c == 'B' && i + 1 < smiles.size() && smiles[i + 1] == 'r');
            out.push_back(c == 'n' ? 0 : -1);
            if (twoLetters) ++i;
        }
    }
    return out;
}

// The molecule re-read in 24 seeded random orders of its atoms and bonds, each handed to check with
// its atom order, until check refuses one.
void inSeededOrders(const TSimpleMolecule& mol, std::uint32_t seed,
                    const std::function<bool(TSimpleMolecule&, const std::vector<std::uint32_t>&)>& check) {
    constexpr int kOrders = 24;
    std::vector<std::uint32_t> order(mol.nAtoms()), bondOrder(mol.nBonds());
    std::iota(order.begin(), order.end(), 1u);
    std::iota(bondOrder.begin(), bondOrder.end(), 1u);
    platform::RandomGenerator random(seed);
    const auto shuffle = [&](std::vector<std::uint32_t>& list) {
        for (std::size_t k = list.size(); k > 1; --k)
            std::swap(list[k - 1], list[static_cast<std::size_t>(random.below(static_cast<int>(k)))]);
    };
    for (int k = 0; k < kOrders; ++k) {
        shuffle(order);
        shuffle(bondOrder);
        if (!check(*reread(mol, order, bondOrder), order)) return;
    }
}

void expectOrderFree(const TSimpleMolecule& mol, const FusedSystem& expected, std::uint32_t seed) {
    inSeededOrders(mol, seed, [&](TSimpleMolecule& back, const std::vector<std::uint32_t>& order) {
        const std::string got = back.DetermineFormula() + " " + back.calculateInChIKey();
        if (got == std::string(expected.formula) + " " + expected.drawnKey) return true;
        ADD_FAILURE() << got << " with the atoms in the order " << ::testing::PrintToString(order);
        return false;
    });
}

TEST_F(AromaticStructures, FusedAzolesAndPorphyrinChainsKeepTheirHydrogens) {
    std::vector<std::string> names;
    auto molecules = readAll("fused_azoles_aromatic.sdf", names);
    ASSERT_EQ(molecules.size(), fusedSystems().size());
    std::vector<std::string> allNames;
    auto allAromatic = readAll("porphyrin_chains_all_aromatic.sdf", allNames);
    for (std::size_t i = 0; i < molecules.size(); ++i) {
        const FusedSystem& e = fusedSystems()[i];
        SCOPED_TRACE(e.name);
        ASSERT_EQ(names[i], e.name);
        EXPECT_EQ(molecules[i]->DetermineFormula(), e.formula);
        EXPECT_EQ(molecules[i]->calculateInChIKey(), e.drawnKey);
        expectOrderFree(*molecules[i], e, static_cast<std::uint32_t>(i + 1));
        // Every ring bond of the chain aromatic, the NH-free pyrroles' C=C too.
        const auto all = std::find(allNames.begin(), allNames.end(), e.name);
        if (all != allNames.end()) {
            SCOPED_TRACE("every ring bond aromatic");
            const std::size_t k = static_cast<std::size_t>(all - allNames.begin());
            EXPECT_EQ(allAromatic[k]->DetermineFormula(), e.formula);
            expectOrderFree(*allAromatic[k],
                            FusedSystem{e.name, e.smiles, e.formula, allAromatic[k]->calculateInChIKey().c_str(), ""},
                            static_cast<std::uint32_t>(100 + k));
        }
        TSimpleMolecule mol;
        std::string problem;
        ASSERT_TRUE(exchange::ReadSmiles(e.smiles, mol, false, &problem)) << problem;
        EXPECT_EQ(mol.DetermineFormula(), e.formula) << e.smiles;
        EXPECT_EQ(mol.calculateInChIKey(), e.smilesKey) << e.smiles;
        const std::vector<int> written = writtenNitrogenHydrogens(e.smiles);
        ASSERT_LE(written.size(), mol.nAtoms());
        for (std::size_t a = 0; a < written.size(); ++a)
            if (written[a] >= 0) {
                EXPECT_EQ(mol.GetNH(static_cast<std::int32_t>(a + 1)), written[a]) << e.smiles << " atom " << a + 1;
            }
    }
    EXPECT_EQ(allAromatic.size(), 6u);
}

// One ring system of several porphine units (a tape: each unit fused to the next meso-meso and
// twice beta-beta), or of one unit and a fused triazole that may keep a hydrogen, was judged by one
// electron count over the whole system, which its units and rings added up say nothing about: the
// tapes of 2, 4 and 5 units and the porphine fused to a triazoloquinoxaline lost or gained NH in
// every order. Formula: the reference toolkit's, of the Kekule structure. The 9-mer (36 candidates)
// was left to the attempts in atom order and lost all its NH. Where the units' symmetry leaves the
// matching a choice among equal atoms, the double bonds of the large rings, which the standard key
// gives a configuration, may follow the numbering: for those the key's first block (connections
// and hydrogens) is the same in every order, its stereo layer not.
TEST_F(AromaticStructures, PorphineTapesKeepTwoHydrogensPerUnit) {
    struct Row {
        const char* name;
        const char* formula;
        bool sameKey;
    };
    const std::vector<Row> rows = {{"porphine tape 2-mer", "C40 H22 N8", true},
                                   {"porphine tape 4-mer", "C80 H38 N16", true},
                                   {"porphine tape 5-mer", "C100 H46 N20", false},
                                   {"porphine fused to a triazoloquinoxaline", "C26 H15 N9", true},
                                   {"porphine tape 9-mer", "C180 H78 N36", false}};
    std::vector<std::string> names;
    auto molecules = readAll("porphyrin_tapes_aromatic.sdf", names);
    ASSERT_EQ(molecules.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_EQ(names[i], rows[i].name);
        EXPECT_EQ(molecules[i]->DetermineFormula(), rows[i].formula);
        const auto seed = static_cast<std::uint32_t>(300 + i);
        if (rows[i].sameKey) {
            EXPECT_EQ(expectSameInEveryOrder(*molecules[i], seed).rfind(std::string(rows[i].formula) + " ", 0), 0u);
            continue;
        }
        const std::string firstBlock = molecules[i]->calculateInChIKey().substr(0, 14);
        inSeededOrders(*molecules[i], seed, [&](TSimpleMolecule& back, const std::vector<std::uint32_t>& order) {
            EXPECT_EQ(back.DetermineFormula(), rows[i].formula) << ::testing::PrintToString(order);
            EXPECT_EQ(back.calculateInChIKey().substr(0, 14), firstBlock) << ::testing::PrintToString(order);
            return true;
        });
    }
}

// Ladders of benzene or pyridine rings fused to pyrroles: the whole system's 4n + 2 is also met
// with no NH (the pyrrole rings then lose their sextet), and the ladder of 17 pyrroles lay past
// the candidates ranked by place, so both lost their NH in every order; joined to another ring
// system, it kept them or not by atom order. Formula: the reference toolkit's, of the Kekule
// structure.
TEST_F(AromaticStructures, PyrroleLaddersKeepEveryNH) {
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"pyrrolopyridine ladder of 4", "C25 H13 N9"},
        {"indolocarbazole ladder of 17", "C108 H57 N17"},
        {"indolocarbazole ladders of 17 and 3 joined by a bond", "C132 H70 N20"}};
    std::vector<std::string> names;
    auto molecules = readAll("pyrrole_ladders_aromatic.sdf", names);
    ASSERT_EQ(molecules.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        ASSERT_EQ(names[i], rows[i].first);
        EXPECT_EQ(molecules[i]->DetermineFormula(), rows[i].second);
        EXPECT_EQ(expectSameInEveryOrder(*molecules[i], static_cast<std::uint32_t>(400 + i))
                      .rfind(std::string(rows[i].second) + " ", 0),
                  0u);
    }
}

// The lactams of the table above, as read: the reference toolkit's formula and key.
TEST_F(AromaticStructures, LactamsAndThionesKeepTheirRingHydrogens) {
    std::vector<std::string> names;
    auto molecules = readAll("lactams_aromatic.sdf", names);
    ASSERT_EQ(molecules.size(), lactams().size());
    for (std::size_t i = 0; i < molecules.size(); ++i) {
        SCOPED_TRACE(lactams()[i].name);
        ASSERT_EQ(names[i], lactams()[i].name);
        EXPECT_EQ(molecules[i]->DetermineFormula(), lactams()[i].formula);
        EXPECT_EQ(molecules[i]->calculateInChIKey(), lactams()[i].key);
    }
}

// One member of each generated family of fused heteroaromatics (two and three five- and
// six-membered rings with N, O, S and Se, their N-methyl and N-phenyl forms, porphyrinoids with
// other rings in the circuit, pyrrole ladders) and the faults once found among them: 1,2,3-triazoles
// fused to thiazole, oxazole, isothiazole or isoxazole, pyrroles fused to a 1,2,5-thiadiazole or a
// furazan, a six-membered ring in a porphyrin's circuit, pyridazine-3,4-dione. Each is drawn with
// aromatic bonds as a toolkit writes them (no hydrogen counts) and read in its own and 24 seeded
// atom orders, and read from its SMILES. Formula and standard key: a reference toolkit's, of the
// SMILES; a drawing's key is compared without its stereo layer, which its coordinates may add.
TEST_F(AromaticStructures, EveryFamilyOfFusedRingsGetsItsHydrogens) {
    struct Member {
        const char* family;
        const char* smiles;
        const char* formula;
        const char* key;
    };
    const Member members[] = {
        {"named-faults", "Cn1nc2ncsc2n1", "C4 H4 N4 S", "VMPRWLJLFQFDPX-UHFFFAOYSA-N"},
        {"named-faults", "c1nc2nn[nH]c2s1", "C3 H2 N4 S", "LWEGMFXMMYJFHA-UHFFFAOYSA-N"},
        {"named-faults", "c1nc2[nH]nnc2o1", "C3 H2 N4 O", "IDIQTGAXCFFCGZ-UHFFFAOYSA-N"},
        {"named-faults", "c1nsc2[nH]nnc12", "C3 H2 N4 S", "NNYCSPPJPSGSOE-UHFFFAOYSA-N"},
        {"named-faults", "c1noc2[nH]nnc12", "C3 H2 N4 O", "VFHLRVQZWNQFBD-UHFFFAOYSA-N"},
        {"named-faults", "c1nc2ccc3[nH]nnc3c2s1", "C7 H4 N4 S", "ZDRBEXMNRBGHPC-UHFFFAOYSA-N"},
        {"named-faults", "C1=Cc2cc3ccc(cc4ccc(cc5nc(cc1n2)C=C5)[nH]4)nc3", "C21 H14 N4", "WGUUGBQRZFNDDA-UHFFFAOYSA-N"},
        {"named-faults", "O=c1cc[nH][nH]c1=O", "C4 H4 N2 O2", "OFUIFLZWMQEMFY-UHFFFAOYSA-N"},
        {"named-faults", "c1cc2nsnc2[nH]1", "C4 H3 N3 S", "MHAHLTQOIPAZRR-UHFFFAOYSA-N"},
        {"named-faults", "c1cc2nonc2[nH]1", "C4 H3 N3 O", "JYBJXAKGWKIARF-UHFFFAOYSA-N"},
        {"named-faults", "c1ccc2c(c1)[nH]c1c2nsn1", "C8 H5 N3 S", "PNDOVFZANQCQTC-UHFFFAOYSA-N"},
        {"named-faults", "c1ccc2c(c1)[nH]c1c2non1", "C8 H5 N3 O", "JSTUTXLGQAHFMD-UHFFFAOYSA-N"},
        {"named-faults", "c1cc2c([nH]1)c1nsnc1c1cc[nH]c21", "C10 H6 N4 S", "QGLDAOLKCZQJRQ-UHFFFAOYSA-N"},
        {"named-faults", "c1c2nsnc2c2[nH]ccc2c1", "C8 H5 N3 S", "JFUXBPNGCKHHSN-UHFFFAOYSA-N"},
        {"named-faults", "c1[nH]c2cc3nsnc3cc2c1", "C8 H5 N3 S", "CAYGPPNBROLOMT-UHFFFAOYSA-N"},
        {"named-faults", "c1[nH]c2cc3nonc3cc2c1", "C8 H5 N3 O", "WNZWNLVSUUNSTE-UHFFFAOYSA-N"},
        {"named-derived", "c1nc2[nH]nnc2s1", "C3 H2 N4 S", "LWEGMFXMMYJFHA-UHFFFAOYSA-N"},
        {"porphyrinoid-1", "c12ccc(cc1)cc1[nH]c(cc1)cc1nc(cc1)cc1nc(cc1)c2", "C22 H15 N3", "VORBFWNKWSNJTB-UHFFFAOYSA-N"},
        {"porphyrinoid-2", "c12[nH]c(cc1)cc1nc(cc1)cc1cc(cn1)cc1cc(ccc1)c2", "C22 H15 N3", "LARHTENYZJNYIH-UHFFFAOYSA-N"},
        {"porphyrinoid-3", "c12nc(cc1)cc1cc(c[nH]1)cc1[nH]c(ccc1)cc1oc(cc1)c2", "C21 H15 N3 O", "YSJMUFXEKZEAKM-UHFFFAOYSA-N"},
        {"porphyrinoid-4", "c12ncc(cc1)cc1[nH]c(ccc1)cc1cc(cn1)cc1sc(cc1)c2", "C22 H15 N3 S", "CRCMFDJKNNTUOH-UHFFFAOYSA-N"},
        {"chlorin-like", "c12[nH]c(cc1)cc1nc(cc3nc(cc3)cc3oc(cc3)c2)CC1", "C20 H15 N3 O", "ZNCWVBIKAFQIMQ-UHFFFAOYSA-N"},
        {"corrole-like", "c12cc(cn1)cc1cc(c[nH]1)cc1[nH]c(cc1)cc1cc2c[nH]1", "C19 H14 N4", "WLIOQAUJFMLVMD-UHFFFAOYSA-N"},
        {"fused-55", "c12c([nH]oc1)ccc2", "C6 H5 N O", "RXYHGESXVLHXDG-UHFFFAOYSA-N"},
        {"fused-56", "c12c(ccc1)[se]soc2", "C6 H4 O S Se", "RXZLAYQMRXMQSJ-UHFFFAOYSA-N"},
        {"fused-56/NMe", "c12c(c[se]s1)ccn(C)c2", "C7 H7 N S Se", "NDLAXZJRNOQJNY-UHFFFAOYSA-N"},
        {"fused-56/NPh", "c12c(ccc1)n(-c1ccccc1)s[se]c2", "C12 H9 N S Se", "LUQSPAXHMJYVTO-UHFFFAOYSA-N"},
        {"fused-66", "c12c(cccs1)[nH]ccc2", "C8 H7 N S", "OQLNFNARDVIRPZ-UHFFFAOYSA-N"},
        {"fused-555", "c12c(occ1)[nH]c1n2ccc1", "C8 H6 N2 O", "SFUGJORCRYFXFK-UHFFFAOYSA-N"},
        {"fused-555/NMe", "c12c(c[se][nH]1)n(C)c1c2ccc1", "C9 H8 N2 Se", "FVBHOLADXPXHHV-UHFFFAOYSA-N"},
        {"fused-555/NPh", "c12c(c[se][nH]1)n(-c1ccccc1)c1c2ccc1", "C14 H10 N2 Se", "YLXMYKQJEVAPGP-UHFFFAOYSA-N"},
        {"fused-565-lin", "c12c([se][nH]c1)cc1c(c2)ccc1", "C10 H7 N Se", "YPBQPZPVYOHUII-UHFFFAOYSA-N"},
        {"fused-565-ang", "c12c(ccc1)[nH]oc1c2ccc1", "C10 H7 N O", "AGMSAJRIALXLHN-UHFFFAOYSA-N"},
        {"fused-556", "c12c(ccc1)cc1c2cco[nH]1", "C10 H7 N O", "KEFGAICXFQHGQC-UHFFFAOYSA-N"},
        {"fused-566-lin", "c12c([se]oc1)cc1c(s2)cccc1", "C10 H6 O S Se", "HLZDQTOJXDDOTQ-UHFFFAOYSA-N"},
        {"fused-566-lin/NMe", "c12c(ccn1C)cc1c(c2)[se]cco1", "C11 H9 N O Se", "OZVFSDGLGAAXHU-UHFFFAOYSA-N"},
        {"fused-566-ang", "n12c(ccc1)[nH]cc1c2ccco1", "C10 H8 N2 O", "LEVZREHDBYMTGW-UHFFFAOYSA-N"},
        {"fused-566-ang/NMe", "c12c(n(C)cc1)ccc1c2cco[se]1", "C11 H9 N O Se", "FHWVMMXIHKKUHW-UHFFFAOYSA-N"},
        {"fused-566-ang/NPh", "c12c(ccc1)cn(-c1ccccc1)c1c2cc[se]o1", "C16 H11 N O Se", "SGOKCBYGJIGSRG-UHFFFAOYSA-N"},
        {"fused-656", "c12c(cs[nH][se]1)cc1c2cccc1", "C10 H7 N S Se", "LVVDKPPVYMYYRV-UHFFFAOYSA-N"},
        {"fused-656/NMe", "c12c(n(C)s[se]c1)cc1c2cccc1", "C11 H9 N S Se", "CMSPOLUVJNFTPX-UHFFFAOYSA-N"},
        {"fused-656/NPh", "c12c(o[se]cc1)cc1c2ccn(-c2ccccc2)c1", "C16 H11 N O Se", "RDEXIWVFNGYKQR-UHFFFAOYSA-N"},
        {"fused-666-lin", "n12c(ccnc1)cc1c([nH]2)cccc1", "C11 H9 N3", "WFTSCKQTLXPKHG-UHFFFAOYSA-N"},
        {"fused-666-ang", "c12c(cccc1)c[nH]c1c2sccc1", "C12 H9 N S", "ARDZCXIRJKJIQO-UHFFFAOYSA-N"},
        {"public", "c1ncc2[nH]cnc2n1", "C5 H4 N4", "KDCGOANMDULRCW-UHFFFAOYSA-N"},
        {"pyrrole-ladder", "c12c([nH]cc1)[nH]c1c2c2c(n1C)[nH]c1c2c2c([nH]1)[nH]c1c2cc[nH]1", "C17 H13 N7",
         "IACCOXKYRDMOJT-UHFFFAOYSA-N"},
        {"fused-55/NMe", "c12c(n(C)[nH]c1)ccc2", "C7 H8 N2", "NZWCSDQSOQINBU-UHFFFAOYSA-N"},
        {"fused-55/NPh", "c12c(n(-c3ccccc3)[nH]c1)ccc2", "C12 H10 N2", "PMKAFWKBEBSRBY-UHFFFAOYSA-N"},
        {"fused-66/NMe", "c12c(cnn(C)c1)ccc[se]2", "C8 H8 N2 Se", "MBOPCCVIUDEAPD-UHFFFAOYSA-N"},
        {"fused-66/NPh", "n12c(cccc1)cccn2-c1ccccc1", "C14 H12 N2", "IYZBDZUVLDVDGL-UHFFFAOYSA-N"},
        {"fused-565-lin/NMe", "c12c(n(C)[nH]c1)cc1c(c2)ccc1", "C11 H10 N2", "IKQYTTXJORHASX-UHFFFAOYSA-N"},
        {"fused-565-lin/NPh", "c12c(ccc1)cc1c(c2)c[se]n1-c1ccccc1", "C16 H11 N Se", "MAMQCEUFEJEKRA-UHFFFAOYSA-N"},
        {"fused-565-ang/NMe", "c12c(ccc1)ccc1c2c[nH]n1C", "C11 H10 N2", "DBDSOLQEGONNMA-UHFFFAOYSA-N"},
        {"fused-565-ang/NPh", "c12c(c[se]n1-c1ccccc1)cnc1c2ccc1", "C15 H10 N2 Se", "IFIIOXKIHHOYFI-UHFFFAOYSA-N"},
        {"fused-556/NMe", "c12c(n(C)[se]c1)cc1c2cccc1", "C11 H9 N Se", "JWKPIYFFLMVJFG-UHFFFAOYSA-N"},
        {"fused-556/NPh", "c12c(n(-c3ccccc3)[nH]c1)cc1c2cccc1", "C16 H12 N2", "OUSKOKIGKHLNIP-UHFFFAOYSA-N"},
        {"fused-566-lin/NPh", "c12c(n(-c3ccccc3)sc1)cc1c([se]2)cccc1", "C16 H11 N S Se", "WYVOVXZKESXLRZ-UHFFFAOYSA-N"},
        {"fused-666-lin/NMe", "c12c(occc1)cc1c(n2C)cccc1", "C13 H11 N O", "FJMLEBTXTMNKTB-UHFFFAOYSA-N"},
        {"fused-666-lin/NPh", "c12c(cccn1-c1ccccc1)cc1n(c2)cccc1", "C18 H14 N2", "RVWDWUBUCFUENI-UHFFFAOYSA-N"},
        {"fused-666-ang/NMe", "c12c(cccc1)n(C)cc1c2cocc1", "C13 H11 N O", "FKATYCXBJPFIDV-UHFFFAOYSA-N"},
        {"fused-666-ang/NPh", "c12c(cccn1-c1ccccc1)ccn1c2cccc1", "C18 H14 N2", "OOMYCRAXGTULCN-UHFFFAOYSA-N"},
    };
    std::vector<std::string> names;
    auto molecules = readAll("aromatic_families.sdf", names);
    ASSERT_EQ(molecules.size(), std::size(members));
    const auto skeleton = [](const std::string& key) { return key.substr(0, 14) + key.substr(key.size() - 1); };
    for (std::size_t i = 0; i < molecules.size(); ++i) {
        const Member& e = members[i];
        SCOPED_TRACE(std::string(e.family) + " " + e.smiles);
        ASSERT_EQ(names[i], e.family);
        inSeededOrders(*molecules[i], static_cast<std::uint32_t>(500 + i),
                       [&](TSimpleMolecule& back, const std::vector<std::uint32_t>& order) {
                           const std::string got = back.DetermineFormula() + " " + skeleton(back.calculateInChIKey());
                           EXPECT_EQ(got, std::string(e.formula) + " " + skeleton(e.key)) << ::testing::PrintToString(order);
                           return got == std::string(e.formula) + " " + skeleton(e.key);
                       });
        TSimpleMolecule mol;
        std::string problem;
        ASSERT_TRUE(exchange::ReadSmiles(e.smiles, mol, false, &problem)) << problem;
        EXPECT_EQ(mol.DetermineFormula(), e.formula);
        EXPECT_EQ(mol.calculateInChIKey(), e.key);
    }
}

}  // namespace
}  // namespace geometry
