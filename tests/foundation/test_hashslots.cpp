// The hash table of records: found again by walking from their hash's slot, records of equal
// hashes side by side, growth that keeps every record findable, and the slot taken from the
// hash's highest bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/hashslots.h"

namespace {

struct Record {
    std::string key;
};

// As a caller walks: the first slot of the hash holding a record of that key, or null.
Record* find(const HashSlots<Record>& table, uint64_t hash, const std::string& key)
{
    if (table.capacity() == 0) return nullptr;
    for (unsigned slot = table.slotOf(hash); table.at(slot).item; slot = table.next(slot))
        if (table.at(slot).hash == hash && table.at(slot).item->key == key) return table.at(slot).item;
    return nullptr;
}

uint64_t hashOf(const std::string& key)
{
    uint64_t hash = 0x9E3779B97F4A7C15u;
    for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return hash;
}

TEST(HashSlots, RecordsAreFoundAfterEveryGrowth)
{
    HashSlots<Record> table;
    EXPECT_EQ(table.capacity(), 0);
    std::vector<Record> records(5000);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].key = "name" + std::to_string(i);
        ASSERT_TRUE(table.reserveOne());
        table.insert(hashOf(records[i].key), &records[i]);
        // At most half full, a power of two from 512 on.
        ASSERT_LE(2 * table.count(), table.capacity());
        ASSERT_EQ(table.capacity() & (table.capacity() - 1), 0);
    }
    EXPECT_EQ(table.count(), 5000);
    EXPECT_EQ(table.capacity(), 16384);
    for (Record& record : records) ASSERT_EQ(find(table, hashOf(record.key), record.key), &record);
    EXPECT_EQ(find(table, hashOf("missing"), "missing"), nullptr);

    table.clear();
    EXPECT_EQ(table.capacity(), 0);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(find(table, hashOf("name1"), "name1"), nullptr);
}

TEST(HashSlots, EqualHashesAndTheSlotFromTheHighBits)
{
    HashSlots<Record> table;
    // Hashes that differ only in their low bits all start at one slot and lie side by side;
    // the walk still tells them apart.
    std::vector<Record> same(40);
    for (size_t i = 0; i < same.size(); ++i) {
        same[i].key = std::to_string(i);
        ASSERT_TRUE(table.reserveOne());
        table.insert(0xABCD000000000000u + i, &same[i]);
    }
    const unsigned first = table.slotOf(0xABCD000000000000u);
    EXPECT_EQ(table.slotOf(0xABCD000000000027u), first);
    EXPECT_EQ(first, 0xABCD000000000000u >> (64 - 9));
    for (size_t i = 0; i < same.size(); ++i)
        EXPECT_EQ(find(table, 0xABCD000000000000u + i, same[i].key), &same[i]);
    // The walk wraps around the end of the table.
    HashSlots<Record> wrap;
    Record a{"a"}, b{"b"};
    ASSERT_TRUE(wrap.reserveOne());
    wrap.insert(~uint64_t{0}, &a);
    ASSERT_TRUE(wrap.reserveOne());
    wrap.insert(~uint64_t{0}, &b);
    EXPECT_EQ(wrap.slotOf(~uint64_t{0}), 511u);
    EXPECT_EQ(wrap.at(0).item, &b);
    EXPECT_EQ(find(wrap, ~uint64_t{0}, "b"), &b);
}

}  // namespace
