// COM initialised on the test thread for the whole test program, and the
// framework's shared data conversion object released before it ends: the
// start of the framework tests that use no registered provider.
#pragma once

#include <gtest/gtest.h>

#include "OleDbDataConvert.h"
#include "objbase.h"

class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};

inline const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);
