// A damaged database file never crashes the game: it is moved aside under a timestamped
// name, a log line says so, and a fresh store starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

namespace fs = std::filesystem;
using store_test::FilesStartingWith;
using store_test::RawDb;
using store_test::ReadFile;
using store_test::TempDir;
using store_test::WriteFile;

// Damages the database of a closed store and checks what the next open makes of it. The fixture
// fills and closes a store, a test spoils the file, and a shared check reopens the folder, looks
// for the old file under its new name, then saves and reopens again to show that the fresh store
// lasts. One parameterised test runs a table of damage functions, and separate tests cover a
// folder in the file's place, side files, repeated breakage, an orphaned log and a locked
// database. Random bytes come from fixed seeds, so a failure repeats with the same input.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// A closed store holding enough rows to span many pages.
class StoreBrokenFileTest : public ::testing::Test {
 protected:
  // The store is a local, so it is closed when the constructor ends and the tests damage a file
  // that it no longer holds open.
  StoreBrokenFileTest() {
    log_.set_echo(false);
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log_, &error);
    EXPECT_TRUE(store) << error;
    // 300 texts of 200 bytes make 60000 bytes, about 15 pages of 4096 before any overhead. The
    // case that overwrites table pages needs more than four.
    for (int i = 0; i < 300; ++i) store->SetText("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    store->SetInt("coins", 77);
    store->Save();
  }

  std::string db() const { return dir_ / "progress.db"; }

