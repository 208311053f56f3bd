// Per-thread state and locks: last error, thread-local storage, critical sections.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "windows.h"

namespace {
template <typename F>
void OnOtherThread(F f) {
  std::thread(f).join();
}
}  // namespace

TEST(KernelThreadsTest, LastErrorAndIdAreThePerThread) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  DWORD otherError = 1, otherId = 0;
  OnOtherThread([&] {
    otherError = GetLastError();
    SetLastError(ERROR_PROC_NOT_FOUND);
    otherId = GetCurrentThreadId();
  });
  EXPECT_EQ(otherError, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(otherId, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

TEST(KernelThreadsTest, TlsSlotsHoldOneValuePerThread) {
  const DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 0, theirs = 0;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  LPVOID seenBefore = &mine, seenAfter = nullptr;
  OnOtherThread([&] {
    seenBefore = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seenAfter = TlsGetValue(slot);
  });
  EXPECT_EQ(seenBefore, nullptr);
  EXPECT_EQ(seenAfter, &theirs);
  EXPECT_EQ(TlsGetValue(slot), &mine);

  // A successful read of null clears the last error, to tell it from a failure.
  const DWORD empty = TlsAlloc();
  SetLastError(ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(TlsGetValue(empty), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(TlsFree(empty));
  EXPECT_TRUE(TlsFree(slot));
}

TEST(KernelThreadsTest, ReusedTlsIndexStartsEmpty) {
  const DWORD slot = TlsAlloc();
  int value = 0;
  ASSERT_TRUE(TlsSetValue(slot, &value));
  ASSERT_TRUE(TlsFree(slot));
  // Take indexes until the freed one comes back.
  std::vector<DWORD> taken;
  DWORD again = TLS_OUT_OF_INDEXES;
  while ((again = TlsAlloc()) != TLS_OUT_OF_INDEXES && again != slot) taken.push_back(again);
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_TRUE(TlsFree(slot));
  for (DWORD index : taken) TlsFree(index);
}

TEST(KernelThreadsTest, TlsRunsOutAndRefusesBadIndexes) {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  EXPECT_GE(taken.size(), static_cast<size_t>(TLS_MINIMUM_AVAILABLE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  const DWORD freed = taken.back();
  for (DWORD index : taken) TlsFree(index);

  for (DWORD index : {freed, TLS_OUT_OF_INDEXES, DWORD{5000}}) {
    SCOPED_TRACE(index);
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(index, &taken));
    EXPECT_FALSE(TlsFree(index));
  }
}

TEST(KernelThreadsTest, CriticalSectionIsReenteredByItsOwnerOnly) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EnterCriticalSection(&section);
  EXPECT_EQ(section.RecursionCount, 3);

  BOOL entered = TRUE;
  OnOtherThread([&] {
    entered = TryEnterCriticalSection(&section);
    LeaveCriticalSection(&section);  // not the owner: changes nothing
  });
  EXPECT_FALSE(entered);
  EXPECT_EQ(section.RecursionCount, 3);

  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  OnOtherThread([&] { entered = TryEnterCriticalSection(&section); });
  EXPECT_FALSE(entered) << "still held once";
  LeaveCriticalSection(&section);
  OnOtherThread([&] {
    entered = TryEnterCriticalSection(&section);
    if (entered) LeaveCriticalSection(&section);
  });
  EXPECT_TRUE(entered);
  DeleteCriticalSection(&section);
}

TEST(KernelThreadsTest, CriticalSectionExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;  // plain on purpose: only the section protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&section);
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
        LeaveCriticalSection(&section);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&section);
}

TEST(KernelThreadsTest, TickCountsMoveForward) {
  const ULONGLONG before = GetTickCount64();
  Sleep(20);
  EXPECT_GE(GetTickCount64(), before + 20);
  const DWORD low = static_cast<DWORD>(GetTickCount64());
  const DWORD tick = GetTickCount();
  EXPECT_LT(tick - low, 1000u);
}
