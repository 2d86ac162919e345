#pragma once
// In-memory tables behind dataset pipelines, as a form holds them: each table
// is a client dataset with a data source and a pipeline over it, all owned by
// one form component.

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"
#include "report/model/ppDBPipe.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

struct TPipelineTable {
    TClientDataSet* DataSet = nullptr;
    TDataSource* Source = nullptr;
    TppDBPipeline* Pipeline = nullptr;
};

struct TColumn {
    const char* Name;
    TFieldType Type;
    int32_t Size = 0;
};

class TPipelineForm {
public:
    TPipelineForm() : FForm(nullptr) {}

    TComponent* Form() { return &FForm; }

    // A table with the columns and rows given (a row is one Variant per
    // column; Null leaves the value empty), opened, with its pipeline open.
    TPipelineTable AddTable(const QString& name, std::initializer_list<TColumn> columns,
                            const std::vector<std::vector<Variant>>& rows, const QString& indexFieldNames = {})
    {
        TPipelineTable table;
        table.DataSet = new TClientDataSet(&FForm);
        table.DataSet->SetName(QStringLiteral("cds") + name);
        for (const TColumn& column : columns)
            table.DataSet->GetFieldDefs()->Add(QLatin1String(column.Name), column.Type, column.Size);
        table.DataSet->CreateDataSet();
        table.DataSet->SetLogChanges(false);
        for (const std::vector<Variant>& row : rows) {
            table.DataSet->Append();
            for (size_t i = 0; i < row.size(); ++i)
                if (!VarIsNull(row[i]))
                    table.DataSet->GetFields(static_cast<int32_t>(i))->SetAsVariant(row[i]);
            table.DataSet->Post();
        }
        if (!indexFieldNames.isEmpty())
            table.DataSet->SetIndexFieldNames(indexFieldNames);
        table.DataSet->First();
        table.Source = new TDataSource(&FForm);
        table.Source->SetName(QStringLiteral("ds") + name);
        table.Source->SetDataSet(table.DataSet);
        table.Pipeline = AddPipeline(name, table.Source);
        return table;
    }

    TppDBPipeline* AddPipeline(const QString& name, TDataSource* source)
    {
        auto* pipeline = new TppDBPipeline(&FForm);
        pipeline->SetName(QStringLiteral("pp") + name);
        pipeline->SetDataSource(source);
        pipeline->Open();
        return pipeline;
    }

private:
    TComponent FForm;
};

// The output of an outside tool run on the input; none when it is not installed.
inline std::optional<QString> RunTool(const QString& tool, const QStringList& arguments, const QByteArray& input = {})
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The values a walk visits, one line per record.
inline QStringList Walk(TppDataPipeline* aPipeline, const QString& aField)
{
    QStringList values;
    for (aPipeline->First(); !aPipeline->GetEOF(); aPipeline->Next())
        values << aPipeline->GetFieldValue(aField).AsString();
    return values;
}
