// The handle map: order, replacement, look-up and removal.
#include <gtest/gtest.h>

#include <vector>

#include "OleDbHandleMap.h"

namespace {

TEST(HandleMapTest, KeepsHandlesInTheOrderOfTheirDecimalText) {
  int objects[8];
  THandleMap<int> map;
  // Prefixes ("1" < "10" < "100" < "1000000000") sort first.
  const uint32_t handles[] = {9, 10, 100, 2, 4294967295u, 1, 0, 1000000000u};
  for (size_t i = 0; i < std::size(handles); ++i) map.Store(handles[i], &objects[i]);
  std::vector<uint32_t> order;
  for (const auto& [handle, object] : map) order.push_back(handle);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 10, 100, 1000000000u, 2, 4294967295u, 9}));

  map.Store(10, &objects[4]);  // replaces
  EXPECT_EQ(map.Count(), 8u);
  EXPECT_EQ(map.Find(10), &objects[4]);
  EXPECT_EQ(map.Find(11), nullptr);
  EXPECT_EQ(map.Find(0x1000000009ull), nullptr) << "a value beyond 32 bits is no handle, not handle 9";
  map.Remove(2);
  map.Remove(3);  // absent: nothing
  EXPECT_EQ(map.Count(), 7u);
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
}

}  // namespace
