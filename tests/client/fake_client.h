// Test-side handle on the fake client library: switches the binding to one
// of its builds and reaches its control calls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_client_control.h"
#include "IBClientLibrary.h"

struct FakeClient {
#define FAKE_CONTROL(name) decltype(&::name) name = nullptr;
  FAKE_CONTROL(fake_reset)
  FAKE_CONTROL(fake_fail_next)
  FAKE_CONTROL(fake_set_message)
  FAKE_CONTROL(fake_set_sqlcode)
  FAKE_CONTROL(fake_set_dialect)
  FAKE_CONTROL(fake_call_count)
  FAKE_CONTROL(fake_open_attachments)
  FAKE_CONTROL(fake_open_transactions)
  FAKE_CONTROL(fake_last_block)
  FAKE_CONTROL(fake_last_teb_count)
  FAKE_CONTROL(fake_last_teb_database)
  FAKE_CONTROL(fake_set_sql_info)
  FAKE_CONTROL(fake_set_columns)
  FAKE_CONTROL(fake_set_rows)
  FAKE_CONTROL(fake_open_statements)
  FAKE_CONTROL(fake_put_blob)
  FAKE_CONTROL(fake_get_blob)
  FAKE_CONTROL(fake_set_blob_shortfall)
  FAKE_CONTROL(fake_open_blobs)
  FAKE_CONTROL(fake_segment_lengths)
#undef FAKE_CONTROL

  // Makes the binding load Path and resolves the control calls of the copy
  // the binding loaded; the state starts clean.
  static FakeClient Use(const std::string& Path) {
    SetClientLibraryPath(Path);
    EnsureClientLibrary();
    void* module = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr) << dlerror();
    FakeClient fake;
#define FAKE_RESOLVE(name) fake.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));
    FAKE_RESOLVE(fake_reset)
    FAKE_RESOLVE(fake_fail_next)
    FAKE_RESOLVE(fake_set_message)
    FAKE_RESOLVE(fake_set_sqlcode)
    FAKE_RESOLVE(fake_set_dialect)
    FAKE_RESOLVE(fake_call_count)
    FAKE_RESOLVE(fake_open_attachments)
    FAKE_RESOLVE(fake_open_transactions)
    FAKE_RESOLVE(fake_last_block)
    FAKE_RESOLVE(fake_last_teb_count)
    FAKE_RESOLVE(fake_last_teb_database)
    FAKE_RESOLVE(fake_set_sql_info)
    FAKE_RESOLVE(fake_set_columns)
    FAKE_RESOLVE(fake_set_rows)
    FAKE_RESOLVE(fake_open_statements)
    FAKE_RESOLVE(fake_put_blob)
    FAKE_RESOLVE(fake_get_blob)
    FAKE_RESOLVE(fake_set_blob_shortfall)
    FAKE_RESOLVE(fake_open_blobs)
    FAKE_RESOLVE(fake_segment_lengths)
#undef FAKE_RESOLVE
    dlclose(module);  // the binding keeps it loaded
    fake.fake_reset();
    return fake;
  }

  // The next call of Entry fails with primary error Code (message Text).
  void FailNext(const char* Entry, intptr_t Code, const char* Text = nullptr) const {
    const intptr_t words[] = {1, Code, 0};
    fake_fail_next(Entry, words, 3);
    if (Text) fake_set_message(Code, Text);
  }

  std::vector<int> SegmentLengths(const char* Which) const {
    std::vector<int> lengths(static_cast<size_t>(fake_segment_lengths(Which, nullptr, 0)));
    fake_segment_lengths(Which, lengths.data(), static_cast<int>(lengths.size()));
    return lengths;
  }

  std::string LastBlock(const char* Which) const {
    std::string block(static_cast<size_t>(fake_last_block(Which, nullptr, 0)), '\0');
    fake_last_block(Which, block.data(), static_cast<int>(block.size()));
    return block;
  }
};
