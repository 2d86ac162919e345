// Pipelines, field objects and links in component streams: what is written
// comes back, the master is resolved by name afterwards, legacy names are read
// and anything a stream gets wrong is refused or ignored.

#include "ReportFixture.h"
#include "tests/support/TestOutput.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "report/model/ppDBPipe.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds data modules with pipelines, from code or from object text, passes them through the
// binary component stream and checks what the reader makes of them. The struct owns the module
// that was read, and the module owns the pipelines, so pointers looked up here are good only while
// the struct lives. A master pipeline arrives as a name first. It becomes a pointer when the
// references are resolved against a report's pipeline list, or at the end of loading when a
// matching pipeline exists elsewhere.
struct TStreamedModule {
    std::unique_ptr<TDataModule> Module;

    TppDBPipeline* Pipeline(const char* aName) const
    {
        return dynamic_cast<TppDBPipeline*>(Module->FindComponent(QLatin1String(aName)));
    }
};

void RegisterModule()
{
    // The reader creates the root from the class name in the stream, so the class has to be
    // registered before each read. Repeating the registration does no harm.
    RegisterClass(TDataModule::ClassInfo());
}

TStreamedModule ReadModule(const QByteArray& aBytes)
{
    RegisterModule();
    TBytesStream stream(aBytes);
    // Passing no instance makes the reader create the root itself. A root of another class turns
    // into null in the cast, which callers that assert on the module or a pipeline notice.
    return {std::unique_ptr<TDataModule>(dynamic_cast<TDataModule*>(ReadComponentFromStream(stream, nullptr)))};
}

QByteArray WrittenModule()
{
    // The module lives on the stack and takes its pipelines with it; only the bytes leave the
    // function, so a later read cannot lean on the original objects.
    TDataModule module(nullptr);
    module.SetName(QStringLiteral("dmRelatorio"));
    auto* master = new TppDBPipeline(&module);
    master->SetName(QStringLiteral("ppPrincipal"));
    master->SetUserName(QStringLiteral("Principal"));
    // Neither pipeline has a data source to build fields from, so with automatic creation off the
    // defined fields are the whole set.
    master->SetAutoCreateFields(false);
    master->DefineField(QStringLiteral("CODIF"), dtInteger, 0);
    auto* detail = new TppDBPipeline(&module);
    detail->SetName(QStringLiteral("ppItens"));
    detail->SetUserName(QStringLiteral("Itens"));
    detail->SetAutoCreateFields(false);
    detail->DefineField(QStringLiteral("CODIF"), dtInteger, 0);
    detail->DefineField(QStringLiteral("DESCRICAO"), dtNotKnown, 0);
    detail->SetRangeEnd(reCount);
    detail->SetRangeEndCount(5);
    // Adding the link also makes the pipeline the detail's master. Nothing else here sets it, yet
    // the reading test expects its name.
    TppMasterFieldLink* link = detail->AddLink(master, QStringLiteral("CODIF"), QStringLiteral("CODIF"));
    link->SetNullCollationType(ncNullsLast);
    TBytesStream stream;
    WriteComponentToStream(stream, &module);
    return stream.GetBytes();
}

} // namespace

