/*
 * Builds and shows the --demo database. A fresh folder is made under the cache base or the
 * temporary directory, isql-fb creates an empty database in it, and the provider is registered if
 * needed. One read-committed transaction runs a setup script with its output discarded, then the
 * shown script with echo, then a columns listing. It is committed only at the end. Any failure
 * removes the folder and returns ExitFailure, without a second error line when the runner has
 * printed one.
 */
#include "Demo.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Connection.h"
#include "ErrorLine.h"
#include "Registration.h"
#include "SchemaListing.h"
#include "ScriptRunner.h"
#include "ToolError.h"

extern char** environ;

namespace zibsql {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SetupScript = R"(
CREATE TABLE CUSTOMERS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(40) NOT NULL,
  CITY VARCHAR(30),
  BALANCE NUMERIC(12,2),
  JOINED TIMESTAMP,
  NOTE BLOB SUB_TYPE TEXT);
INSERT INTO CUSTOMERS VALUES (1, 'Ana Lima', 'São Paulo', 1250.50, '2024-01-15 10:30:00', 'Pays on time');
INSERT INTO CUSTOMERS VALUES (2, 'Bruno "Bê" Costa', 'Porto', -40.00, '2024-03-02 08:00:00', NULL);
INSERT INTO CUSTOMERS VALUES (3, 'Chloé Martin', NULL, 0, '2024-06-20 17:45:00', 'Prefers e-mail, not calls');
SET TERM ^ ;
CREATE PROCEDURE CUSTOMER_COUNT (MIN_BALANCE NUMERIC(12,2))
RETURNS (TOTAL INTEGER)
AS
BEGIN
  SELECT COUNT(*) FROM CUSTOMERS WHERE BALANCE >= :MIN_BALANCE INTO :TOTAL;
END^
SET TERM ; ^
)";

constexpr std::string_view ShownScript = R"(
SELECT ID, NAME, CITY, BALANCE, JOINED FROM CUSTOMERS ORDER BY ID;
SELECT NAME, NOTE FROM CUSTOMERS WHERE NOTE IS NOT NULL;
EXECUTE PROCEDURE CUSTOMER_COUNT(0);
)";

// A failure whose error line the script runner has printed already.
struct AlreadyReported {};

fs::path DemoBase() {
  // Only absolute values count. XDG_CACHE_HOME wins over HOME, and with neither the temporary
  // directory is used.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return fs::path(cache) / "zibsql";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return fs::path(home) / ".cache" / "zibsql";
  return fs::temp_directory_path() / "zibsql";
}

fs::path FreshFolder() {
  // If the cache base cannot take a new folder, the temporary directory is tried. The
  // create_directories error is not checked; a failing mkdtemp moves on instead.
  for (const fs::path& base : {DemoBase(), fs::temp_directory_path() / "zibsql"}) {
    std::error_code error;
    fs::create_directories(base, error);
    std::string pattern = (base / "demo-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place with a unique name and creates that folder.
    if (mkdtemp(pattern.data())) return pattern;
  }
  // errno here comes from the last mkdtemp attempt.
  throw ToolError("cannot create a folder for the demo database: " + std::string(std::strerror(errno)));
}

// A new, empty database through isql-fb (OLE DB has no way to create one).
void CreateDatabase(const fs::path& folder, const fs::path& database) {
  fs::path script = folder / "create.sql";
  {
    std::ofstream out(script);
    // The database is named by its full path in single quotes, with UTF8 as its default character
    // set.
    out << "CREATE DATABASE '" << database.string() << "' DEFAULT CHARACTER SET UTF8;\n";
  }
  std::string scriptPath = script.string();
  const char* argv[] = {"isql-fb", "-q", "-i", scriptPath.c_str(), nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH for isql-fb and returns an error number instead of setting errno,
  // hence strerror(spawned).
  int spawned = posix_spawnp(&child, "isql-fb", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (spawned != 0)
    throw ToolError("cannot run isql-fb to create the demo database: " + std::string(std::strerror(spawned)));
  int status = 0;
  // waitpid is repeated when a signal interrupts it.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  fs::remove(script);
  // Success needs a normal exit, status 0 and the database file in place.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(database))
    throw ToolError("isql-fb could not create the demo database " + database.string());
}

}  // namespace

int RunDemo(const Options& options, OutputFormat format, std::ostream& out, std::ostream& err) {
  fs::path folder = FreshFolder();
  fs::path database = folder / "demo.fdb";
  try {
    CreateDatabase(folder, database);
    if (EnsureProviderRegistered())
      err << "zibsql: registered the provider " << ProviderModulePath() << " in " << RegistryFilePath() << '\n';
    Connection connection({database.string(), std::nullopt, std::nullopt, options.Charset, ""});
    connection.Begin(ISOLATIONLEVEL_READCOMMITTED);

    RunSettings quiet;
    quiet.Format = format;
    quiet.Source = "demo setup";
    // The setup's results go to a string stream that is never read; its errors still go to err.
    std::ostringstream setupOutput;
    ScriptRunner setup(connection, quiet, setupOutput, err);
    setup.RunScript(SetupScript);
    // The runner has printed the error lines already, so only the cleanup below remains.
    if (setup.Failures()) throw AlreadyReported{};

    RunSettings shown = quiet;
    shown.Source = "demo";
    shown.Echo = true;
    ScriptRunner runner(connection, shown, out, err);
    runner.RunScript(ShownScript);
    if (runner.Failures()) throw AlreadyReported{};
    out << "SQL> -- zibsql --schema columns CUSTOMERS " << database.string() << '\n';
    // The listing writes through the runner's writer, so it comes out in the chosen format.
    ListSchema(connection, *FindSchemaName("columns"), "CUSTOMERS", runner.Writer());
    // Reached only when every step succeeded. On any throw, the connection's destructor aborts the
    // open transaction as the try block unwinds.
    connection.Commit();
  } catch (const AlreadyReported&) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return ExitFailure;
  } catch (const std::exception& error) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // Only a ToolError carries an HRESULT for the error line.
    auto* tool = dynamic_cast<const ToolError*>(&error);
    err << FormatErrorLine("demo", error.what(), tool ? tool->Result() : std::nullopt) << '\n';
    return ExitFailure;
  }
  // These closing lines name where the database stays; the process test reads the path back from
  // them.
  out << "\nThe demo database is " << database.string() << "\nOpen it with: zibsql " << database.string() << '\n';
  return 0;
}

}  // namespace zibsql
