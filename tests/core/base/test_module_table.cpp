/*
 * Checks ModuleTable in its two forms, one with a fixed list of ids whose places start as
 * placeholders and one that grows in the order of registration.
 */
#include "core/base/ModuleRegistry.h"

#include <gtest/gtest.h>

namespace {

struct Entry {
    qint32 id = 0;
    int value = 0;
};

// The value -1 tells a placeholder from a default Entry, whose value is 0.
Entry placeholder(qint32 id) { return Entry{id, -1}; }

using Table = ModuleTable<Entry, &Entry::id>;

} // namespace

TEST(ModuleTable, FixedOrderKeepsEveryPlaceAndRefusesUnknownIds)
{
    Table table({30, 10, 20}, placeholder);
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.at(1).value, -1);          // a place nobody registered holds its placeholder
    EXPECT_TRUE(table.add(Entry{10, 7}));
    EXPECT_FALSE(table.add(Entry{40, 1}));     // no place for this id
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.at(0).id, 30);
    EXPECT_EQ(table.at(1).value, 7);
    EXPECT_EQ(table.indexOf(20), 2);
    EXPECT_EQ(table.indexOf(40), -1);
    EXPECT_TRUE(table.isRegistered(10));
    EXPECT_FALSE(table.isRegistered(30));
    // Reading at index count() is allowed here: one entry with id 0 follows the last place.
    EXPECT_EQ(table.entries()[3].id, 0);      // the end entry
}

TEST(ModuleTable, FreeOrderFollowsRegistrationAndRefusesATakenId)
{
    Table table;
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.add(Entry{5, 1}));
    EXPECT_TRUE(table.add(Entry{3, 2}));
    // The refused entry must not replace the first one, whose value is still 1 below.
    EXPECT_FALSE(table.add(Entry{5, 9}));
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.at(0).value, 1);
    EXPECT_EQ(table.at(1).id, 3);
    EXPECT_EQ(table.entries()[2].id, 0);
    EXPECT_EQ(table.indexOf(3), 1);
}