TEST(PipelineStreaming, RoundTripAndMasterByName)
{
    const QByteArray bytes = WrittenModule();
    QFile seed(TestOutput::FilePath(QStringLiteral("pipelines.bin")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(bytes);
    seed.close();

    TStreamedModule read = ReadModule(bytes);
    ASSERT_TRUE(read.Module);
    TppDBPipeline* master = read.Pipeline("ppPrincipal");
    TppDBPipeline* detail = read.Pipeline("ppItens");
    ASSERT_TRUE(master && detail);
    EXPECT_EQ(detail->GetUserName(), QStringLiteral("Itens"));
    EXPECT_EQ(detail->GetRangeEnd(), reCount);
    EXPECT_EQ(detail->GetRangeEndCount(), 5);
    EXPECT_FALSE(detail->GetAutoCreateFields());
    ASSERT_EQ(detail->GetFieldCount(), 2);
    // Field objects are named after their pipeline plus a number that starts at 1, so index 0
    // carries ppField1.
    EXPECT_EQ(detail->GetFieldForIndex(0)->GetName(), QStringLiteral("ppItensppField1"));
    EXPECT_EQ(detail->GetFieldForIndex(1)->GetFieldName(), QStringLiteral("DESCRICAO"));
    EXPECT_EQ(detail->GetFieldForIndex(1)->GetDataType(), dtNotKnown);
    ASSERT_EQ(detail->GetLinkCount(), 1);
    EXPECT_EQ(detail->GetLinkForIndex(0)->GetMasterFieldName(), QStringLiteral("CODIF"));
    EXPECT_EQ(detail->GetLinkForIndex(0)->GetNullCollationType(), ncNullsLast);
    // Only the name is checked at this point; the pointer is checked after the references are
    // resolved below.
    EXPECT_EQ(detail->GetMasterDataPipelineName(), QStringLiteral("ppPrincipal"));

    // Declared after the module that is passed as its owner, the report is destroyed first and is
    // gone when the module frees what it owns.
    TTestReport report(read.Module.get());
    TppDataPipelineList list(&report);
    // The list is searched by user name, Principal, while the stream refers to the master by its
    // component name, ppPrincipal.
    EXPECT_EQ(list.GetPipelineForName(QStringLiteral("Principal")), master);
    detail->ResolvePipelineReferences(&list);
    EXPECT_EQ(detail->GetMasterDataPipeline(), master);
    EXPECT_TRUE(detail->IsLinked());
}

TEST(PipelineStreaming, LegacyNamesAndBadValues)
{
    // Written as text because these entries could not come from writing a live pipeline: a master
    // that does not exist and handlers that no class has.
    const QByteArray legacy = ObjectTextToBinary(QByteArrayLiteral("object dmRelatorio: TDataModule\n"
                                                                   "  object ppItens: TppDBPipeline\n"
                                                                   "    MasterDataPipeline = Form1.ppGone\n"
                                                                   "    OnClose = NoSuchMethod\n"
                                                                   "    OnOpen = NoSuchMethod\n"
                                                                   "  end\n"
                                                                   "end\n"));
    TStreamedModule read = ReadModule(legacy);
    TppDBPipeline* detail = read.Pipeline("ppItens");
    ASSERT_TRUE(detail);
    // Of a qualified reference only the part after the dot is kept, so Form1.ppGone is remembered
    // as ppGone.
    EXPECT_EQ(detail->GetMasterDataPipelineName(), QStringLiteral("ppGone"));
    // The OnClose and OnOpen entries are looked for in AfterClose and AfterOpen. A method that
    // cannot be found leaves the handler empty and does not stop the read.
    EXPECT_FALSE(detail->AfterClose);
    EXPECT_FALSE(detail->AfterOpen);
    TTestReport report(read.Module.get());
    TppDataPipelineList list(&report);
    // No pipeline bears the remembered name, so resolving must leave the master null without
    // raising.
    detail->ResolvePipelineReferences(&list);
    EXPECT_EQ(detail->GetMasterDataPipeline(), nullptr);

    // One bad line at a time goes into an otherwise well-formed pipeline, so each has to be
    // refused by itself.
    for (const char* bad : {"    RangeEnd = reNowhere\n", "    MoveBy = 'x'\n", "    DataType = 42\n"}) {
        const QByteArray text = QByteArrayLiteral("object dmRelatorio: TDataModule\n"
                                                  "  object ppItens: TppDBPipeline\n") +
                                QByteArray(bad) + QByteArrayLiteral("  end\nend\n");
        EXPECT_THROW(ReadModule(ObjectTextToBinary(text)), Exception) << bad;
    }
}

// A form's report and detail pipeline naming pipelines of a data module the
// reader cannot reach find them by component name once loaded.
TEST(PipelineStreaming, ReportFindsPipelinesOfOtherModulesAfterLoading)
{
    RegisterClasses({TTestReport::ClassInfo(), TDataModule::ClassInfo()});
    // The module is never given the name dmDados that the text uses, so the match can rest only on
    // the component name after the dot. It must stay alive through the read, since its pipelines
    // are what the reader has to find.
    TDataModule data(nullptr);
    auto* principal = new TppDBPipeline(&data);
    principal->SetName(QStringLiteral("ppPrincipal"));
    auto* hidden = new TppDBPipeline(&data);
    hidden->SetName(QStringLiteral("ppOculto"));
    hidden->SetVisible(false);

    const QByteArray text = QByteArrayLiteral("object dmRelatorio: TDataModule\n"
                                              "  object ppItens: TppDBPipeline\n"
                                              "    MasterDataPipeline = dmDados.ppPrincipal\n"
                                              "  end\n"
                                              "  object ppReport: TTestReport\n"
                                              "    DataPipeline = dmDados.ppPrincipal\n"
                                              "  end\n"
                                              "  object ppOther: TTestReport\n"
                                              "    DataPipeline = dmDados.ppOculto\n"
                                              "  end\n"
                                              "end\n");
    TStreamedModule read = ReadModule(ObjectTextToBinary(text));
    auto* report = dynamic_cast<TTestReport*>(read.Module->FindComponent(QStringLiteral("ppReport")));
    auto* other = dynamic_cast<TTestReport*>(read.Module->FindComponent(QStringLiteral("ppOther")));
    ASSERT_TRUE(report && other);
    // No call to resolve references comes before this; loading alone must have set both the
    // report's pipeline and the detail's master.
    EXPECT_EQ(report->GetDataPipeline(), principal);
    EXPECT_EQ(read.Pipeline("ppItens")->GetMasterDataPipeline(), principal);
    EXPECT_EQ(other->GetDataPipeline(), nullptr) << "an invisible pipeline is not reachable";
}
