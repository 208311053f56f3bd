// OutputDebugString and its listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#include "zibdebug.h"

using Lines = std::vector<std::string>;

TEST(KernelDebugTest, ListenersReceiveEveryTextAsUtf8) {
  OutputDebugStringA("before anyone listens");  // goes nowhere
  zib::DebugCapture capture;
  OutputDebugStringA("Datasource QI Fail: {00000000-0000-0000-0000-000000000000}");
  OutputDebugStringW(u"Esta operação \U0001D11E");
  OutputDebugStringA("bad \xFF byte");
  OutputDebugStringA(nullptr);
  OutputDebugStringW(nullptr);
  EXPECT_EQ(capture.Lines(), (Lines{"Datasource QI Fail: {00000000-0000-0000-0000-000000000000}",
                                    "Esta operação \U0001D11E", "bad \xEF\xBF\xBD byte"}));
}

TEST(KernelDebugTest, DetachedListenersHearNothingMore) {
  auto outer = std::make_unique<zib::DebugCapture>();
  {
    zib::DebugCapture inner;
    OutputDebugStringA("one");
    EXPECT_EQ(inner.Lines(), Lines{"one"});
  }
  OutputDebugStringA("two");
  EXPECT_EQ(outer->Lines(), (Lines{"one", "two"}));
  EXPECT_FALSE(ZibDetachDebugListener(0));
  EXPECT_EQ(ZibAttachDebugListener(nullptr, nullptr), 0u);
}

namespace {
// Detaches itself and the listener named in its context, then writes.
struct SelfDetaching {
  DWORD Own = 0;
  DWORD Other = 0;
  int Calls = 0;
};
void CALLBACK DetachAll(void* context, const char*) {
  auto* state = static_cast<SelfDetaching*>(context);
  ++state->Calls;
  ZibDetachDebugListener(state->Own);
  ZibDetachDebugListener(state->Other);
  OutputDebugStringA("written from a listener");
}
void CALLBACK Count(void* context, const char*) { ++*static_cast<int*>(context); }
}  // namespace

TEST(KernelDebugTest, ListenerMayDetachDuringDelivery) {
  zib::DebugCapture capture;
  SelfDetaching state;
  int otherCalls = 0;
  state.Own = ZibAttachDebugListener(&DetachAll, &state);
  state.Other = ZibAttachDebugListener(&Count, &otherCalls);
  OutputDebugStringA("first");
  OutputDebugStringA("second");
  EXPECT_EQ(state.Calls, 1);
  EXPECT_EQ(otherCalls, 0) << "detached before its turn";
  EXPECT_EQ(capture.Lines(), (Lines{"first", "written from a listener", "second"}));
}

TEST(KernelDebugTest, TextFromManyThreadsIsAllDelivered) {
  zib::DebugCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) OutputDebugStringA(("thread " + std::to_string(t)).c_str());
    });
  for (auto& thread : threads) thread.join();
  Lines lines = capture.Lines();
  ASSERT_EQ(lines.size(), 400u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(std::count(lines.begin(), lines.end(), "thread " + std::to_string(t)), 100);
}
