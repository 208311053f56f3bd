// The module's unload: the trace log file "/ZIBProvi.log" written when a
// process that loaded the module ends, one entry per line in the order
// written, replacing any older file, readable by its owner only; and the
// client library freed. The machine's own file is put back after every test,
// which holds the turn at it meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SavedFile.h"
#include "ZIBTraceLog.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new file of that name: whatever had the name (a link too) is replaced,
// never written through.
void WriteText(const std::string& path, const std::string& text, mode_t mode) {
  unlink(path.c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

// Permission bits of a regular file; -1 for anything else or nothing.
int Mode(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// Runs the child program to its end, with one more environment entry when
// given; its exit code.
int RunChild(std::vector<std::string> args, std::string extraEnvironment = {}) {
  args.insert(args.begin(), ZIB_TRACE_LOG_CHILD);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  if (!extraEnvironment.empty()) envp.push_back(extraEnvironment.data());
  envp.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class TraceLogFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    rmdir(TraceLogFileName);  // left by a failed folder case
    EXPECT_TRUE(machineFile.Restore());
  }
  zib::test::FileTurn turn{TraceLogFileName};
  zib::test::SavedFile machineFile{TraceLogFileName};
};

// Files in "/" left by an interrupted save: "ZIBProvi.log." and six characters.
int LeftoverTempFiles() {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/")) {
    std::string name = entry.path().filename();
    if (name.size() == std::strlen("ZIBProvi.log.XXXXXX") && name.rfind("ZIBProvi.log.", 0) == 0) ++count;
  }
  return count;
}

TEST_F(TraceLogFileTest, UnloadReplacesTheFileWithAPrivateOne) {
  WriteText(TraceLogFileName, "an earlier log\r\n", 0644);
  ASSERT_EQ(RunChild({"module", ZIB_PROVIDER_MODULE}), 0);
  EXPECT_EQ(Mode(TraceLogFileName), 0600);
  EXPECT_EQ(ReadText(TraceLogFileName), "") << "no statement has written a line";
  EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(TraceLogFileTest, UnloadSkipsALogItCannotWriteQuietly) {
  unlink(TraceLogFileName);
  ASSERT_EQ(mkdir(TraceLogFileName, 0700), 0);
  EXPECT_EQ(RunChild({"module", ZIB_PROVIDER_MODULE}), 0);
  EXPECT_TRUE(fs::is_directory(TraceLogFileName));
  EXPECT_EQ(LeftoverTempFiles(), 0);
}

// Test programs that save and put back the machine's file take turns: one
// that saved it while another's child was writing it would put that back.
TEST_F(TraceLogFileTest, AnotherProgramWaitsForItsTurnAtTheFile) {
  pid_t child = fork();
  if (child == 0) {
    alarm(1);
    zib::test::FileTurn waiting(TraceLogFileName);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "still waiting when its alarm rang";
}

// The machine's file may be a link: the tests and the module replace the
// name, never write through it, and the link is put back afterwards.
TEST_F(TraceLogFileTest, ALinkOfThatNameIsPutBackAndNeverWrittenThrough) {
  fs::path folder = fs::temp_directory_path() / ("zib-tracelink-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string target = folder / "elsewhere";
  WriteText(target, "not the log's", 0644);
  unlink(TraceLogFileName);
  fs::create_symlink(target, TraceLogFileName);
  {
    zib::test::SavedFile saved(TraceLogFileName);
    WriteText(TraceLogFileName, "an earlier log\r\n", 0644);
    EXPECT_EQ(RunChild({"module", ZIB_PROVIDER_MODULE}), 0);
    EXPECT_EQ(Mode(TraceLogFileName), 0600);
    EXPECT_TRUE(saved.Restore());
  }
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(TraceLogFileName, error), target) << "the link is back";
  EXPECT_EQ(ReadText(target), "not the log's");
  EXPECT_EQ(Mode(target), 0644);
  fs::remove_all(folder);
}

// The tests' fake client library stands in for the real one, which never
// leaves the process once loaded: whether the unload frees it shows.
TEST_F(TraceLogFileTest, UnloadAfterAConnectionFreesTheClientLibrary) {
  unlink(TraceLogFileName);
  fs::path folder = fs::temp_directory_path() / ("zib-fakeclient-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::create_symlink(FAKE_CLIENT_FULL, folder / "libfbclient.so.2");
  EXPECT_EQ(RunChild({"module", ZIB_PROVIDER_MODULE, "any.fdb"}, "LD_LIBRARY_PATH=" + folder.string()), 0)
      << "2, 3: the module; 4: the connection; 5: the client library stayed loaded";
  EXPECT_EQ(Mode(TraceLogFileName), 0600) << "the log is saved too";
  fs::remove_all(folder);
}

TEST_F(TraceLogFileTest, LinesArriveInTheOrderWritten) {
  unlink(TraceLogFileName);
  ASSERT_EQ(RunChild({"lines", "TZIBData.Open = SELECT * FROM COUNTRY",
                      "Pós TZIBCommand.SetCommandText = select 1 from rdb$database",
                      "Pré TZIBCommand.ExecuteCommand = select 1 from rdb$database"}),
            0);
  EXPECT_EQ(Mode(TraceLogFileName), 0600);
  EXPECT_EQ(ReadText(TraceLogFileName),
            "TZIBData.Open = SELECT * FROM COUNTRY\r\n"
            "Pós TZIBCommand.SetCommandText = select 1 from rdb$database\r\n"
            "Pré TZIBCommand.ExecuteCommand = select 1 from rdb$database\r\n");
}

TEST(TraceLogSaveTest, ReplacesWhatHasTheNameAndSkipsWhatCannotBeWritten) {
  fs::path folder = fs::temp_directory_path() / ("zib-tracelog-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string log = folder / "ZIBProvi.log";
  const std::string target = folder / "elsewhere";
  TStringList lines;
  lines.Add("TZIBData.Open = SELECT * FROM T");

  // A link of that name is replaced, never followed.
  WriteText(target, "not the log's", 0644);
  fs::create_symlink(target, log);
  EXPECT_TRUE(SaveTraceLog(lines, log));
  EXPECT_EQ(Mode(log), 0600);
  EXPECT_EQ(ReadText(log), "TZIBData.Open = SELECT * FROM T\r\n");
  EXPECT_EQ(ReadText(target), "not the log's");

  // Nowhere to write: false, and nothing is left behind.
  const std::string missing = folder / "missing" / "ZIBProvi.log";
  EXPECT_FALSE(SaveTraceLog(lines, missing));
  EXPECT_FALSE(fs::exists(folder / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  fs::remove_all(folder);
}

}  // namespace
