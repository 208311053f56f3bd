// A map from 32-bit handles to objects. Look-ups, stores and removals go
// through an open-addressing hash table; walks see the handles in the order of
// their decimal text ("10" before "9"), an ordered copy made when a walk
// first asks after a change. It owns nothing it maps.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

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
  using TEntry = std::pair<uint32_t, T*>;
  using const_iterator = typename std::vector<TEntry>::const_iterator;

  size_t Count() const { return FCount; }

  // The object of a handle, or null. Values beyond 32 bits are never handles.
  T* Find(uint64_t handle) const {
    if (handle > std::numeric_limits<uint32_t>::max() || FCount == 0) return nullptr;
    for (size_t i = Home(uint32_t(handle));; i = (i + 1) & FMask) {
      const TSlot& slot = FSlots[i];
      if (slot.Key == handle) return slot.Object;
      if (slot.Key == Empty) return nullptr;
    }
  }

  // Replaces the object of an existing handle, else adds the handle.
  void Store(uint32_t handle, T* object) {
    if ((FCount + 1) * 2 > FSlots.size()) Rehash(FSlots.empty() ? MinSize : FSlots.size() * 2);
    size_t i = Home(handle);
    while (FSlots[i].Key != Empty && FSlots[i].Key != handle) i = (i + 1) & FMask;
    if (FSlots[i].Key == Empty) {
      ++FCount;
      FOrderedValid = false;
    } else if (FOrderedValid) {
      for (TEntry& entry : FOrdered)
        if (entry.first == handle) entry.second = object;
    }
    FSlots[i] = {handle, object};
  }

  void Remove(uint64_t handle) {
    if (handle > std::numeric_limits<uint32_t>::max() || FCount == 0) return;
    size_t i = Home(uint32_t(handle));
    while (FSlots[i].Key != handle) {
      if (FSlots[i].Key == Empty) return;
      i = (i + 1) & FMask;
    }
    // Backward shift: every entry after the hole that may move into it does,
    // so no probe sequence is ever broken.
    for (size_t j = (i + 1) & FMask; FSlots[j].Key != Empty; j = (j + 1) & FMask) {
      const size_t home = Home(uint32_t(FSlots[j].Key));
      if (((j - home) & FMask) >= ((j - i) & FMask)) {
        FSlots[i] = FSlots[j];
        i = j;
      }
    }
    FSlots[i] = {Empty, nullptr};
    --FCount;
    FOrderedValid = false;
    // A table that held many handles gives its room back as they go.
    if (FSlots.size() > MinSize && FCount * 8 < FSlots.size()) Rehash(FSlots.size() / 4);
  }

  void Clear() {
    FSlots.clear();
    FMask = 0;
    FCount = 0;
    FOrderedValid = false;
  }

  // Walks in the order of the handles' decimal text.
  const_iterator begin() const { return Ordered().begin(); }
  const_iterator end() const { return Ordered().end(); }
  // The index-th handle and object in that order.
  const TEntry& At(size_t index) const { return Ordered()[index]; }

 private:
  static constexpr uint64_t Empty = ~uint64_t(0);
  struct TSlot {
    uint64_t Key = Empty;
    T* Object = nullptr;
  };

  // Fibonacci hashing: consecutive handles land far apart.
  size_t Home(uint32_t handle) const {
    return size_t((uint64_t(handle) * 0x9E3779B97F4A7C15ull) >> (64 - FShift)) & FMask;
  }

  static constexpr size_t MinSize = 16;

  // Moves every entry into a table of size slots (a power of two).
  void Rehash(size_t size) {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(size, TSlot{});
    FMask = size - 1;
    FShift = std::countr_zero(size);
    for (const TSlot& slot : old) {
      if (slot.Key == Empty) continue;
      size_t i = Home(uint32_t(slot.Key));
      while (FSlots[i].Key != Empty) i = (i + 1) & FMask;
      FSlots[i] = slot;
    }
  }

  const std::vector<TEntry>& Ordered() const {
    if (!FOrderedValid) {
      FOrdered.clear();
      FOrdered.reserve(FCount);
      for (const TSlot& slot : FSlots)
        if (slot.Key != Empty) FOrdered.emplace_back(uint32_t(slot.Key), slot.Object);
      std::sort(FOrdered.begin(), FOrdered.end(),
                [](const TEntry& a, const TEntry& b) { return TDecimalTextLess()(a.first, b.first); });
      FOrderedValid = true;
    }
    return FOrdered;
  }

  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  int FShift = 0;
  size_t FCount = 0;
  mutable std::vector<TEntry> FOrdered;
  mutable bool FOrderedValid = false;
};
