// The handle map: order, replacement, look-up and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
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

// Any mix of look-ups, stores, removals (which shift colliding entries back)
// and copies answers as a plain map would, and walks in decimal-text order.
TEST(HandleMapTest, LookUpsAfterAnyChangesAnswerAsAPlainMap) {
  int objects[64];
  THandleMap<int> map;
  std::map<uint32_t, int*> expected;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int step = 0; step < 20000; ++step) {
    const uint32_t handle = next() % 200;
    switch (next() % 6) {
      case 0:
      case 1: {
        int* object = &objects[next() % 64];
        map.Store(handle, object);
        expected[handle] = object;
        break;
      }
      case 2:
        map.Remove(handle);
        expected.erase(handle);
        break;
      case 3:
        // Walk a few handles in order, as a consumer reads a batch.
        for (uint32_t h = handle; h < handle + 5; ++h) {
          auto it = expected.find(h);
          ASSERT_EQ(map.Find(h), it == expected.end() ? nullptr : it->second) << "step " << step;
        }
        break;
      case 4: {
        THandleMap<int> copy = map;
        map = copy;
        std::vector<std::pair<uint32_t, int*>> walked(map.begin(), map.end());
        std::vector<std::pair<uint32_t, int*>> sorted(expected.begin(), expected.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return TDecimalTextLess()(a.first, b.first); });
        ASSERT_EQ(walked, sorted) << "step " << step;
        break;
      }
      default: {
        auto it = expected.find(handle);
        ASSERT_EQ(map.Find(handle), it == expected.end() ? nullptr : it->second) << "step " << step;
      }
    }
    ASSERT_EQ(map.Count(), expected.size());
  }
  map.Clear();
  EXPECT_EQ(map.Find(1), nullptr);
}

// After most of many handles are gone the table shrinks; what is left is
// still found, and what is gone is not.
TEST(HandleMapTest, ShrinksAsHandlesGoAndFindsTheRest) {
  static int object;
  THandleMap<int> map;
  for (uint32_t h = 1; h <= 5000; ++h) map.Store(h, &object);
  for (uint32_t h = 1; h <= 5000; ++h)
    if (h % 1000 != 0) map.Remove(h);
  EXPECT_EQ(map.Count(), 5u);
  for (uint32_t h = 1; h <= 5000; ++h) ASSERT_EQ(map.Find(h), h % 1000 == 0 ? &object : nullptr) << h;
  std::vector<uint32_t> order;
  for (const auto& [handle, value] : map) order.push_back(handle);
  EXPECT_EQ(order, (std::vector<uint32_t>{1000, 2000, 3000, 4000, 5000}));
}

}  // namespace
