// The items of a sample quotation walked through a pipeline over the nested
// item table, compared with python3's own reading of the file: every column's
// data type as the pipeline maps it and every value, Null included.

#include "PipelineFixture.h"
#include "tests/support/TestOutput.h"

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "report/model/ppDB.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Loads a sample quotation, opens its nested item table as a dataset of its own and walks it
// through a data source and a pipeline. Each record becomes one line of name=type:value columns,
// and a Python script that reads the same file must produce the same text. Tabs and line ends
// inside values are escaped, so they can only mean column and record borders. Backslashes are
// doubled first, because doing it later would double those the other escapes add.
QString Escaped(QString aText)
{
    return aText.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
}

QString ValueText(const Variant& aValue, TppDataType aDataType)
{
    // Null is tested before the type, so an empty double gives <null> and not a number.
    if (VarIsNull(aValue))
        return QStringLiteral("<null>");
    if (aDataType == dtDouble)
        return QString::number(aValue.AsDouble(), 'g', 15);
    return Escaped(aValue.AsString());
}

QString PipelineItems(TppDataPipeline* aPipeline)
{
    TStringList names;
    aPipeline->GetFieldNames(names);
    QString text;
    for (aPipeline->First(); !aPipeline->GetEOF(); aPipeline->Next()) {
        QStringList columns;
        for (int i = 0; i < names.GetCount(); ++i) {
            const TppDataType dataType = aPipeline->GetFieldDataType(names[i]);
            // The one call with three arguments fills the places in a single pass, so a value that
            // contains %1 is not filled in again.
            columns << QStringLiteral("%1=%2:%3").arg(names[i], GetEnumName(dataType),
                                                      ValueText(aPipeline->GetFieldValue(names[i]), dataType));
        }
        text += columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

TEST(PipelineSample, ItemsMatchAnIndependentReading)
{
    const QString sample = TestOutput::SourcePath(QStringLiteral("samples/cotacao-desconto-lotes.xml"));
    TComponent form(nullptr);
    auto* principal = new TClientDataSet(&form);
    principal->LoadFromFile(sample);
    auto* items = new TClientDataSet(&form);
    items->SetName(QStringLiteral("cdsItens"));
    items->SetDataSetField(dynamic_cast<TDataSetField*>(principal->FieldByName(QStringLiteral("ITENSVELMIRA"))));
    // Binding to the parent's field must be enough to activate the nested table, as nothing here
    // opens it.
    ASSERT_TRUE(items->GetActive());
    auto* source = new TDataSource(&form);
    source->SetDataSet(items);
    auto* pipeline = new TppDBPipeline(&form);
    pipeline->SetName(QStringLiteral("ppItens"));
    pipeline->SetDataSource(source);
    pipeline->Open();

    const QString walked = PipelineItems(pipeline);
    // Written before the comparisons, so the text is on disk when one of them fails.
    QFile out(TestOutput::FilePath(QStringLiteral("items.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(walked.toUtf8());
    out.close();
    // Line ends within values are escaped, so eight of them mean eight records.
    EXPECT_EQ(walked.count(QLatin1Char('\n')), 8);
    EXPECT_TRUE(walked.contains(QStringLiteral("VALOR=dtDouble:<null>")));
    EXPECT_EQ(pipeline->GetFieldForIndex(0)->GetName(), QStringLiteral("ppItensppField1"));

    const std::optional<QString> reading =
        RunTool(QStringLiteral("python3"), {TestOutput::SourcePath(QStringLiteral("tests/report/model/scripts/read_items.py")),
                                            sample, QStringLiteral("ITENSVELMIRA")});
    if (!reading)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(walked, *reading);
}
