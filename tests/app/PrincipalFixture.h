#pragma once
// The main form shown headless, with scripted dialogs and a folder of its own
// (under the test output folder, mixed case) for the quotation files.

#include "app/uPrincipal.h"
#include "tests/app/QuotationFiles.h"
#include "tests/support/ui/UiHarness.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include "tests/support/QStringPrint.h"

// The program's start: its classes, its image module, the main form shown.
TFPrincipal* StartPrincipal(UiTest::TUiApp& app);

class PrincipalTest : public testing::Test {
protected:
    void SetUp() override;

    // Chooses the file in the open dialog of "&Carregar Arquivos" (over
    // unsaved answers, "Sim" to giving them up first); the message boxes
    // that follow get the answers.
    void Load(const QString& fileName, const std::vector<int32_t>& answers = {});
    // Writes the quotation into the folder and loads it.
    QString WriteAndLoad(const TFixtureQuotation& quotation, const QString& name,
                         TDataPacketFormat format = dfBinary);
    // Clicks "&Confirmar"; answers are scripted beforehand.
    void Confirm();

    QString PathOf(const QString& name) const { return Folder + u'/' + name; }
    // The names in the folder, sorted.
    QStringList Files() const;
    QByteArray Bytes(const QString& name) const;

    // Every field of every row of the three tables, as text.
    QStringList TableContents() const;
    QString Value(TDataSet* table, const char* field) const;
    // Puts the item of that ITEMORC into edit mode.
    void EditItem(int32_t itemOrc);

    // Dialogs asked since the last call (and forgets them).
    std::vector<TDialogRequest> NewRequests();
    // Takes that road out over unsaved answers with "Não" scripted: the one
    // dialog asked is that question, and the program goes on.
    void ExpectAskedOnceAndKept(const std::function<void()>& leave, const QString& question);

    UiTest::TUiApp App;
    TFPrincipal* Form = nullptr;
    QString Folder;

private:
    size_t FSeen = 0;
};

// The texts of the dialogs asked, for failure messages.
std::string Texts(const std::vector<TDialogRequest>& requests);

// Focuses the control, its page brought to the front first, as F6 brings
// the supplier's.
void Focus(TWinControl* control);
// The standard quotation for a supplier the body has not registered: only
// such a supplier types its name and tax numbers.
TFixtureQuotation NewSupplierQuotation();

// The number of column descriptors of a binary packet (header offset 12).
int DescriptorCount(const QByteArray& packet);
