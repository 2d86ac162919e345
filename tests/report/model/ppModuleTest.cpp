// Report modules: the empty mark and the report's modified flag as children
// come and go, the report's notices, the module streamed inside its report,
// and the module's own template, whose failed load changes nothing.

#include "report/model/ppModule.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

namespace {

// What a module holds: a named item with one stored text.
class TTestModuleItem : public TppRelative {
    // The class info behind this macro is what the fixture registers and what the stream looks up,
    // so the item can be written and created again by class name.
    VELMIRA_CLASS(TTestModuleItem, TppRelative)

public:
    explicit TTestModuleItem(TComponent* aOwner) : TppRelative(aOwner) {}

    const QString& GetText() const { return FText; }
    void SetText(const QString& aValue) { FText = aValue; }

private:
    QString FText;
};

VELMIRA_CLASS_INFO(TTestModuleItem, table)
{
    // Publishing the text is what carries it through a template. Without this entry the items
    // would come back from a stream with their names but no texts, and the comparisons through
    // Texts() would fail.
    table.Property("Text", &TTestModuleItem::GetText, &TTestModuleItem::SetText);
}

// Each test starts with one report on a form and one module attached to it, still without
// children. AddItem fills a module and Texts reads it back in child order, so a test can compare a
// module's whole content with a plain list. The form owns the report and the items, and the
// fixture's pointers only refer to them.
class ppModuleTest : public ::testing::Test {
protected:
    ppModuleTest()
    {
        // A reader creates components from the class names in the stream, so both classes have to
        // be known before a template is loaded.
        RegisterClasses({TTestReport::ClassInfo(), TTestModuleItem::ClassInfo()});
        Report = new TTestReport(&Form);
        Report->SetName(QStringLiteral("ppReport1"));
        Module = TppReportModule::CreateForReport(nullptr, Report);
    }

    // The item belongs to the form and only has the module as its parent. The parent is set last,
    // so the module receives an item that already has its name and text.
    TTestModuleItem* AddItem(TppReportModule* aModule, const QString& aName, const QString& aText)
    {
        auto* item = new TTestModuleItem(&Form);
        item->SetName(aName);
        item->SetText(aText);
        item->SetParent(aModule);
        return item;
    }

    // For modules whose children are all TTestModuleItem. A null module gives an empty list, just
    // like a module without children.
    QStringList Texts(TppReportModule* aModule) const
    {
        QStringList texts;
        for (int32_t i = 0; aModule && i < aModule->GetChildCount(); ++i)
            texts << dynamic_cast<TTestModuleItem*>(aModule->GetChildForIndex(i))->GetText();
        return texts;
    }

