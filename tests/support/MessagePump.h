// Dispatching the test thread's window messages while waiting for something a
// timer or another thread's message brings about. Needs the platform's
// windows.h, so only for tests that link the platform runtime.
#pragma once

#include <chrono>
#include <functional>

#include "windows.h"

namespace zib::test {

// Dispatches the thread's messages until Done or the time runs out.
inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  MSG msg;
  while (!Done() && std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  return Done();
}

}  // namespace zib::test
