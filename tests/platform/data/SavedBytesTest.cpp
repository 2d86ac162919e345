// The bytes a save writes, pinned: a dataset holding a field of each kind,
// nulls, a nested table and changes not yet merged is saved in every form,
// and each form's digest must stay what it was when the writers were last
// known good. Any change to how a save walks the stored rows has to leave
// these files as they were, or files written earlier would no longer compare.

#include "DataTestTables.h"

#include "platform/rtl/Streams.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a dataset with a nested table, fills it with values computed from a row number, and
// leaves it with a known mix of merged rows and pending changes, whose saved forms are then
// hashed. The constructor creates the columns, Fill adds one top row with its lines, and Change
// runs the whole sequence. Each test starts from a fresh instance, because the digests depend on
// column order, values and the order of edits; altering one of these means new digests.
struct TSavedTables {
    TComponent Owner{nullptr};
    TClientDataSet* Top = nullptr;
    TClientDataSet* Lines = nullptr;

    TSavedTables()
    {
        Top = new TClientDataSet(&Owner);
        TFieldDefs* defs = Top->GetFieldDefs();
        defs->Add("S", ftString, 12);
        defs->Add("SI", ftSmallint);
        defs->Add("I", ftInteger);
        defs->Add("W", ftWord);
        defs->Add("B", ftBoolean);
        defs->Add("F", ftFloat);
        defs->Add("C", ftCurrency);
        defs->Add("BCD", ftBCD, 4);
        defs->Add("D", ftDate);
        defs->Add("T", ftTime);
        defs->Add("DT", ftDateTime);
        defs->Add("AI", ftAutoInc);
        defs->Add("BL", ftBlob);
        defs->Add("M", ftMemo);
        defs->Add("WS", ftWideString, 8);
        defs->Add("L", ftLargeint);
        defs->Add("TS", ftTimeStamp);
        defs->Add("FMT", ftFMTBcd, 2);
        defs->Add("WM", ftWideMemo);
        defs->Add("LW", ftLongWord);
        defs->Add("SH", ftShortint);
        defs->Add("BY", ftByte);
        defs->Add("EX", ftExtended);
        defs->Add("SG", ftSingle);
        // The child columns are defined before CreateDataSet, which builds the nested table along
        // with the top one.
        TFieldDefs* lines = defs->Add("LINES", ftDataSet)->GetChildDefs();
        lines->Add("QTY", ftFloat);
        lines->Add("NOTE", ftString, 10);
        Top->CreateDataSet();
        Lines = new TClientDataSet(&Owner);
        // Lines defines no columns of its own; it works on the rows nested in the current record
        // of Top.
        Lines->SetDataSetField(dynamic_cast<TDataSetField*>(Top->FieldByName("LINES")));
    }

    // Adds top row n with n nested lines, so row 3 has three. The values are pure functions of n,
    // with no clock or random source, which keeps the bytes repeatable. AI is the one plain column
    // not assigned here.
    void Fill(int n)
    {
        Top->Append();
        Top->FieldByName("S")->SetAsString(QStringLiteral("ação \"%1\" <&>").arg(n));
        Top->FieldByName("SI")->SetAsInteger(-n);
        Top->FieldByName("I")->SetAsInteger(100000 * n);
        Top->FieldByName("W")->SetAsInteger(n);
        Top->FieldByName("B")->SetAsBoolean(n % 2 == 0);
        Top->FieldByName("F")->SetAsFloat(1.0 / (n + 2));
        Top->FieldByName("C")->SetAsFloat(12.3456 * n);
        Top->FieldByName("BCD")->SetAsFloat(-0.05 * n);
        Top->FieldByName("D")->SetAsDateTime(45000 + n);
        Top->FieldByName("T")->SetAsDateTime(0.25 + n / 100.0);
        Top->FieldByName("DT")->SetAsDateTime(45000.5 + n);
        Top->FieldByName("BL")->SetAsString(QStringLiteral("\x01\x02 bytes %1").arg(n));
        Top->FieldByName("M")->SetAsString(QStringLiteral("linha 1\r\nlinha %1\t€").arg(n));
        Top->FieldByName("WS")->SetAsString(QStringLiteral("ü✓%1").arg(n));
        // Goes past 32 bits: n = 1 gives -1099511627776.
        Top->FieldByName("L")->SetAsLargeInt(-(int64_t{1} << 40) * n);
        Top->FieldByName("TS")->SetAsDateTime(44000.75 + n);
        Top->FieldByName("FMT")->SetAsFloat(3.14 * n);
        Top->FieldByName("WM")->SetAsString(QStringLiteral("memo ✓ %1").arg(n));
        // Stays above 2147483647, the largest signed 32-bit value, so it is set through the 64-bit
        // setter.
        Top->FieldByName("LW")->SetAsLargeInt(4000000000LL - n);
        Top->FieldByName("SH")->SetAsInteger(-n);
        // Gives 201 to 204, above the range of a signed byte but within an unsigned one.
        Top->FieldByName("BY")->SetAsInteger(200 + n);
        Top->FieldByName("EX")->SetAsFloat(2.0 / 3.0 * n);
        Top->FieldByName("SG")->SetAsFloat(0.1 * n);
        // The lines are added while the top row is still being inserted, and that row is posted
        // only after them.
        for (int line = 1; line <= n; ++line) {
            Lines->Append();
            Lines->FieldByName("QTY")->SetAsFloat(line * 1.5);
            // Even lines leave NOTE null, so row 2 has one line with a note and one without.
            if (line % 2)
                Lines->FieldByName("NOTE")->SetAsString(QStringLiteral("nota %1").arg(line));
            Lines->Post();
        }
        Top->Post();
    }