  // Opens the damaged store and checks that it is fresh, working, and that the damaged
  // file was kept under its new name.
  void ExpectFreshStoreWithFileAside(bool was_folder, size_t files_aside = 1) {
    // Taken before the open, which moves the file away. A folder has no bytes to compare, so only
    // its kind is checked later.
    const std::string damaged = was_folder ? std::string() : ReadFile(db());
    std::string error;
    // A log of its own, so that the single line expected below can only come from this open.
    Log log;
    log.set_echo(false);
    auto store = OpenSqliteProgressStore(dir_.path(), log, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(store->Has("coins"));
    EXPECT_FALSE(store->Has("key1"));
    ASSERT_TRUE(log.Contains("progress.db is broken")) << (log.Lines().empty() ? "no log line" : log.Lines()[0]);
    EXPECT_EQ(log.Lines().size(), 1u);

    auto aside = FilesStartingWith(dir_.path(), "progress.db.broken-");
    ASSERT_EQ(aside.size(), files_aside);
    // The database's new name is a prefix of the names of its side files, so sorting puts it
    // first.
    std::sort(aside.begin(), aside.end());
    EXPECT_TRUE(std::regex_match(aside[0], std::regex(R"(progress\.db\.broken-\d{8}-\d{6})"))) << aside[0];
    EXPECT_TRUE(log.Contains(aside[0])) << "the log line must name where the file went";
    if (was_folder)
      EXPECT_TRUE(fs::is_directory(dir_ / aside[0]));
    else
      EXPECT_TRUE(store_test::SameBytes(ReadFile(dir_ / aside[0]), damaged))
          << "the broken file was not kept as it was";

    store->SetInt("after", 5);
    store->Save();
    store.reset();
    // Another empty log: a second open of the fresh store must find nothing to report.
    Log again;
    again.set_echo(false);
    store = OpenSqliteProgressStore(dir_.path(), again, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("after", 0), 5);
    EXPECT_TRUE(again.Lines().empty()) << again.Lines()[0];
  }

  TempDir dir_;
  Log log_;
};

// A failed ASSERT only leaves this function, so the caller has to check for it.
void Truncate(const std::string& path, off_t size) { ASSERT_EQ(truncate(path.c_str(), size), 0); }

struct Damage {
  const char* name;
  std::function<void(const std::string& db)> apply;
};

// Without this, GoogleTest would print the parameter as raw bytes in its failure messages.
void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

// The truncations stop at different depths: 50 bytes is inside SQLite's 100-byte header, 4096
// keeps the first page alone, and zero leaves an empty file.
const Damage kDamages[] = {
    {"TruncatedToHalf", [](const std::string& db) { Truncate(db, static_cast<off_t>(fs::file_size(db) / 2)); }},
    {"TruncatedByOnePage", [](const std::string& db) { Truncate(db, static_cast<off_t>(fs::file_size(db) - 4096)); }},
    {"TruncatedToFirstPage", [](const std::string& db) { Truncate(db, 4096); }},
    {"TruncatedInsideTheHeader", [](const std::string& db) { Truncate(db, 50); }},
    {"ZeroLength", [](const std::string& db) { Truncate(db, 0); }},
    {"GarbageBytes", [](const std::string& db) { WriteFile(db, RandomBytes(16384, 1)); }},
    {"PlainText", [](const std::string& db) { WriteFile(db, "these are not the droplets you are looking for\n"); }},
    {"HeaderOverwritten",
     [](const std::string& db) {
       std::string bytes = ReadFile(db);
       bytes.replace(0, 16, "SQLite format 4");
       WriteFile(db, bytes);
     }},
    {"TablePagesOverwritten",
     [](const std::string& db) {
       std::string bytes = ReadFile(db);
       ASSERT_GT(bytes.size(), 4u * 4096);
       // Replaces bytes 4096 to 16383, pages two to four, and keeps the length. The header and
       // schema on page one stay intact, so the damage shows only in the pages behind them.
       bytes.replace(4096, 3 * 4096, RandomBytes(3 * 4096, 2));
       WriteFile(db, bytes);
     }},
    {"AnotherProgramsDatabase",
     [](const std::string& db) {
       unlink(db.c_str());
       // A sound SQLite file, but without the store's table. The temporary connection ends with
       // this statement, before the rename puts the file in place.
       RawDb(db + ".tmp", true)
           .Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1)");
       ASSERT_EQ(rename((db + ".tmp").c_str(), db.c_str()), 0);
     }},
    {"OurTableWithFoldedCase",
     [](const std::string& db) {
       unlink(db.c_str());
       // The columns fit, but a NOCASE key would merge keys such as Zikan and zikan, which the
       // store keeps apart.
       RawDb(db + ".tmp", true)
           .Exec(
               "PRAGMA application_id=1097688369; PRAGMA user_version=1; "
               "CREATE TABLE progress(key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, type INTEGER NOT NULL, "
               "value BLOB NOT NULL) WITHOUT ROWID");
       ASSERT_EQ(rename((db + ".tmp").c_str(), db.c_str()), 0);
     }},
    {"ExtraTrigger",
     [](const std::string& db) {
       RawDb raw(db);
       // The stored rows remain readable here, but each later insert would empty the table, so an
       // unexpected schema object counts as breakage too.
       raw.Exec("CREATE TRIGGER sneaky AFTER INSERT ON progress BEGIN DELETE FROM progress; END");
     }},
    {"NewerSchemaVersion", [](const std::string& db) { RawDb(db).Exec("PRAGMA user_version=3"); }},
};

// The fixture already derives from testing::Test and also serves plain TEST_F tests, so the
// parameter comes in through the separate interface.
class StoreBrokenFileCaseTest : public StoreBrokenFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(StoreBrokenFileCaseTest, IsMovedAsideAndAFreshStoreStarts) {
  GetParam().apply(db());
  // An ASSERT inside a damage function returns from that function only. Going on would test a file
  // that was not damaged as intended.
  if (HasFatalFailure()) return;
  ExpectFreshStoreWithFileAside(false);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreBrokenFileCaseTest, ::testing::ValuesIn(kDamages),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreBrokenFileTest, AFolderInPlaceOfTheFileIsMovedAside) {
  fs::remove(db());
  fs::create_directory(db());
  // With something inside, the folder cannot be cleared away by simply removing an empty
  // directory.
  WriteFile(db() + "/inside", "x");
  ExpectFreshStoreWithFileAside(true);
}

