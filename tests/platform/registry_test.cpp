// The registry: typed values kept in the file, names without regard to case,
// deletion, argument errors, damaged files, failed writes and other writers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "registry_test_file.h"
#include "winreg.h"
#include "zibtext.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes TextBytes(std::u16string_view text, bool terminated = true) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// An open key that closes itself.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_ != nullptr) RegCloseKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &handle_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

LSTATUS CreateKey(const char16_t* path, Key& key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  return RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.out(),
                         disposition);
}

LSTATUS SetValue(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
  return RegSetValueExW(key, name, 0, type, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
}

LSTATUS QueryValue(HKEY key, const char16_t* name, DWORD& type, Bytes& data) {
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  data.assign(size, 0xCC);
  return RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
}

// "A\A\..." with `levels` names.
std::u16string DeepPath(size_t levels) {
  std::u16string path = u"A";
  for (size_t i = 1; i < levels; ++i) path += u"\\A";
  return path;
}

// A registry file holding a key `levels` deep below HKEY_CLASSES_ROOT.
std::string DeepKeyFile(size_t levels) {
  std::string text = "ZIB registry 1\n";
  std::string line = "key \"HKEY_CLASSES_ROOT\"";
  for (size_t i = 0; i < levels; ++i) {
    line += " \"A\"";
    text += line + "\n";
  }
  return text + "end\n";
}

std::string LastRegistryError() {
  char text[1024];
  zibRegistryLastError(text, sizeof text);
  return text;
}

struct ValueCase {
  const char* label;
  std::u16string name;
  DWORD type;
  Bytes data;
};

std::vector<ValueCase> ValueCases() {
  return {
      {"plain string", u"ThreadingModel", REG_SZ, TextBytes(u"Apartment")},
      {"default value", u"", REG_SZ, TextBytes(u"ZIBProvider")},
      {"escapes and accents", u"quoted \"name\" \\ tab\t", REG_SZ,
       TextBytes(u"line\nnext \"q\" back\\slash ção 😀 \x01 end")},
      {"embedded terminator", u"embedded", REG_SZ, TextBytes(std::u16string(u"a\0b", 3))},
      {"lone surrogate", u"surrogate\xD800", REG_SZ, TextBytes(u"x\xDC00y")},
      {"string without terminator", u"unterminated", REG_SZ, TextBytes(u"abc", false)},
      {"odd-sized string", u"odd", REG_SZ, Bytes{'a', 0, 'b'}},
      {"empty string", u"empty", REG_SZ, TextBytes(u"")},
      {"no data", u"nothing", REG_SZ, Bytes{}},
      {"expandable string", u"path", REG_EXPAND_SZ, TextBytes(u"%HOME%/lib")},
      {"multi string", u"multi", REG_MULTI_SZ, TextBytes(std::u16string(u"a\0bc\0", 5))},
      {"dword", u"OLEDB_SERVICES", REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"short dword", u"short", REG_DWORD, Bytes{1, 2, 3}},
      {"qword", u"big", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 0x80}},
      {"binary", u"blob", REG_BINARY, Bytes{0x00, 0xFF, 0x10, 0x0A, 0x22}},
      {"empty binary", u"emptyblob", REG_BINARY, Bytes{}},
      {"unnamed type", u"custom", 0x1234, Bytes{9, 8, 7}},
  };
}

