// The COM runtime's own services: GUID text, new GUIDs, the task allocator,
// per-thread initialisation and the thread's error object.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "objbase.h"

namespace {

DEFINE_GUID(kSampleGuid, 0x0C733A8D, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D);

TEST(GuidTextTest, ParsesRegistryFormOnly) {
  struct Case {
    const char* label;
    const char16_t* text;
    HRESULT clsidResult;  // CLSIDFromString
    HRESULT iidResult;    // IIDFromString
  } cases[] = {
      {"upper case", u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}", S_OK, S_OK},
      {"lower case", u"{0c733a8d-2a1c-11ce-ade5-00aa0044773d}", S_OK, S_OK},
      {"no braces", u"0C733A8D-2A1C-11CE-ADE5-00AA0044773D", CO_E_CLASSSTRING, E_INVALIDARG},
      {"missing brace", u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D", CO_E_CLASSSTRING, E_INVALIDARG},
      {"trailing text", u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}x", CO_E_CLASSSTRING, E_INVALIDARG},
      {"short group", u"{0C733A8-2A1C-11CE-ADE5-00AA0044773D}", CO_E_CLASSSTRING, E_INVALIDARG},
      {"not hex", u"{0C733A8G-2A1C-11CE-ADE5-00AA0044773D}", CO_E_CLASSSTRING, E_INVALIDARG},
      {"hyphen moved", u"{0C733A8D2-A1C-11CE-ADE5-00AA0044773D}", CO_E_CLASSSTRING, E_INVALIDARG},
      {"no hyphens", u"{0C733A8D2A1C11CEADE500AA0044773D}", CO_E_CLASSSTRING, E_INVALIDARG},
      {"sign in a field", u"{+C733A8D-2A1C-11CE-ADE5-00AA0044773D}", CO_E_CLASSSTRING, E_INVALIDARG},
      {"empty", u"", CO_E_CLASSSTRING, E_INVALIDARG},
      {"braces only", u"{}", CO_E_CLASSSTRING, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CLSID clsid = kSampleGuid;
    EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.clsidResult);
    EXPECT_EQ(clsid, c.clsidResult == S_OK ? kSampleGuid : GUID_NULL);
    IID iid = kSampleGuid;
    EXPECT_EQ(IIDFromString(c.text, &iid), c.iidResult);
    EXPECT_EQ(iid, c.iidResult == S_OK ? kSampleGuid : GUID_NULL);
  }
}

TEST(GuidTextTest, NullArguments) {
  CLSID clsid = kSampleGuid;
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
  EXPECT_EQ(clsid, GUID_NULL);
  IID iid = kSampleGuid;
  EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
  EXPECT_EQ(iid, GUID_NULL);
  EXPECT_EQ(CLSIDFromString(u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}", nullptr), E_INVALIDARG);
  EXPECT_EQ(IIDFromString(u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}", nullptr), E_INVALIDARG);
  EXPECT_EQ(StringFromCLSID(kSampleGuid, nullptr), E_INVALIDARG);
  EXPECT_EQ(StringFromGUID2(kSampleGuid, nullptr, 39), 0);
}

TEST(GuidTextTest, WritesUpperCaseWithBraces) {
  const GUID highBits = {0xFEDCBA98, 0x8000, 0xFFFF, {0x80, 0x01, 0xFF, 0x00, 0x7F, 0x10, 0xAB, 0xCD}};
  struct Case {
    const GUID& guid;
    std::u16string text;
  } cases[] = {
      {kSampleGuid, u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}"},
      {GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"},
      {highBits, u"{FEDCBA98-8000-FFFF-8001-FF007F10ABCD}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    OLECHAR buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(StringFromGUID2(c.guid, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), c.text);
    EXPECT_EQ(buffer[39], u'#');
    EXPECT_EQ(StringFromGUID2(c.guid, buffer, 38), 0);

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromIID(c.guid, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), c.text);
    GUID back{};
    EXPECT_EQ(CLSIDFromString(allocated, &back), S_OK);
    EXPECT_EQ(back, c.guid);
    CoTaskMemFree(allocated);
  }
}

TEST(CoCreateGuidTest, RandomVersionFour) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(guid.Data3 >> 12, 4);
    EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(TaskAllocatorTest, AllocReallocFree) {
  void* zero1 = CoTaskMemAlloc(0);
  void* zero2 = CoTaskMemAlloc(0);
  ASSERT_NE(zero1, nullptr);
  EXPECT_NE(zero1, zero2);
  CoTaskMemFree(zero1);
  CoTaskMemFree(zero2);
  CoTaskMemFree(nullptr);

  auto* block = static_cast<char*>(CoTaskMemRealloc(nullptr, 8));  // acts as an allocation
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "1234567", 8);
  block = static_cast<char*>(CoTaskMemRealloc(block, 1 << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "1234567");
  EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr);  // frees
}

// Each case runs on a thread of its own, so its counts start at zero.
template <class Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(CoInitializeTest, CountsPerThreadAndRefusesAChangeOfModel) {
  OnNewThread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    OnNewThread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);  // one call still open
    CoUninitialize();
    CoUninitialize();  // unbalanced: ignored
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
  int reserved = 0;
  EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
  EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
}

// An error object that counts its references, to see when the runtime lets go.
class CountedErrorInfo final : public IErrorInfo {
 public:
  explicit CountedErrorInfo(std::atomic<int>& released) : released_(released) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IErrorInfo) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      ++released_;
      delete this;
    }
    return left;
  }
  STDMETHODIMP GetGUID(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSource(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDescription(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetHelpFile(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetHelpContext(DWORD*) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  std::atomic<int>& released_;
};

std::u16string TakeBstr(BSTR text) {
  std::u16string copy = text == nullptr ? u"<null>" : std::u16string(text, SysStringLen(text));
  SysFreeString(text);
  return copy;
}

TEST(ErrorObjectTest, CarriesWhatWasSet) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  EXPECT_EQ(text, nullptr);  // never set

  EXPECT_EQ(create->SetGUID(kSampleGuid), S_OK);
  EXPECT_EQ(create->SetSource(const_cast<LPOLESTR>(u"ZIBProvider.ZIBProvider")), S_OK);
  EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"Esta operação não está implementada*\rX")), S_OK);
  EXPECT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(u"help.hlp")), S_OK);
  EXPECT_EQ(create->SetHelpContext(7), S_OK);

  GUID guid{};
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, kSampleGuid);
  ASSERT_EQ(info->GetSource(&text), S_OK);
  EXPECT_EQ(TakeBstr(text), u"ZIBProvider.ZIBProvider");
  ASSERT_EQ(info->GetDescription(&text), S_OK);
  EXPECT_EQ(TakeBstr(text), u"Esta operação não está implementada*\rX");
  ASSERT_EQ(info->GetHelpFile(&text), S_OK);
  EXPECT_EQ(TakeBstr(text), u"help.hlp");
  DWORD context = 0;
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 7u);
  EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);

  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(create->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);  // one identity
  void* none = &a;
  EXPECT_EQ(info->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  a->Release();
  b->Release();
  info->Release();
  EXPECT_EQ(create->Release(), 0u);
  EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
}