    // Rows merged, then rows inserted, changed and deleted on both levels,
    // with nulls in stored and changed rows.
    void Change()
    {
        for (int n = 1; n <= 3; ++n)
            Fill(n);
        // Only S gets a value, and no lines are added.
        Top->Append();
        Top->FieldByName("S")->SetAsString(QStringLiteral("só nulos"));
        Top->Post();
        Top->MergeChangeLog();
        // From here on nothing is merged, so this row and the edits below stay in the change log.
        Fill(4);
        Top->First();
        Top->Edit();
        Top->FieldByName("F")->Clear();
        Top->FieldByName("S")->SetAsString(QStringLiteral("mudado"));
        Top->Post();
        Top->Next();
        // Top is now on row 2, so these are its two lines: the first gets a new note and the
        // second is deleted.
        Lines->First();
        Lines->Edit();
        Lines->FieldByName("NOTE")->SetAsString(QStringLiteral("outra"));
        Lines->Post();
        Lines->Last();
        Lines->Delete();
        // Moves to row 3, which is deleted together with its three lines. Rows 1, 2, the one with
        // only S, and 4 remain.
        Top->Next();
        Top->Delete();
    }
};

// Hashes the whole saved stream with SHA-256 and returns lowercase hex, 64 characters long, so one
// differing byte is enough to fail the comparison. The digest tells that the bytes differ, not
// where.
std::string Digest(TClientDataSet* table, TDataPacketFormat format)
{
    TBytesStream stream;
    table->SaveToStream(stream, format);
    return QCryptographicHash::hash(stream.GetBytes(), QCryptographicHash::Sha256).toHex().toStdString();
}

TEST(SavedBytes, EveryFormKeepsItsBytesWithChanges)
{
    TSavedTables tables;
    tables.Change();
    // The three saves run on the same dataset, so the later digests also depend on a save leaving
    // the rows and the change log as they were.
    EXPECT_EQ(Digest(tables.Top, dfBinary), "3a67980260da8f41eb888e66a5b6e64276533631c888923150642bdb29b410f5");
    EXPECT_EQ(Digest(tables.Top, dfXML), "33ec778d1d2f4273962970cd8fdfc7f549cceb02d1a6e0ec213acaca26619d85");
    EXPECT_EQ(Digest(tables.Top, dfXMLUTF8), "72c9ab9bc6d39bba96a5771939efd3fe71efa81904de70439ae68ff132d9b197");
}

TEST(SavedBytes, EveryFormKeepsItsBytesMerged)
{
    TSavedTables tables;
    tables.Change();
    // Folds the pending changes into the stored rows first, so the save starts from the same final
    // rows as the other test but without their log, and has digests of its own.
    tables.Top->MergeChangeLog();
    EXPECT_EQ(Digest(tables.Top, dfBinary), "47e63563f32a61d0a77e099e4ea4921cbdd57a51eeef9cf730646a0e13beaa11");
    EXPECT_EQ(Digest(tables.Top, dfXML), "833ca6f4664439535ecc5e740c1ed2b124918abfbd91b65196a2bec1e35e4ffa");
    EXPECT_EQ(Digest(tables.Top, dfXMLUTF8), "ec07dd2bfcf5dcbff3693203b5297eceab08dbef89eab601f83407626f8af094");
}

}  // namespace
