// Dynamic libraries: loading, resolving names, module handles and paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "windows.h"

namespace {

std::string FileName(HMODULE module) {
  char path[4096];
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ScratchDir {
 public:
  ScratchDir() : FPath(std::filesystem::temp_directory_path() / ("zib-kernel-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(FPath);
  }
  ~ScratchDir() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& name, const std::string& content) const {
    const auto path = FPath / name;
    std::ofstream(path) << content;
    return path.string();
  }
  std::string Path() const { return FPath.string(); }

 private:
  std::filesystem::path FPath;
};

}  // namespace

TEST(KernelLibraryTest, LoadFailuresCarryThePlatformCodes) {
  ScratchDir dir;
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {"libzib-no-such-library.so.9", ERROR_MOD_NOT_FOUND},
      {dir.Path() + "/libmissing.so", ERROR_MOD_NOT_FOUND},
      {dir.File("libtext.so", "this is not a library\n"), ERROR_BAD_FORMAT},
      {dir.File("libbadelf.so", std::string("\x7f" "ELF", 4) + std::string(200, '\0')), ERROR_BAD_FORMAT},
      {dir.Path(), ERROR_BAD_FORMAT},
      {"", ERROR_INVALID_PARAMETER},
#ifdef ZIB_UNRESOLVED_LIBRARY
      {ZIB_UNRESOLVED_LIBRARY, ERROR_PROC_NOT_FOUND},  // every import is bound at load
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(KernelLibraryTest, ClientLibraryLoadsAndResolvesItsOwnNamesOnly) {
  HMODULE client = LoadLibraryA("libfbclient.so.2");
  ASSERT_NE(client, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(client, "isc_attach_database"), nullptr);

  struct Case {
    const char* name;
    const char* why;
  };
  const Case missing[] = {
      {"isc_no_such_entry_point", "not exported"},
      {"malloc", "exported by a library it depends on, not by it"},
      {reinterpret_cast<const char*>(1), "an ordinal"},
      {nullptr, "no name"},
  };
  for (const Case& c : missing) {
    SCOPED_TRACE(c.why);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(client, c.name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }

  // One module, one handle, however it is reached.
  EXPECT_EQ(LoadLibraryA("libfbclient.so.2"), client);
  EXPECT_EQ(GetModuleHandleA("libfbclient.so.2"), client);
  EXPECT_EQ(LoadLibraryW(u"libfbclient.so.2"), client);
  const std::string path = FileName(client);
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("libfbclient.so"), std::string::npos) << path;

  EXPECT_TRUE(FreeLibrary(client));
  EXPECT_TRUE(FreeLibrary(client));
  EXPECT_TRUE(FreeLibrary(client));
}

TEST(KernelLibraryTest, ResolvedFunctionIsCallable) {
  HMODULE math = LoadLibraryA("libm.so.6");
  ASSERT_NE(math, nullptr);
  // Through void*: FARPROC has the published signature, not the function's.
  auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddress(math, "cos")));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(FreeLibrary(math));
}

TEST(KernelLibraryTest, ModuleFoundFromAnAddressKnowsItsPath) {
  HMODULE platform = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&GetLastError), &platform));
  EXPECT_TRUE(EndsWith(FileName(platform), "/libzibplatform.so")) << FileName(platform);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(platform, "GetLastError")), reinterpret_cast<void*>(&GetLastError));

  // A counted reference is released by FreeLibrary.
  HMODULE counted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SetLastError),
                                 &counted));
  EXPECT_EQ(counted, platform);
  EXPECT_TRUE(FreeLibrary(counted));

  // The executable: a null handle, GetModuleHandle(null) and an address in it agree.
  HMODULE executable = nullptr;
  static int marker;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCSTR>(&marker), &executable));
  EXPECT_EQ(executable, GetModuleHandleA(nullptr));
  EXPECT_EQ(FileName(executable), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(FileName(nullptr), FileName(executable));
}

TEST(KernelLibraryTest, FileNameIsCutToTheBuffer) {
  const std::string full = FileName(nullptr);
  ASSERT_GT(full.size(), 5u);
  char narrow[5] = {'x', 'x', 'x', 'x', 'x'};
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(narrow), full.substr(0, 4));

  WCHAR wide[4096];
  const DWORD length = GetModuleFileNameW(nullptr, wide, 4096);
  EXPECT_EQ(length, full.size());
  EXPECT_EQ(std::u16string(wide, length), std::u16string(full.begin(), full.end()));
}

TEST(KernelLibraryTest, UnknownHandlesAreRefused) {
  int local = 0;
  const HMODULE bogus[] = {reinterpret_cast<HMODULE>(0x1234), reinterpret_cast<HMODULE>(&local),
                           reinterpret_cast<HMODULE>(reinterpret_cast<char*>(GetModuleHandleA(nullptr)) + 16)};
  for (HMODULE handle : bogus) {
    SCOPED_TRACE(reinterpret_cast<UINT_PTR>(handle));
    char path[64];
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(handle, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(handle));
    EXPECT_EQ(GetModuleFileNameA(handle, path, sizeof path), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(GetModuleHandleA("libzib-not-loaded.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE out = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(0x10), &out));
  EXPECT_EQ(out, nullptr);
}

TEST(KernelLibraryTest, ErrorCodesHaveTheirSystemTexts) {
  struct Case {
    DWORD code;
    const char* text;
  };
  const Case cases[] = {
      {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
      {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
      {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)),
       "An attempt was made to load a program with an incorrect format.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    char narrow[128];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                        narrow, sizeof narrow, nullptr);
    EXPECT_EQ(std::string(narrow, length), c.text);
    WCHAR* allocated = nullptr;
    ASSERT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, c.code, 0,
                             reinterpret_cast<LPWSTR>(&allocated), 0, nullptr),
              length);
    EXPECT_EQ(std::u16string(allocated), std::u16string(c.text, c.text + length));
    LocalFree(allocated);
  }
  char small[8];
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_MOD_NOT_FOUND, 0, small, sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}
