/*
 * Checks IDMap as a table from int32 ids to pointers it does not own. It covers explicit ids
 * replacing earlier entries, removal of absent ids doing nothing, every int32 value including
 * negatives and extremes being usable, and Add handing out ids that count up from 1.
 */
#include "base/id_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace base {
namespace {

TEST(IDMapTest, AddWithIdInsertsReplacesAndRemoves) {
  int first = 1;
  int second = 2;
  IDMap<int> map;
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.Lookup(7), nullptr);

  map.AddWithID(&first, 7);
  EXPECT_EQ(map.Lookup(7), &first);
  // AddWithID overwrites instead of failing, and size counts distinct ids, not insertions.
  map.AddWithID(&second, 7);  // the later one wins
  EXPECT_EQ(map.Lookup(7), &second);
  EXPECT_EQ(map.size(), 1u);

  map.Remove(8);  // absent: nothing
  EXPECT_EQ(map.size(), 1u);
  map.Remove(7);
  EXPECT_EQ(map.Lookup(7), nullptr);
  EXPECT_TRUE(map.IsEmpty());
  map.Remove(7);  // twice: nothing
  EXPECT_TRUE(map.IsEmpty());
}

TEST(IDMapTest, AnyInt32IsAnId) {
  int value = 0;
  IDMap<int> map;
  const std::int32_t ids[] = {-2, 0, 1, 0x7FFFFFFF, INT32_MIN};
  // One pointer stored under five ids gives five entries; pointers need not be unique.
  for (const std::int32_t id : ids) map.AddWithID(&value, id);
  for (const std::int32_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(map.Lookup(id), &value);
  }
  EXPECT_EQ(map.size(), std::size(ids));
}

TEST(IDMapTest, AutomaticIdsCountFromOne) {
  int a = 0;
  int b = 0;
  IDMap<int> map;
  // The first automatic id on a fresh map is 1, then 2.
  EXPECT_EQ(map.Add(&a), 1);
  EXPECT_EQ(map.Add(&b), 2);
  EXPECT_EQ(map.Lookup(1), &a);
  EXPECT_EQ(map.Lookup(2), &b);
}

}  // namespace
}  // namespace base