TEST_F(StoreBrokenFileTest, ItsLogAndIndexGoAsideWithIt) {
  WriteFile(db(), RandomBytes(8192, 3));
  const std::string wal = RandomBytes(5000, 4), shm = RandomBytes(32768, 5);
  WriteFile(db() + "-wal", wal);
  WriteFile(db() + "-shm", shm);
  // Three files share the prefix: the database, its index and its log.
  ExpectFreshStoreWithFileAside(false, 3);
  auto aside = FilesStartingWith(dir_.path(), "progress.db.broken-");
  std::sort(aside.begin(), aside.end());
  ASSERT_EQ(aside.size(), 3u);
  // The suffix -shm sorts before -wal, which fixes the positions used here.
  EXPECT_EQ(aside[1], aside[0] + "-shm");
  EXPECT_EQ(aside[2], aside[0] + "-wal");
  EXPECT_TRUE(store_test::SameBytes(ReadFile(dir_ / aside[2]), wal));
  EXPECT_EQ(std::filesystem::file_size(dir_ / aside[1]), shm.size());
}

TEST_F(StoreBrokenFileTest, TwoBreakagesInOneSecondKeepBothFiles) {
  WriteFile(db(), "first");
  Log log;
  log.set_echo(false);
  std::string error;
  // The returned store is a temporary that closes with this statement, so the next write hits a
  // fresh database nobody has open.
  ASSERT_TRUE(OpenSqliteProgressStore(dir_.path(), log, &error)) << error;
  WriteFile(db(), "second");
  ASSERT_TRUE(OpenSqliteProgressStore(dir_.path(), log, &error)) << error;
  // The second name depends on whether the clock has moved on, so the test compares contents
  // rather than names.
  auto aside = FilesStartingWith(dir_.path(), "progress.db.broken-");
  std::vector<std::string> contents;
  for (const auto& name : aside)
    if (name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
      contents.push_back(ReadFile(dir_ / name));
  // Sorted, so the order in which the files were listed does not matter.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// A log left without its database (the file deleted by hand) must not be replayed into
// the fresh one, even though it is a valid log sealed under this install's secret.
TEST(StoreOrphanLog, ALogWithoutItsDatabaseIsNotReplayedIntoAFreshOne) {
  TempDir source, target;
  Log log;
  log.set_echo(false);
  std::string error;
  ProgressStoreOptions no_checkpoint;
  // Zero turns the worker's checkpoints off, so the save stays in the log and is not copied into
  // the database.
  no_checkpoint.checkpoint_pages = 0;
  auto store = OpenSqliteProgressStore(source.path(), log, &error, no_checkpoint);
  ASSERT_TRUE(store) << error;
  store->SetInt("coins", 5);
  store->Save();
  ASSERT_TRUE(store->Flush());
  ASSERT_GT(fs::file_size(source / "progress.db-wal"), 0u);
  // Copied while the source store is still open, because closing the last connection removes the
  // log.
  fs::copy_file(source / "progress.db-wal", target / "progress.db-wal");
  // With the same secret in place, a mismatch of secrets cannot be what keeps the old value out.
  fs::copy_file(source / "secret.key", target / "secret.key");

  Log target_log;
  target_log.set_echo(false);
  auto fresh = OpenSqliteProgressStore(target.path(), target_log, &error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_FALSE(fresh->Has("coins"));
  EXPECT_TRUE(target_log.Contains("without its database"));
  EXPECT_EQ(FilesStartingWith(target.path(), "progress.db-wal.broken-").size(), 1u);
}

// A database another copy of the game holds is not broken: it stays where it is.
TEST(StoreLockedFile, ADatabaseLockedByAnotherProcessIsLeftInPlace) {
  TempDir dir;
  Log log;
  log.set_echo(false);
  std::string error;
  {
    auto store = OpenSqliteProgressStore(dir.path(), log, &error);
    ASSERT_TRUE(store) << error;
    store->SetInt("coins", 5);
    store->Save();
  }
  RawDb holder(dir / "progress.db");
  holder.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; SELECT count(*) FROM progress");
  auto store = OpenSqliteProgressStore(dir.path(), log, &error);
  // The open has to fail with a reason. Starting a fresh store here would mean taking the file
  // away from the connection that is using it.
  EXPECT_EQ(store, nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(FilesStartingWith(dir.path(), "progress.db.broken-").empty());
  EXPECT_FALSE(log.Contains("broken"));
}

}  // namespace
}  // namespace ame
