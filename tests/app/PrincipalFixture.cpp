/*
 * Runs the main form for the tests: it starts the form, feeds it quotation files through scripted
 * dialogs, and reads back its tables, its folder and the dialogs it asked. SetUp comes first,
 * since the fixture's other methods work through the Form and Folder it fills. Answers are queued
 * before the click that uses them. FSeen remembers how much of the dialog log has been read, so
 * each check sees only what came after the last.
 */
#include "tests/app/PrincipalFixture.h"

#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TFPrincipal* StartPrincipal(UiTest::TUiApp& app)
{
    RegisterProgramClasses();
    new TDMImg(&app.App());
    auto* form = app.App().CreateForm<TFPrincipal>();
    UiTest::ShowForm(form);
    return form;
}

void PrincipalTest::SetUp()
{
    Form = StartPrincipal(App);
    Folder = TestOutput::FilePath(QStringLiteral("Dados"));
    // Load copies a sample only when no file of that name exists, so a leftover would be loaded in
    // its place.
    QDir(Folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Folder));
}

void PrincipalTest::Load(const QString& fileName, const std::vector<int32_t>& answers)
{
    // Answers typed and not saved are given up when asked.
    if (Form->AlteracoesPendentes())
        App.Dialogs().Answer(IDYES);
    // The form holds the quotation it shows: a sample of the source tree is
    // shown from a copy of the test's own, so tests running side by side
    // never find it held by another.
    const QString samples = TestOutput::SourcePath(QStringLiteral("samples/"));
    QString shown = fileName;
    if (fileName.startsWith(samples)) {
        shown = PathOf(QFileInfo(fileName).fileName());
        // QFile::copy does not overwrite and would fail on a second load; the copy already there
        // is used again, with any changes made to it.
        if (!QFile::exists(shown)) {
            EXPECT_TRUE(QFile::copy(fileName, shown)) << shown.toStdString();
        }
    }
    // Queued in the order the dialogs come: giving up unsaved answers, the file, then the message
    // boxes.
    App.Dialogs().AnswerFile(shown);
    for (int32_t answer : answers)
        App.Dialogs().Answer(answer);
    UiTest::Click(Form->BtnCarregar);
}

QString PrincipalTest::WriteAndLoad(const TFixtureQuotation& quotation, const QString& name,
                                    TDataPacketFormat format)
{
    WriteQuotation(quotation, PathOf(name), format);
    Load(PathOf(name));
    return PathOf(name);
}

void PrincipalTest::Confirm()
{
    UiTest::Click(Form->BtnOk);
}

QStringList PrincipalTest::Files() const
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A file that cannot be opened gives the same empty array as an empty one.
QByteArray PrincipalTest::Bytes(const QString& name) const
{
    QFile file(PathOf(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList PrincipalTest::TableContents() const
{
    QStringList contents;
    for (TDataSet* table : {static_cast<TDataSet*>(Form->cdsPrincipal), static_cast<TDataSet*>(Form->cdsFornec),
                            static_cast<TDataSet*>(Form->cdsItens)}) {
        contents << table->GetName();
        if (!table->GetActive())
            continue;
        // The walk moves the cursor and leaves it on the first row, not where the test had it.
        for (table->First(); !table->GetEOF(); table->Next())
            for (TField* field : table->Fields())
                if (field->GetDataType() != ftDataSet)
                    contents << field->GetFieldName() + u'=' + (field->IsNull() ? QStringLiteral("<null>") : field->GetAsString());
        table->First();
    }
    return contents;
}

QString PrincipalTest::Value(TDataSet* table, const char* field) const
{
    return table->FieldByName(QString::fromLatin1(field))->GetAsString();
}

void PrincipalTest::EditItem(int32_t itemOrc)
{
    // A failed assertion returns from this method only; the calling test runs on without the item
    // in edit mode.
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(itemOrc), TLocateOptions()));
    Form->cdsItens->Edit();
}

std::vector<TDialogRequest> PrincipalTest::NewRequests()
{
    const auto& all = App.Dialogs().Requests();
    // With 3 requests already seen and 5 logged, this copies the last two and FSeen becomes 5.
    std::vector<TDialogRequest> fresh(all.begin() + static_cast<std::ptrdiff_t>(FSeen), all.end());
    FSeen = all.size();
    return fresh;
}

// Dialogs not yet collected count too, so call NewRequests before this if earlier ones were asked.
void PrincipalTest::ExpectAskedOnceAndKept(const std::function<void()>& leave, const QString& question)
{
    App.Dialogs().Answer(IDNO);
    leave();
    UiTest::ProcessEvents();
    const std::vector<TDialogRequest> asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u) << Texts(asked);
    EXPECT_EQ(asked[0].Text, question);
    EXPECT_EQ(asked[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_FALSE(Application()->GetTerminated());
}

std::string Texts(const std::vector<TDialogRequest>& requests)
{
    std::string texts;
    for (const TDialogRequest& request : requests)
        texts += GetEnumName(request.Kind).toStdString() + ' ' + request.Text.toStdString() + '\n';
    return texts;
}

int DescriptorCount(const QByteArray& packet)
{
    if (packet.size() < 14)
        return -1;
    // Low byte first: 0x2C, 0x01 gives 44 + 256 = 300. The casts keep bytes from 0x80 up from
    // turning negative.
    return static_cast<uint8_t>(packet[12]) | (static_cast<uint8_t>(packet[13]) << 8);
}

void Focus(TWinControl* control)
{
    // Goes through all the parents, so pages nested in pages each come to the front, innermost
    // first.
    for (TWinControl* parent = control->GetParent(); parent; parent = parent->GetParent())
        if (auto* page = dynamic_cast<TKvTabSheet*>(parent))
            page->GetPageControl()->SetActivePage(page);
    control->SetFocus();
    UiTest::ProcessEvents();
}

TFixtureQuotation NewSupplierQuotation()
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    quotation.Fornec->At(0, "CODIF") = int32_t(-1);
    return quotation;
}
