#include "platform/qt/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The standard buttons of a box and of a dialog's button row, as a Russian window shows them.
TEST(QtTranslations, StandardButtonsSpeakRussian) {
    ASSERT_TRUE(platform::qt::installQtTranslations(*QCoreApplication::instance()))
        << "Qt's translations are not installed (Debian's qt6-translations-l10n)";
    QMessageBox box(QMessageBox::Information, "Quorvex", "text", QMessageBox::Close | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Close)->text().toStdString(), "Закрыть");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "Отмена");
    QDialogButtonBox row(QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(row.button(QDialogButtonBox::Yes)->text().toStdString(), "&Да");
    EXPECT_EQ(row.button(QDialogButtonBox::No)->text().toStdString(), "&Нет");
}

}  // namespace
