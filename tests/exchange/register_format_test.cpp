/*
 * Registers an exchange library through the window's command, then repeats the start-up sequence
 * and the command itself. One modal runner plays the user for both kinds of dialog: it picks the
 * library in the file dialog and collects the text of message boxes. The format list and the
 * settings folder are shared by the process, so the test releases them at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QFileDialog>
#include <QMessageBox>

#include "exchange/exchange_formats.h"
#include "exchange/forms/structure_window.h"
#include "exchange/test_hooks.h"
#include "platform/qt/desktop.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/support/molecule_builder.h"

namespace exchange::forms {
namespace {

TEST(RegisterFormat, TheChosenLibraryIsListedOnceKeptForTheNextRunAndARefusalIsShown) {
    const std::filesystem::path config = std::filesystem::path(BUILD_FOLDER) / "register_format" / "config";
    // A library remembered from an earlier run would make the first registration a refusal.
    std::filesystem::remove_all(config);
    platform::setUserConfigFolder(config);
    InitExchangeFormats();
    TStructureWindow window;
    auto mol = core::testing::molecule({{"C"}}, {});
    window.ReadMolecule(mol.get());
    QStringList filters;
    QStringList messages;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
            messages << box->text();
            return int(QMessageBox::Ok);
        }
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filters = files.nameFilters();
        files.selectFile(IMPORT_LIBRARY);
        return int(QDialog::Accepted);
    });
    window.RegistrateFormat();
    EXPECT_EQ(filters, QStringList{"Shared library (*.so)"});
    ASSERT_EQ(ExchangeFormats().size(), 1u);
    EXPECT_TRUE(messages.isEmpty());
    // Init followed by Load repeats a program start, so the entry must come back from the stored
    // settings.
    InitExchangeFormats();
    LoadExchangeFormats();
    ASSERT_EQ(ExchangeFormats().size(), 1u) << "the next run lists the library again";

    // The same library again: the list stays at one entry and the refusal arrives as a message
    // box.
    window.RegistrateFormat();
    EXPECT_EQ(ExchangeFormats().size(), 1u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(),
              QString("Library %1 does not contain chemical structure filter or such filter already exists").arg(IMPORT_LIBRARY));
    // The runner refers to the local lists filters and messages, so it is removed before they go
    // out of scope.
    platform::qt::setModalRunner({});
    FreeExchangeFormats();
    platform::setUserConfigFolder({});
}

}  // namespace
}  // namespace exchange::forms
