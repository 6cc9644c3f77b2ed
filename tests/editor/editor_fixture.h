#pragma once
// An editing surface over a molecule drawn in pixels, with a view and a prompter that record what
// the operations ask of the window, and selections built click by click.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "editor/commands.h"
#include "editor/editing_surface.h"
#include "editor/selection.h"

namespace editor::testing {

// A chain of atoms 30 apart in a zigzag, joined by single bonds: the first of code firstCode, the
// last an oxygen when lastOxygen, carbons between; connections and formula built.
inline std::unique_ptr<core::TSimpleMolecule> chainMolecule(int atoms, int firstCode = 6, bool lastOxygen = false) {
    auto m = std::make_unique<core::TSimpleMolecule>();
    for (int k = 0; k < atoms; ++k) {
        core::TSingleAtom a{};
        core::TAtomArray::AtomZero(a);
        a.NA = static_cast<std::uint8_t>(k == 0 ? firstCode : (lastOxygen && k == atoms - 1 ? 8 : 6));
        a.RX = 30 * k;
        a.RY = 15 * (k % 2);
        m->atoms().Append(&a, 1);
        if (k > 0) {
            m->appendBond(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + 1));
        }
    }
    m->DefineConn();
    m->DetermineFormula();
    return m;
}

class RecordingView : public SurfaceView {
public:
    platform::Size client{600, 400};
    platform::Size letter{8, 14};
    std::vector<platform::Rect> areas;
    int wholeRepaints = 0, immediateRepaints = 0, rescales = 0, overlays = 0;
    bool modified = false, notifications = true, errorTimer = false, dragging = false;

    platform::Size clientSize() const override { return client; }
    platform::Size letterSize() const override { return letter; }
    void invalidateRect(const platform::Rect& area) override { areas.push_back(area); }
    void invalidateAll() override { ++wholeRepaints; }
    void repaintNow() override { ++immediateRepaints; }
    void setErrorTimer(bool enabled) override { errorTimer = enabled; }
    void setNotificationEnable(bool enabled) override { notifications = enabled; }
    void setModified() override { modified = true; }
    void rescaleStructure() override { ++rescales; }
    void dragStarted() override { dragging = true; }
    void dragEnded() override { dragging = false; }
    void overlayChanged() override { ++overlays; }
};

class ScriptedPrompter : public Prompter {
public:
    std::vector<std::pair<MessageKind, std::string>> messages;
    // Answers to the input dialog in turn (nothing: Cancel), and the texts it was opened with.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> offered;

    void showMessage(MessageKind kind, const std::string& text) override { messages.emplace_back(kind, text); }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string& text) override {
        offered.push_back(text);
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const auto& m : messages) all.push_back(m.second);
        return all;
    }
};

class SurfaceTest : public ::testing::Test {
protected:
    SurfaceTest() {
        surface.FCommandChange = [this](const std::string& text) {
            std::string previous = prompt;
            prompt = text;
            return previous;
        };
    }

    std::uint16_t atom(std::string_view symbol, double x, double y) {
        core::TSingleAtom a{};
        core::TAtomArray::AtomZero(a);
        a.NA = static_cast<std::uint8_t>(core::TAtomArray::PositionOfAtom(symbol));
        a.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(a.NA));
        a.RX = x;
        a.RY = y;
        mol.atoms().Append(&a, 1);
        mol.DefineConn();
        return static_cast<std::uint16_t>(mol.nAtoms());
    }
    std::uint16_t bond(std::uint16_t a1, std::uint16_t a2, std::uint8_t type = 1) {
        const std::uint32_t added = mol.appendBond(a1, a2, type);
        mol.DefineConn();
        return static_cast<std::uint16_t>(added);
    }
    // A regular ring of n carbons with bond length 30 around (cx, cy); its atoms in order. Atoms
    // and bonds already drawn where the ring's fall are the ring's.
    std::vector<std::uint16_t> ring(int n, double cx, double cy, double startDegrees = 90) {
        const double radius = 30 / (2 * std::sin(M_PI / n));
        std::vector<std::uint16_t> atoms;
        for (int k = 0; k < n; ++k) {
            const double r = (startDegrees + 360.0 * k / n) * M_PI / 180;
            const double ax = cx + radius * std::cos(r), ay = cy - radius * std::sin(r);
            std::uint16_t found = 0;
            for (std::uint32_t a = 1; a <= mol.nAtoms() && found == 0; ++a)
                if (std::hypot(x(static_cast<std::uint16_t>(a)) - ax, y(static_cast<std::uint16_t>(a)) - ay) < 1e-3)
                    found = static_cast<std::uint16_t>(a);
            atoms.push_back(found != 0 ? found : atom("C", ax, ay));
        }
        for (int k = 0; k < n; ++k)
            if (mol.bondNumber(atoms[k], atoms[(k + 1) % n]) < 0) bond(atoms[k], atoms[(k + 1) % n]);
        return atoms;
    }
    // A chain of carbons from (x, y) to the right, 30 pixels apart.
    std::vector<std::uint16_t> chain(int n, double x, double y) {
        std::vector<std::uint16_t> atoms;
        for (int k = 0; k < n; ++k) {
            atoms.push_back(atom("C", x + 30 * k, y));
            if (k > 0) bond(atoms[k - 1], atoms[k]);
        }
        return atoms;
    }
    // Fills the molecule with unbonded carbons up to count atoms, in rows far from everything.
    void fillAtoms(std::uint32_t count) {
        while (mol.nAtoms() < count) {
            core::TSingleAtom a{};
            core::TAtomArray::AtomZero(a);
            a.RX = 5 + (mol.nAtoms() % 50) * 11;
            a.RY = 300 + (mol.nAtoms() / 50) * 3;
            mol.atoms().Append(&a, 1);
        }
        mol.DefineConn();
    }

    // The selection of a click with command cmd on atom, bond or empty space at pos.
    TSelection& click(std::uint16_t cmd, std::uint16_t atomNo, std::uint16_t bondNo, platform::Point pos, std::uint8_t button = 1,
                      bool ctrl = false) {
        sel.CommandNo = cmd;
        sel.CHA1 = atomNo;
        sel.CHB1 = bondNo;
        sel.CurPos1 = pos;
        sel.MouseButton1 = button;
        sel.IsC1 = ctrl;
        return sel;
    }
    platform::Point at(std::uint16_t a) const {
        return {static_cast<int>(std::lround(mol.atoms().GetXCoor(a))), static_cast<int>(std::lround(mol.atoms().GetYCoor(a)))};
    }
    double x(std::uint16_t a) const { return mol.atoms().GetXCoor(a); }
    double y(std::uint16_t a) const { return mol.atoms().GetYCoor(a); }
    double distance(std::uint16_t a, std::uint16_t b) const { return std::hypot(x(a) - x(b), y(a) - y(b)); }
    // Drags with the running drag: moves through the points and releases at the last one.
    void drag(std::initializer_list<platform::Point> path, Keys keys = {}, std::uint8_t button = 1) {
        ASSERT_TRUE(surface.dragging());
        platform::Point last{};
        for (const platform::Point p : path) {
            surface.dragMove(p, keys);
            last = p;
        }
        surface.dragRelease(button, last, keys);
    }
    std::uint16_t rs(std::uint16_t a) const {
        std::uint16_t value = 0;
        mol.AnalizeRS(a, value, false);
        return value;
    }

    geometry::TEditedMolecule mol;
    RecordingView view;
    ScriptedPrompter prompter;
    EditingSurface surface{mol, view, prompter};
    TSelection sel;
    std::string prompt;
};

}  // namespace editor::testing
