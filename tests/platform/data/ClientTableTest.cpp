// The table's rows stay where they were stored while the table grows, and
// its keys find the current version of a row, whether the keys were given
// out together when a packet's rows were indexed or one by one since.

#include "platform/data/ClientPacket.h"
#include "platform/data/ClientTable.h"
#include "platform/data/Fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Rows stored one at a time, or into room taken before, across many chunk
// ends: each stays at its address and keeps its fields while thousands more
// are stored; rows taken back and stored again come with default fields.
TEST(ClientRows, RowsKeepTheirPlaceWhileMoreAreStored)
{
    constexpr size_t Count = 40000;
    for (const size_t reserved : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{1000}, Count}) {
        SCOPED_TRACE(reserved);
        TClientRows rows;
        rows.reserve(reserved);
        std::vector<const TClientRow*> places;
        for (size_t i = 0; i < Count; ++i) {
            TClientRow& row = rows.emplace_back();
            ASSERT_EQ(row.Key, 0);
            row.Key = static_cast<int64_t>(i) * 3 + 1;
            row.Origin = static_cast<int32_t>(i + 1);
            places.push_back(&row);
        }
        ASSERT_EQ(rows.size(), Count);
        size_t index = 0;
        for (const TClientRow& row : rows) {
            ASSERT_EQ(&row, places[index]) << index;
            ASSERT_EQ(row.Key, static_cast<int64_t>(index) * 3 + 1) << index;
            ASSERT_EQ(&rows[index], &row) << index;
            ++index;
        }
        EXPECT_EQ(index, Count);

        rows.resize(15);
        EXPECT_EQ(rows.size(), 15u);
        rows.resize(40);
        EXPECT_EQ(&rows[14], places[14]);
        EXPECT_EQ(rows[14].Origin, 15);
        EXPECT_EQ(&rows[20], places[20]);
        EXPECT_EQ(rows[20].Origin, 0);
        EXPECT_EQ(rows[39].Key, 0);

        TClientRows moved = std::move(rows);
        EXPECT_EQ(moved.size(), 40u);
        EXPECT_EQ(&moved[14], places[14]);
        EXPECT_TRUE(rows.empty());
    }
}

std::vector<TFieldData> Values(int64_t number)
{
    return {number, u"linha %1"_s.arg(number)};
}

// A loaded table's keys (given out together) and an inserted row's key
// follow modifications, deletions, their undoing and merging; keys no row
// has find nothing.
TEST(ClientTable, KeysFindTheCurrentVersionOfLoadedAndInsertedRows)
{
    TPacketTable packet;
    packet.Columns = {PacketColumn(u"N"_s, pfkInteger, 4), StringPacketColumn(u"S"_s, pfkString, 20)};
    for (int64_t i = 1; i <= 3; ++i)
        packet.Rows.push_back(TPacketRow{0, static_cast<uint32_t>(i), {PacketValue(i), PacketValue(u"linha %1"_s.arg(i))}});
    const auto table = TableFromPacket(packet);
    const int64_t first = table->Row(1).Key;
    const int64_t second = table->Row(2).Key;
    const int64_t third = table->Row(3).Key;
    EXPECT_EQ(std::set<int64_t>({first, second, third}).size(), 3u);
    for (int32_t number = 1; number <= 3; ++number)
        EXPECT_EQ(table->NumberOfKey(table->Row(number).Key), number);

    EXPECT_EQ(table->Modify(2, Values(20)), 4);
    table->Delete(3);
    const int32_t inserted = table->Insert(Values(5), 0, table->NextSeq());
    const int64_t fresh = table->Row(inserted).Key;
    EXPECT_EQ(table->Row(4).Key, second);
    EXPECT_EQ(std::set<int64_t>({first, second, third, fresh}).size(), 4u);
    EXPECT_EQ(table->NumberOfKey(second), 4);
    EXPECT_EQ(table->NumberOfKey(third), 0);
    EXPECT_EQ(table->NumberOfKey(fresh), inserted);
    EXPECT_EQ(table->NumberOfKey(first), 1);

    table->CancelUpdates();
    EXPECT_EQ(table->NumberOfKey(second), 2);
    EXPECT_EQ(table->NumberOfKey(third), 3);
    EXPECT_EQ(table->NumberOfKey(fresh), 0);

    for (const int64_t none : {int64_t{0}, int64_t{-1}, first - 1, fresh + 1000, std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(table->NumberOfKey(none), 0) << none;

    // A deletion merged into the table, and one made without the log.
    const auto merged = TableFromPacket(packet);
    const int64_t kept = merged->Row(1).Key;
    const int64_t deleted = merged->Row(2).Key;
    const int64_t unlogged = merged->Row(3).Key;
    merged->Delete(2);
    merged->MergeChangeLog();
    EXPECT_EQ(merged->Row(2).State, prsFreed);
    merged->SetLogChanges(false);
    merged->Delete(3);
    EXPECT_EQ(merged->NumberOfKey(kept), 1);
    EXPECT_EQ(merged->NumberOfKey(deleted), 0);
    EXPECT_EQ(merged->NumberOfKey(unlogged), 0);

    // A slot no row of the file took is no row of any key.
    packet.Rows.back().Number = 4;
    const auto gap = TableFromPacket(packet);
    ASSERT_EQ(gap->RowCount(), 4);
    EXPECT_EQ(gap->NumberOfKey(gap->Row(3).Key), 0);
    EXPECT_EQ(gap->NumberOfKey(gap->Row(4).Key), 4);
}

}  // namespace
