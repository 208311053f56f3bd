// A map from 32-bit handles to objects, kept in the order of the handles'
// decimal text ("10" before "9"). It owns nothing it maps.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>

// Compares the decimal texts without writing them: the shorter number is
// scaled to the longer one's digit count; equal after scaling means it is a
// prefix, and a prefix sorts first.
struct TDecimalTextLess {
  // Decimal digits of v: from its bit width, corrected by one comparison.
  static int Digits(uint32_t v) {
    static constexpr uint32_t kTens[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
    const int guess = (std::bit_width(v) * 1233) >> 12;  // about log10(2) per bit
    return v == 0 ? 1 : guess + (v >= kTens[guess]);
  }
  bool operator()(uint32_t a, uint32_t b) const {
    static constexpr uint64_t PowersOfTen[] = {1,         10,         100,         1000,
                                           10000,     100000,     1000000,     10000000,
                                           100000000, 1000000000, 10000000000ull};
    const int da = Digits(a), db = Digits(b);
    const uint64_t sa = uint64_t(a) * PowersOfTen[db > da ? db - da : 0];
    const uint64_t sb = uint64_t(b) * PowersOfTen[da > db ? da - db : 0];
    return sa != sb ? sa < sb : da < db;
  }
};

template <class T>
class THandleMap {
 public:
  using TMap = std::map<uint32_t, T*, TDecimalTextLess>;

  size_t Count() const { return FItems.size(); }
  // The object of a handle, or null. Values beyond 32 bits are never handles.
  T* Find(uint64_t handle) const {
    if (handle > std::numeric_limits<uint32_t>::max()) return nullptr;
    auto it = FItems.find(static_cast<uint32_t>(handle));
    return it == FItems.end() ? nullptr : it->second;
  }
  // Replaces the object of an existing handle, else adds the handle.
  void Store(uint32_t handle, T* object) { FItems[handle] = object; }
  void Remove(uint64_t handle) {
    if (handle <= std::numeric_limits<uint32_t>::max()) FItems.erase(static_cast<uint32_t>(handle));
  }
  void Clear() { FItems.clear(); }

  typename TMap::const_iterator begin() const { return FItems.begin(); }
  typename TMap::const_iterator end() const { return FItems.end(); }

 private:
  TMap FItems;
};
