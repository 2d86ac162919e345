/*
 * Checks that Qt's own open dialog changes language when Qt's translation is installed, and stays
 * English when there is none. The first test builds one dialog before the installation and one
 * after it, and compares the texts of their buttons and labels. The order matters because a dialog
 * takes its texts while it is built. The second test asks for locales without a translation and
 * expects a null translator.
 */
#include "platform/ui/Translations.h"

#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Searches the whole widget tree below the dialog, since the buttons sit inside a button box and
// are not direct children.
QStringList DialogTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

// The open dialog the platform shows (Qt's own) speaks the session's
// language once Qt's translation for it is installed.
TEST(QtTranslation, TheOpenDialogSpeaksPortuguese)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_pt_BR.qm")))
        GTEST_SKIP() << "Qt's Portuguese translation (qt6-translations-l10n) is not installed";
    UiTest::TUiApp app;
    const QString files = TestOutput::FilePath(QStringLiteral("files"));
    QDir().mkpath(files);
    QFile(files + QStringLiteral("/c123.xml")).open(QIODevice::WriteOnly);

    const auto open = [&files](QFileDialog& dialog) {
        // A native dialog has no Qt child widgets to read and takes its language from the system.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(files);
        dialog.resize(640, 400);
        dialog.show();
        UiTest::ProcessEvents();
    };
    {
        QFileDialog english(nullptr, QStringLiteral("Abrir"));
        open(english);
        EXPECT_TRUE(DialogTexts(english).contains(QStringLiteral("Cancel")));
    }
    // The translator must stay alive while the second dialog is built and read, because destroying
    // a QTranslator removes it from the application.
    const std::unique_ptr<QTranslator> translation = InstallQtTranslation(QLocale(QStringLiteral("pt_BR")));
    ASSERT_TRUE(translation);
    QFileDialog dialog(nullptr, QStringLiteral("Abrir"));
    open(dialog);
    const QStringList texts = DialogTexts(dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(u'|').toStdString();
    // The list compares whole texts, so "Cancelar" does not count as "Cancel".
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(dialog.grab().save(TestOutput::FilePath(QStringLiteral("open-dialog-pt_BR.png"))));
}

TEST(QtTranslation, ALanguageQtDoesNotSpeakLeavesEnglish)
{
    UiTest::TUiApp app;
    EXPECT_EQ(InstallQtTranslation(QLocale::c()), nullptr);
    EXPECT_EQ(InstallQtTranslation(QLocale(QStringLiteral("tlh"))), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Cancel"), QStringLiteral("Cancel"));
}