TEST(RegistryTest, ValuesSurviveAReload) {
  PrivateRegistry registry;
  const char16_t* keyPath = u"CLSID\\{00000000-0000-0000-0000-000000000001}\\Odd \"key\" ção";
  {
    Key key;
    ASSERT_EQ(CreateKey(keyPath, key), ERROR_SUCCESS);
    for (const auto& c : ValueCases()) {
      SCOPED_TRACE(c.label);
      ASSERT_EQ(SetValue(key.get(), c.name.c_str(), c.type, c.data), ERROR_SUCCESS);
    }
    ASSERT_EQ(SetValue(HKEY_CLASSES_ROOT, u"on the root", REG_SZ, TextBytes(u"root")), ERROR_SUCCESS);
  }
  registry.Use();
  DWORD rootType = 0;
  Bytes rootData;
  ASSERT_EQ(QueryValue(HKEY_CLASSES_ROOT, u"on the root", rootType, rootData), ERROR_SUCCESS);
  EXPECT_EQ(rootData, TextBytes(u"root"));
  Key key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_READ, key.out()), ERROR_SUCCESS);
  for (const auto& c : ValueCases()) {
    SCOPED_TRACE(c.label);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(QueryValue(key.get(), c.name.c_str(), type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
}

TEST(RegistryTest, FileHasTheDocumentedForm) {
  PrivateRegistry registry;
  Key key;
  ASSERT_EQ(CreateKey(u"ZibTest.Thing\\CLSID", key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), nullptr, REG_SZ, TextBytes(u"{X}")), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), u"Flags", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), u"Raw", REG_BINARY, Bytes{0xAB, 0x01}), ERROR_SUCCESS);
  EXPECT_EQ(registry.Text(),
            "ZIB registry 1\n"
            "key \"HKEY_CLASSES_ROOT\" \"ZibTest.Thing\"\n"
            "key \"HKEY_CLASSES_ROOT\" \"ZibTest.Thing\" \"CLSID\"\n"
            "value \"\" sz \"{X}\"\n"
            "value \"Flags\" dword 1\n"
            "value \"Raw\" binary hex:ab01\n"
            "end\n");
}

