// A large packet, generated row by row from a formula, loaded in both forms
// into a client dataset: the rows read back hold exactly what the formula
// gives, nested rows under the right master included.

#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Streams.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a master table of 10000 rows from small functions of the row number, saves it as binary
// and as XML, and loads each packet into a client dataset. The same functions write the rows in
// Generated and give the expected values in ExpectRowFollowsTheFormula, so a change to one of them
// moves both sides together. A second dataset bound to the nested field shows the children of the
// current master record, so the master has to be moved to a row before that row is checked.
constexpr int Rows = 10000;

// The formula: row i (from 1) of the master, and child j (from 0) under it.
QString NameOf(int i)
{
    return QStringLiteral("Fornecedor nº %1 – ação").arg(i);
}

bool PriceIsNull(int i)
{
    return i % 13 == 0;
}

// Each price is a multiple of a quarter, which a double holds exactly, so the check can compare
// with plain equality: row 1 gives -999.75, row 4000 gives 0 and row 10000 gives 1500.
double PriceOf(int i)
{
    return i * 0.25 - 1000;
}

QDate DateOf(int i)
{
    return QDate(1995, 3, 1).addDays(i % 9000);
}

// Every seventh row has an empty note, which Generated stores as null. The others hold a line
// break, quotes, an ampersand and angle brackets, the characters that XML has to escape. The text
// stays within ASCII, so the check can turn it back with fromLatin1.
QByteArray NoteOf(int i)
{
    return i % 7 == 0 ? QByteArray() : "Linha 1\r\nLinha \"" + QByteArray::number(i) + "\" & <fim>";
}

int ChildrenOf(int i)
{
    return i % 4;
}

// Masters are 1000 apart and j is at most 2, so no value occurs under two masters: row 3 has 3000,
// 3001 and 3002. A child under the wrong master therefore shows up as a wrong value.
int64_t ChildValue(int i, int j)
{
    return int64_t{i} * 1000 + j;
}

// Counts days with 1 January of year 1 as day 1, hence the added one; 1 March 1995 gives 728353.
int32_t DayNumber(const QDate& date)
{
    return static_cast<int32_t>(date.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1);
}

TPacketValue ValueOrNull(bool null, TPacketData data)
{
    return null ? PacketNull() : PacketValue(std::move(data));
}

TPacketTable Generated()
{
    TPacketColumn children = PacketColumn(QStringLiteral("PARCELAS"), pfkNested, 0);
    children.Children = {PacketColumn(QStringLiteral("VALOR"), pfkInteger, 8)};
    TPacketTable table;
    // The cells of each row below are matched to these columns by position, so a column added or
    // moved here needs the same change in the row.
    table.Columns = {PacketColumn(QStringLiteral("ID"), pfkInteger, 4),
                     StringPacketColumn(QStringLiteral("NOME"), pfkString, 60),
                     PacketColumn(QStringLiteral("PRECO"), pfkFloat, 8),
                     PacketColumn(QStringLiteral("DATA"), pfkDate, 4),
                     PacketColumn(QStringLiteral("ATIVO"), pfkBoolean, 2),
                     BlobPacketColumn(QStringLiteral("NOTA"), QStringLiteral("Text")),
                     children};
    for (int i = 1; i <= Rows; ++i) {
        std::vector<TPacketRow> nested;
        for (int j = 0; j < ChildrenOf(i); ++j)
            nested.push_back(TPacketRow{0, 0, {PacketValue(ChildValue(i, j))}});
        const QByteArray note = NoteOf(i);
        table.Rows.push_back(TPacketRow{0,
                                        0,
                                        {PacketValue(int64_t{i}), PacketValue(NameOf(i)),
                                         ValueOrNull(PriceIsNull(i), PriceOf(i)),
                                         PacketValue(DayNumber(DateOf(i))), PacketValue(i % 2 == 0),
                                         ValueOrNull(note.isEmpty(), note), PacketValue(std::move(nested))}});
    }
    return table;
}

void ExpectRowFollowsTheFormula(TClientDataSet* master, TClientDataSet* detail, int i)
{
    SCOPED_TRACE(i);
    EXPECT_EQ(master->FieldByName(QStringLiteral("ID"))->GetAsInteger(), i);
    EXPECT_EQ(master->FieldByName(QStringLiteral("NOME"))->GetAsString(), NameOf(i));
    TField* price = master->FieldByName(QStringLiteral("PRECO"));
    EXPECT_EQ(price->IsNull(), PriceIsNull(i));
    if (!PriceIsNull(i)) {
        EXPECT_EQ(price->GetAsFloat(), PriceOf(i));
    }
    const QDate date = DateOf(i);
    EXPECT_EQ(master->FieldByName(QStringLiteral("DATA"))->GetAsDateTime(),
              EncodeDate(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                         static_cast<uint16_t>(date.day())));
    EXPECT_EQ(master->FieldByName(QStringLiteral("ATIVO"))->GetAsBoolean(), i % 2 == 0);
    EXPECT_EQ(master->FieldByName(QStringLiteral("NOTA"))->GetAsString(), QString::fromLatin1(NoteOf(i)));
    // The assertion leaves only this function, so the caller goes on with its next sampled row.
    // Row 4 expects no children and skips the loop below.
    ASSERT_EQ(detail->GetRecordCount(), ChildrenOf(i));
    int j = 0;
    for (detail->First(); !detail->GetEOF(); detail->Next(), ++j)
        EXPECT_EQ(detail->FieldByName(QStringLiteral("VALOR"))->GetAsLargeInt(), ChildValue(i, j));
}

// From memory and from a file: a file is read a window at a time (binary)
// or mapped and handed back as it is read (XML).
TEST(LargePacket, BothFormsLoadWhatTheFormulaWrote)
{
    const TPacketTable generated = Generated();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (TDataPacketFormat format : {dfBinary, dfXML})
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(format) << (fromFile ? " from a file" : " from memory"));
            TComponent owner(nullptr);
            auto* master = new TClientDataSet(&owner);
            const QByteArray bytes = SaveDataPacket(generated, format);
            if (fromFile) {
                const QString fileName = folder.filePath(QStringLiteral("pacote"));
                QFile file(fileName);
                // Both formats use the same file name, so truncating keeps the tail of a longer
                // earlier packet out of this one.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(bytes), bytes.size());
                // Closing flushes the buffered bytes, which have to be on disk before the dataset
                // opens the file by name.
                file.close();
                master->LoadFromFile(fileName);
            } else {
                TBytesStream packet(bytes);
                master->LoadFromStream(packet);
            }
            // The nested field is looked up by name on the loaded master, so the detail can only
            // be bound after the load.
            auto* detail = new TClientDataSet(&owner);
            detail->SetDataSetField(
                dynamic_cast<TDataSetField*>(master->FieldByName(QStringLiteral("PARCELAS"))));
            ASSERT_EQ(master->GetRecordCount(), Rows);
            // A sample spread over the table, its ends included.
            for (int i : {1, 2, 3, 4, 13, 997, 4096, 7777, Rows - 1, Rows}) {
                // Rows 1 to 4 cover one, two, three and no children, row 13 a null price and row
                // 7777 an empty note.
                master->SetRecNo(i);
                ExpectRowFollowsTheFormula(master, detail, i);
            }
        }
}

} // namespace
