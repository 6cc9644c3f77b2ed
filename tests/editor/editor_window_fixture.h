/*
 * SetUp empties a folder named after the running test and redirects the user configuration there
 * before a window exists. A test then calls open, which builds the parent and the form, and works
 * through the helpers. Those that touch the drawing, the keys or the selection go through window,
 * so they need open first. TearDown destroys the form before it hands the configuration folder
 * back.
 */
#pragma once
// The editor window on a parent widget, with its files in a folder of the test's own, its settings
// in a configuration folder of the test's own and every message box going to a scripted prompter.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/editor_settings.h"
#include "editor/forms/structure_editor_form.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"

namespace editor::forms {

class EditorWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        root = std::filesystem::path(BUILD_FOLDER) / "editor_window" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        folder = root / "program";
        std::filesystem::create_directories(folder);
        platform::setUserConfigFolder(root / "config");
    }
    void TearDown() override {
        window.reset();
        platform::setUserConfigFolder({});
    }
    // A failed ASSERT_TRUE returns from open alone; the calling test runs on with the failure
    // recorded.
    void open() {
        parent = std::make_unique<QWidget>();
        window = std::make_unique<TStructureEditorForm>(parent.get(), folder);
        window->setPrompter(&prompter);
        window->resize(760, 520);
        parent->resize(760, 520);
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }
    platform::SettingsStore settings() { return platform::SettingsStore(kEditorSettingsKey); }
    void writeSettings(const std::string& text) {
        const auto file = platform::SettingsStore::fileOfKey(kEditorSettingsKey);
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file when
        // a window opened next reads it.
        std::ofstream(file) << text;
    }
    geometry::TEditedMolecule& mol() { return window->Document().molecule(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window->StructureWindow1, key, modifiers); }
    const TSelection& current() { return window->commands().selection(); }
    // Changes the molecule directly and not through a command, so the connection table and the
    // buttons have to be brought up to date here.
    void draw(int atoms) {
        mol().MoleculeCopy(testing::chainMolecule(atoms).get());
        mol().DefineConn();
        window->UpdateCommandStates();
    }

    std::filesystem::path root, folder;
    testing::ScriptedPrompter prompter;
    std::unique_ptr<QWidget> parent;
    // Declared after parent so that it is destroyed first; a Qt parent deletes the children it
    // still has, which this pointer would then delete again.
    std::unique_ptr<TStructureEditorForm> window;
};

}  // namespace editor::forms