TEST(RegistryTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  PrivateRegistry registry;
  Key created;
  DWORD disposition = 0;
  ASSERT_EQ(CreateKey(u"Zib\\MixedCase", created, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetValue(created.get(), u"Name", REG_SZ, TextBytes(u"v")), ERROR_SUCCESS);

  Key again;
  ASSERT_EQ(CreateKey(u"ZIB\\mixedcase", again, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  DWORD type = 0;
  Bytes data;
  ASSERT_EQ(QueryValue(again.get(), u"NAME", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, TextBytes(u"v"));

  Key parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"zib", 0, KEY_READ, parent.out()), ERROR_SUCCESS);
  char16_t name[64];
  DWORD length = 64;
  ASSERT_EQ(RegEnumKeyExW(parent.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"MixedCase");
  length = 64;
  EXPECT_EQ(RegEnumKeyExW(parent.get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  DWORD valueLength = 64;
  ASSERT_EQ(RegEnumValueW(again.get(), 0, name, &valueLength, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, valueLength), u"Name");
}

TEST(RegistryTest, QueryReportsSizesAndShortBuffers) {
  PrivateRegistry registry;
  Key key;
  ASSERT_EQ(CreateKey(u"Zib", key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), u"v", REG_SZ, TextBytes(u"abcdef")), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 14u);
  BYTE buffer[4];
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key.get(), u"v", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(RegQueryValueExW(key.get(), u"missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key.get(), u"v", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(RegistryTest, DeletingKeysAndValues) {
  PrivateRegistry registry;
  Key child, parent;
  ASSERT_EQ(CreateKey(u"Zib\\Parent\\Child", child), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib\\Parent", 0, KEY_ALL_ACCESS, parent.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(parent.get(), u"v", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Zib\\Parent"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(parent.get(), u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent.get(), u"Child"), ERROR_FILE_NOT_FOUND);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(QueryValue(child.get(), nullptr, type, data), ERROR_KEY_DELETED);

  EXPECT_EQ(RegDeleteValueW(parent.get(), u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(parent.get(), u"v"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Zib\\Parent"), ERROR_SUCCESS);

  Key deep;
  ASSERT_EQ(CreateKey(u"Zib\\Tree\\A\\B", deep), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Zib\\Tree"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);  // the root stays

  registry.Use();
  Key gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib\\Parent", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib\\Tree", 0, KEY_READ, gone.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(gone.get(), nullptr);
}

TEST(RegistryTest, BadHandlesAndArguments) {
  PrivateRegistry registry;
  Key readOnly;
  ASSERT_EQ(CreateKey(u"Zib", readOnly, KEY_READ), ERROR_SUCCESS);
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib", 0, KEY_READ, &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  Bytes one{1, 0, 0, 0};
  HKEY out = nullptr;
  struct Case {
    const char* label;
    LSTATUS result;
    LSTATUS expected;
  } cases[] = {
      {"close twice", RegCloseKey(closed), ERROR_INVALID_HANDLE},
      {"made-up handle", RegCloseKey(reinterpret_cast<HKEY>(0x12345)), ERROR_INVALID_HANDLE},
      {"null handle", RegOpenKeyExW(nullptr, u"Zib", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
      {"query on closed handle", RegQueryValueExW(closed, nullptr, nullptr, nullptr, nullptr, nullptr),
       ERROR_INVALID_HANDLE},
      {"empty level", RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib\\\\x", 0, KEY_READ, &out), ERROR_INVALID_PARAMETER},
      {"leading backslash", RegOpenKeyExW(HKEY_CLASSES_ROOT, u"\\Zib", 0, KEY_READ, &out), ERROR_INVALID_PARAMETER},
      {"name too long",
       RegCreateKeyExW(HKEY_CLASSES_ROOT, std::u16string(256, u'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"null result", RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Zib", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER},
      {"null subkey to create",
       RegCreateKeyExW(HKEY_CLASSES_ROOT, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"data size without data", RegSetValueExW(HKEY_CLASSES_ROOT, u"v", 0, REG_BINARY, nullptr, 4),
       ERROR_INVALID_PARAMETER},
      {"write through a read handle", SetValue(readOnly.get(), u"v", REG_DWORD, one), ERROR_ACCESS_DENIED},
      {"delete through a read handle", RegDeleteValueW(readOnly.get(), u"v"), ERROR_ACCESS_DENIED},
      {"missing key", RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Nope", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"empty file name", zibRegistrySetFile(""), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result, c.expected);
  }
  EXPECT_EQ(out, nullptr);
}

// Each text is refused: no call reads it as an empty registry, and no write
// replaces it.
TEST(RegistryTest, DamagedFileIsRefusedAndLeftAlone) {
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"not a registry", "[HKEY_CLASSES_ROOT\\CLSID]\nend\n"},
      {"later version", "ZIB registry 2\nend\n"},
      {"cut off before end", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\n"},
      {"cut off inside a line", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A"},
      {"unknown root", "ZIB registry 1\nkey \"HKEY_NOWHERE\" \"A\"\nend\n"},
      {"child before parent", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\" \"B\"\nend\n"},
      {"key twice", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\nkey \"HKEY_CLASSES_ROOT\" \"a\"\nend\n"},
      {"value before key", "ZIB registry 1\nvalue \"\" sz \"x\"\nend\n"},
      {"bad escape", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\\q\"\nend\n"},
      {"bad UTF-8", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\xC3\"\nend\n"},
      {"dword too large", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\nvalue \"v\" dword 4294967296\nend\n"},
      {"odd hex", "ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\nvalue \"v\" binary hex:abc\nend\n"},
      {"text after end", "ZIB registry 1\nend\nkey \"HKEY_CLASSES_ROOT\" \"A\"\n"},
      {"key too deep", DeepKeyFile(513)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PrivateRegistry registry;
    registry.Write(c.text);
    registry.Use();
    Key key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_READ, key.out()), ERROR_BADDB);
    EXPECT_EQ(CreateKey(u"New", key), ERROR_BADDB);
    EXPECT_EQ(SetValue(HKEY_CLASSES_ROOT, u"v", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, nullptr), ERROR_BADDB);
    EXPECT_NE(LastRegistryError().find("damaged"), std::string::npos) << LastRegistryError();
    EXPECT_EQ(registry.Text(), c.text);
  }
}

// A tree is at most 512 levels deep below its root, however the levels are
// reached; deeper paths are refused before anything is written.
TEST(RegistryTest, KeysAreAtMost512LevelsDeep) {
  PrivateRegistry registry;
  Key deepest;
  ASSERT_EQ(CreateKey(DeepPath(512).c_str(), deepest), ERROR_SUCCESS);
  const std::string before = registry.Text();
  HKEY out = nullptr;
  struct Case {
    const char* label;
    LSTATUS result;
  } cases[] = {
      {"create from the root", CreateKey(DeepPath(513).c_str(), *std::make_unique<Key>())},
      {"open from the root", RegOpenKeyExW(HKEY_CLASSES_ROOT, DeepPath(513).c_str(), 0, KEY_READ, &out)},
      {"create below the deepest key",
       RegCreateKeyExW(deepest.get(), u"B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result, ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(registry.Text(), before);
  registry.Use();
  Key reopened;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, DeepPath(512).c_str(), 0, KEY_READ, reopened.out()), ERROR_SUCCESS);
}

TEST(RegistryTest, RepairedFileIsReadAgain) {
  PrivateRegistry registry;
  registry.Write("garbage\n");
  Key key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_READ, key.out()), ERROR_BADDB);
  registry.Write("ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\nvalue \"\" sz \"fixed\"\nend\n");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(QueryValue(key.get(), nullptr, type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, TextBytes(u"fixed"));
  EXPECT_EQ(LastRegistryError(), "");
}

TEST(RegistryTest, UnreadableFileIsRefused) {
  PrivateRegistry registry;
  std::filesystem::create_directory(registry.path());  // a directory where the file should be
  Key key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A", 0, KEY_READ, key.out()), ERROR_CANTREAD);
  EXPECT_EQ(CreateKey(u"A", key), ERROR_CANTREAD);
  EXPECT_TRUE(std::filesystem::is_directory(registry.path()));
}

// A write that cannot complete (here: the file size limit) reports an error
// and leaves both the file and what later calls see as they were.
TEST(RegistryTest, FailedWriteKeepsThePreviousFile) {
  PrivateRegistry registry;
  Key key;
  ASSERT_EQ(CreateKey(u"Zib", key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), u"old", REG_SZ, TextBytes(u"kept")), ERROR_SUCCESS);
  const std::string before = registry.Text();

  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = before.size() + 16;
  setrlimit(RLIMIT_FSIZE, &limited);
  LSTATUS status = SetValue(key.get(), u"new", REG_BINARY, Bytes(4096, 0x5A));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(status, ERROR_CANTWRITE);
  EXPECT_NE(LastRegistryError().find("cannot write"), std::string::npos) << LastRegistryError();
  EXPECT_EQ(registry.Text(), before);
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(QueryValue(key.get(), u"new", type, data), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(QueryValue(key.get(), u"old", type, data), ERROR_SUCCESS);
  for (const auto& entry : std::filesystem::directory_iterator(registry.dir())) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry" || name == "registry.lock") << "left behind: " << name;
  }
  // The next write goes through.
  EXPECT_EQ(SetValue(key.get(), u"new", REG_BINARY, Bytes(4096, 0x5A)), ERROR_SUCCESS);
}

// Two other processes add values to the same key at the same time; the lock
// and the re-read of a changed file keep every value.
TEST(RegistryTest, WritersInOtherProcessesAreSeenAndNotLost) {
  PrivateRegistry registry;
  Key key;
  ASSERT_EQ(CreateKey(u"Shared", key), ERROR_SUCCESS);
  constexpr int kWriters = 2;
  constexpr int kValuesEach = 25;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        std::u16string name = zib::Utf8ToUtf16("w" + std::to_string(writer) + "_" + std::to_string(i));
        failures += SetValue(key.get(), name.c_str(), REG_DWORD, Bytes{static_cast<BYTE>(i), 0, 0, 0}) != 0;
      }
      _exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::u16string name = zib::Utf8ToUtf16("w" + std::to_string(writer) + "_" + std::to_string(i));
      DWORD type = 0;
      Bytes data;
      EXPECT_EQ(QueryValue(key.get(), name.c_str(), type, data), ERROR_SUCCESS) << writer << " " << i;
    }
  }
}

// A file another writer replaced under the same inode, size and time stamp
// (a freed inode reused within one tick of the file clock): the next write
// starts from what the file holds, not from the copy read before.
TEST(RegistryTest, WriterStartsFromTheFileEvenWhenItsStampLooksUnchanged) {
  PrivateRegistry registry;
  Key key;
  ASSERT_EQ(CreateKey(u"Shared", key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key.get(), u"v", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);

  struct stat before {};
  ASSERT_EQ(stat(registry.path().c_str(), &before), 0);
  std::string text = registry.Text();
  const size_t at = text.find("value \"v\" dword 1\n");
  ASSERT_NE(at, std::string::npos) << text;
  text[at + std::strlen("value \"v\" dword ")] = '2';
  {
    std::fstream out(registry.path(), std::ios::in | std::ios::out | std::ios::binary);
    out << text;
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, registry.path().c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(stat(registry.path().c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);

  ASSERT_EQ(SetValue(key.get(), u"w", REG_DWORD, Bytes{3, 0, 0, 0}), ERROR_SUCCESS);
  registry.Use();
  DWORD type = 0;
  Bytes data;
  EXPECT_EQ(QueryValue(key.get(), u"v", type, data), ERROR_SUCCESS);
  EXPECT_EQ(data, (Bytes{2, 0, 0, 0})) << "the other writer's change was lost";
  EXPECT_EQ(QueryValue(key.get(), u"w", type, data), ERROR_SUCCESS);
}

}  // namespace