TEST(ThreadErrorInfoTest, OnePerThreadTakenByTheRead) {
  std::atomic<int> released{0};
  auto* first = new CountedErrorInfo(released);
  auto* second = new CountedErrorInfo(released);
  EXPECT_EQ(SetErrorInfo(0, first), S_OK);
  EXPECT_EQ(SetErrorInfo(0, second), S_OK);  // replaces and releases the first
  first->Release();
  EXPECT_EQ(released, 1);

  OnNewThread([] {
    IErrorInfo* other = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
    EXPECT_EQ(other, nullptr);
  });

  IErrorInfo* taken = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &taken), S_OK);
  EXPECT_EQ(taken, second);
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
  EXPECT_EQ(taken, nullptr);
  second->Release();  // the reference GetErrorInfo handed over
  second->Release();  // our own
  EXPECT_EQ(released, 2);

  auto* cleared = new CountedErrorInfo(released);
  SetErrorInfo(0, cleared);
  cleared->Release();
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(released, 3);

  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(1, &taken), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ThreadErrorInfoTest, ReleasedWhenTheThreadEndsOrUninitialises) {
  std::atomic<int> released{0};
  OnNewThread([&] {
    auto* info = new CountedErrorInfo(released);
    SetErrorInfo(0, info);
    info->Release();
  });
  EXPECT_EQ(released, 1);

  OnNewThread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto* info = new CountedErrorInfo(released);
    SetErrorInfo(0, info);
    info->Release();
    CoUninitialize();
    EXPECT_EQ(released, 2);
  });
}

}  // namespace
