// A map from 32-bit handles to objects, kept in the order of the handles'
// decimal text ("10" before "9"). It owns nothing it maps.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <iterator>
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

  THandleMap() = default;
  // The hint never points into another map.
  THandleMap(const THandleMap& other) : FItems(other.FItems) {}
  THandleMap& operator=(const THandleMap& other) {
    FItems = other.FItems;
    FHint = FItems.end();
    return *this;
  }

  size_t Count() const { return FItems.size(); }
  // The object of a handle, or null. Values beyond 32 bits are never handles.
  // Consumers walk their handles in order (reading and releasing a fetched
  // batch): the entry after the last one found is tried first.
  T* Find(uint64_t handle) const {
    if (handle > std::numeric_limits<uint32_t>::max()) return nullptr;
    const uint32_t key = static_cast<uint32_t>(handle);
    if (FHint != FItems.end()) {
      if (FHint->first == key) return FHint->second;
      if (auto next = std::next(FHint); next != FItems.end() && next->first == key) {
        FHint = next;
        return next->second;
      }
    }
    auto it = FItems.find(key);
    if (it == FItems.end()) return nullptr;
    FHint = it;
    return it->second;
  }
  // Replaces the object of an existing handle, else adds the handle.
  void Store(uint32_t handle, T* object) { FItems[handle] = object; }
  void Remove(uint64_t handle) {
    if (handle > std::numeric_limits<uint32_t>::max()) return;
    const uint32_t key = static_cast<uint32_t>(handle);
    auto it = FHint != FItems.end() && FHint->first == key ? FHint : FItems.find(key);
    if (it == FItems.end()) return;
    if (it == FHint) FHint = FItems.end();
    FItems.erase(it);
  }
  void Clear() {
    FItems.clear();
    FHint = FItems.end();
  }

  typename TMap::const_iterator begin() const { return FItems.begin(); }
  typename TMap::const_iterator end() const { return FItems.end(); }

 private:
  TMap FItems;
  mutable typename TMap::const_iterator FHint = FItems.end();
};