    TComponent Form{nullptr};
    TTestReport* Report = nullptr;
    TppReportModule* Module = nullptr;
};

TEST_F(ppModuleTest, ChildrenClearAndSetTheEmptyMarkAndMarkTheReportModified)
{
    ASSERT_EQ(Report->GetModuleCount(), 1);
    EXPECT_EQ(Report->GetModule(0), Module);
    EXPECT_FALSE(Module->GetName().isEmpty()) << "the report names it";
    EXPECT_TRUE(Module->IsEmpty());
    EXPECT_TRUE(Module->GetDesignState().Contains(pppcEmpty));
    // Cleared here so that the flag read after the item is added can only have been set by the
    // adding.
    Report->SetModified(false);

    std::vector<TObject*> added;
    Module->OnAddChild = [&added](TObject* Sender) { added.push_back(Sender); };
    TTestModuleItem* item = AddItem(Module, QStringLiteral("Item1"), QStringLiteral("a"));
    EXPECT_FALSE(Module->IsEmpty());
    EXPECT_FALSE(Module->GetDesignState().Contains(pppcEmpty));
    EXPECT_TRUE(Module->GetModified());
    EXPECT_TRUE(Report->GetModified());
    // One notice for one child, and its Sender is the child added, not the module.
    EXPECT_EQ(added, std::vector<TObject*>{item});

    Report->SetModified(false);
    // The item is deleted without being taken out of the module first, so its destruction alone
    // has to put the empty mark back.
    delete item;
    EXPECT_TRUE(Module->IsEmpty());
    EXPECT_TRUE(Module->GetDesignState().Contains(pppcEmpty));
    EXPECT_TRUE(Report->GetModified());
}

TEST_F(ppModuleTest, TheModuleFollowsItsReportsNotices)
{
    int languageChanges = 0;
    Module->OnLanguageChanged = [&languageChanges](TObject*) { ++languageChanges; };
    Report->SendNotify(Report, ppopLanguageChange);
    EXPECT_EQ(languageChanges, 1);
    // The plain module is found by its class, but it does not pass for the report's code module.
    EXPECT_EQ(Report->GetModuleForClass(TppReportModule::ClassInfo()), Module);
    EXPECT_EQ(Report->GetCodeModule(), nullptr);

    // The notice detaches the module without freeing it: both sides forget each other, and the
    // same object can be attached again below.
    Report->SendNotify(Report, ppopRemove);
    EXPECT_EQ(Module->GetReport(), nullptr);
    EXPECT_EQ(Report->GetModuleCount(), 0);

    // A report freed takes its modules along.
    Module->SetReport(Report);
    // The name is copied first because Module no longer points to anything once the report is
    // gone. Looking it up on the form then shows whether the module went too.
    const QString name = Module->GetName();
    delete Report;
    EXPECT_EQ(Form.FindComponent(name), nullptr);
}

TEST_F(ppModuleTest, AModuleTravelsInsideItsReportsTemplate)
{
    AddItem(Module, QStringLiteral("Item1"), QStringLiteral("primeiro"));
    AddItem(Module, QStringLiteral("Item2"), QStringLiteral("segundo"));
    // A second module, left without items, to see whether an empty one is written as well.
    TppReportModule::CreateForReport(nullptr, Report);
    TBytesStream stream;
    Report->GetTemplate()->SaveToStream(stream);

    TComponent otherForm(nullptr);
    auto* other = new TTestReport(&otherForm);
    other->SetName(QStringLiteral("ppReport1"));
    // Saving leaves the stream at its end, so it has to be rewound before the other report can
    // read it.
    stream.SetPosition(0);
    other->GetTemplate()->LoadFromStream(stream);
    ASSERT_EQ(other->GetModuleCount(), 2) << "the empty module travels with a report that is no TppReport";
    EXPECT_EQ(other->GetModule(0)->GetReport(), other);
    // The modules read in belong to the report's owner, not to the report itself.
    EXPECT_EQ(other->GetModule(0)->GetOwner(), &otherForm);
    EXPECT_EQ(Texts(other->GetModule(0)), (QStringList{"primeiro", "segundo"}));
    EXPECT_TRUE(other->GetModule(1)->IsEmpty());
    // Deleting a report also removes its modules from the form, so one step can take several
    // components. The count is therefore read again each time instead of being kept.
    while (otherForm.GetComponentCount() > 0)
        delete otherForm.GetComponent(0);
}

TEST_F(ppModuleTest, TheModulesTemplateReplacesItsChildrenOrLeavesThemOnFailure)
{
    AddItem(Module, QStringLiteral("Item1"), QStringLiteral("salvo"));
    TBytesStream saved;
    Module->GetTemplate()->SaveToStream(saved);
    // Deleting the saved item frees the name Item1 for the next one. The module then holds "atual"
    // while the stream holds "salvo", so the text tells which of the two a load left behind.
    delete Module->GetChildForIndex(0);
    AddItem(Module, QStringLiteral("Item1"), QStringLiteral("atual"));
    ASSERT_EQ(Texts(Module), QStringList{"atual"});

    const QByteArray bytes = saved.GetBytes();
    // Two failures at different depths: three bytes short of the end, when nearly everything has
    // been read, and after only ten bytes.
    for (const int32_t cut : {static_cast<int32_t>(bytes.size()) - 3, 10}) {
        SCOPED_TRACE(cut);
        TBytesStream truncated(bytes.left(cut));
        // Suppresses the dialog only: the exception still has to reach the caller.
        Module->GetTemplate()->SetSuppressErrorDialog(true);
        EXPECT_THROW(Module->GetTemplate()->LoadFromStream(truncated), Exception);
        EXPECT_EQ(Texts(Module), QStringList{"atual"});
        EXPECT_EQ(Module->GetReport(), Report);
        EXPECT_EQ(Report->GetModuleCount(), 1);
        // The loading mark has to be taken off on the failing path too, or the module would go on
        // as if a load were running.
        EXPECT_FALSE(Module->GetDesignState().Contains(pppcTemplateLoading));
    }

    // The failed loads read copies of the bytes, so this stream still stands where saving left it.
    saved.SetPosition(0);
    Module->GetTemplate()->LoadFromStream(saved);
    EXPECT_EQ(Texts(Module), QStringList{"salvo"});
    EXPECT_EQ(Module->GetReport(), Report);
    EXPECT_EQ(Report->GetModuleCount(), 1);
    // A child created by the load gets the form as its owner, as the one it replaces had.
    EXPECT_EQ(Module->GetChildForIndex(0)->GetOwner(), &Form);
}

} // namespace
