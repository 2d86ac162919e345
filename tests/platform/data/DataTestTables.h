#pragma once
// Small tables shared by the dataset tests.

#include "platform/data/DBClient.h"
#include "platform/data/Fields.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <new>
#include <ostream>
#include <utility>
#include "tests/support/QStringPrint.h"

// Readable texts in the failure messages.
// A client dataset with ID (integer), NAME (string 20) and PRICE (float),
// owned by the owner component.
inline TClientDataSet* MakeItemTable(TComponent* owner, std::initializer_list<std::pair<int, QString>> rows = {})
{
    auto* table = new TClientDataSet(owner);
    table->SetName(QStringLiteral("cdsTest"));
    table->GetFieldDefs()->Add(QStringLiteral("ID"), ftInteger);
    table->GetFieldDefs()->Add(QStringLiteral("NAME"), ftString, 20);
    table->GetFieldDefs()->Add(QStringLiteral("PRICE"), ftFloat);
    table->CreateDataSet();
    for (const auto& [id, name] : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        table->FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        table->Post();
    }
    return table;
}

struct TTestColumn {
    const char* Name;
    TFieldType Type;
    int32_t Size = 0;
};

// An open, empty client dataset of those columns, owned by the owner.
inline TClientDataSet* MakeTable(TComponent* owner, std::initializer_list<TTestColumn> columns)
{
    auto* table = new TClientDataSet(owner);
    for (const TTestColumn& column : columns)
        table->GetFieldDefs()->Add(QString::fromLatin1(column.Name), column.Type, column.Size);
    table->CreateDataSet();
    return table;
}

// A persistent field the owner keeps, named and in the table.
template <typename TFieldClass> TFieldClass* AddField(TComponent& owner, TDataSet* table, const QString& name)
{
    auto* field = new TFieldClass(&owner);
    field->SetFieldName(name);
    field->SetDataSet(table);
    return field;
}

// The values of one field over the whole view, in order; the cursor is left on the first record.
inline QStringList ColumnValues(TDataSet* table, const QString& field)
{
    QStringList values;
    for (table->First(); !table->GetEOF(); table->Next())
        values << table->FieldByName(field)->GetAsString();
    table->First();
    return values;
}

// The message a road of reading or writing a packet ends in: "read" where it
// ends in none, "bad_alloc" for a failure to get memory.
inline QString RefusalOf(const std::function<void()>& road)
{
    try {
        road();
        return QStringLiteral("read");
    } catch (const EDBClient& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("bad_alloc");
    }
}
