// How a window hands an address to the desktop: the offscreen platform has no program for any
// address, so every address here is one that nothing opens.
#include "platform/qt/desktop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>

#include "platform/scope_exit.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"

namespace {

// The address is said and shown whole, in a text the user can select and copy: a web address as it
// was encoded, a file by its path.
TEST(Desktop, AnAddressNothingOpensIsSaidAndShownToCopy) {
    struct Case {
        const char* name;
        QUrl address;
        std::string shown;
    };
    const Case cases[] = {
        {"web search", QUrl::fromEncoded("https://www.google.com/search?q=%22UHOVQNZJYSORNB-UHFFFAOYSA-N%22"),
         "https://www.google.com/search?q=%22UHOVQNZJYSORNB-UHFFFAOYSA-N%22"},
        {"document", QUrl::fromLocalFile("/data/Поиск реакций/Инструкция.docx"), "/data/Поиск реакций/Инструкция.docx"},
    };
    std::vector<std::string> said;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box == nullptr) {
            ADD_FAILURE() << "not a message box";
            return 0;
        }
        said.push_back(box->text().toStdString());
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        EXPECT_TRUE(label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse))
            << "the text cannot be copied";
        if (said.size() == 1) {
            box->show();
            platform::qt::testing::screenshot(*box, "desktop_address_not_opened");
        }
        return static_cast<int>(QMessageBox::Ok);
    });
    const platform::ScopeExit restore([] { platform::qt::setModalRunner({}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        platform::qt::openAddress(nullptr, c.address);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(said[0].ends_with("\n\n" + c.shown)) << said[0];
    }
}

}  // namespace
