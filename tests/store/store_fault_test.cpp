// Bad luck and hand edits on the save folder never cost a genuine value: a key file touched
// by an editor still reads, a lost key leaves the rows in place for the old key to open
// again, junk rows delete nothing, and a value copied from an older save reads as absent
// while a whole older folder restores.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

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

class StoreFaultTest : public ::testing::Test {
 protected:
  StoreFaultTest() {
    log_.set_echo(false);
    auto store = Open();
    store->SetFloat("NowShizuku", 4321.0f);
    store->SetInt("Botoru", 2500);
    store->SetText("zikan", "record-7");
    store->Save();
  }

  std::unique_ptr<SqliteProgressStore> Open() { return OpenWith(log_); }
  std::unique_ptr<SqliteProgressStore> OpenWith(Log& log) {
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  void ExpectGenuine(const ProgressStore& store) {
    EXPECT_EQ(store.GetFloat("NowShizuku", 0), 4321.0f);
    EXPECT_EQ(store.GetInt("Botoru", 0), 2500);
    EXPECT_EQ(store.GetText("zikan"), "record-7");
  }

  std::string db() const { return dir_ / "progress.db"; }
  std::string key_file() const { return dir_ / "secret.key"; }

  TempDir dir_;
  Log log_;
};

TEST_F(StoreFaultTest, AKeyFileWithTrailingWhiteSpaceReadsAsTheKey) {
  const std::string key = ReadFile(key_file());
  for (const char* tail : {"\n", "\r\n", "  \t\n\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(tail)));
    WriteFile(key_file(), key + tail);
    auto store = Open();
    ASSERT_TRUE(store);
    ExpectGenuine(*store);
    EXPECT_TRUE(FilesStartingWith(dir_.path(), "secret.key.").empty()) << "the key file was set aside";
  }
}

// The key file deleted, emptied or garbled: a new key is made (the old file kept), the rows
// it cannot open stay, and putting the old key back brings them back.
struct KeyLoss {
  const char* name;
  void (*apply)(const std::string& path);
};
void PrintTo(const KeyLoss& loss, std::ostream* os) { *os << loss.name; }

const KeyLoss kKeyLosses[] = {
    {"Deleted", [](const std::string& path) { unlink(path.c_str()); }},
    {"Emptied", [](const std::string& path) { WriteFile(path, ""); }},
    {"Garbled", [](const std::string& path) { WriteFile(path, "not a key at all, just text\n"); }},
};

class StoreKeyLossTest : public StoreFaultTest, public ::testing::WithParamInterface<KeyLoss> {};

TEST_P(StoreKeyLossTest, RowsThatDoNotOpenAreKeptForTheOldKey) {
  const std::string old_key = ReadFile(key_file());
  const std::string old_file = old_key;
  GetParam().apply(key_file());
  const std::string lost = fs::exists(key_file()) ? ReadFile(key_file()) : std::string();
  {
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->Has("Botoru"));
    store->SetInt("Yosei", 800);  // a session under the new key
    store->Save();
    store->SetInt("Yosei", 900);
    store->Save();
  }
  if (!lost.empty()) {
    auto aside = FilesStartingWith(dir_.path(), "secret.key.broken-");
    ASSERT_EQ(aside.size(), 1u) << "the unusable key file was not kept";
    EXPECT_EQ(ReadFile(dir_ / aside[0]), lost);
  }
  EXPECT_EQ(RawDb(db()).RowCount(), 4) << "rows sealed under the old key were deleted";

  WriteFile(key_file(), old_file);  // the player puts the old key back
  auto store = Open();
  ASSERT_TRUE(store);
  ExpectGenuine(*store);
  EXPECT_FALSE(store->Has("Yosei")) << "sealed under the other key";
}

INSTANTIATE_TEST_SUITE_P(Store, StoreKeyLossTest, ::testing::ValuesIn(kKeyLosses),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreFaultTest, AJunkRowWithABlobKeyDeletesNoGenuineRow) {
  {
    RawDb raw(db());
    raw.Exec("INSERT INTO progress(key, type, value) VALUES(CAST('Botoru' AS BLOB), 1, randomblob(60))");
    ASSERT_EQ(raw.RowCount(), 4);
  }
  {
    auto store = Open();
    ExpectGenuine(*store);
    store->SetInt("Doga", 300);
    store->Save();
  }
  auto store = Open();
  ExpectGenuine(*store);
  EXPECT_EQ(store->GetInt("Doga", 0), 300);
}

TEST_F(StoreFaultTest, ATamperedRowStaysUntilANewValueReplacesIt) {
  {
    RawDb raw(db());
    auto blob = raw.Blob("Botoru");
    blob.at(30) ^= 1;
    raw.SetBlob("Botoru", blob);
  }
  {
    auto store = Open();
    EXPECT_FALSE(store->Has("Botoru"));
    store->SetInt("Doga", 300);
    store->Save();
  }
  EXPECT_FALSE(RawDb(db()).Blob("Botoru").empty()) << "a row that did not open was deleted";
  {
    auto store = Open();
    store->SetInt("Botoru", 5000);
    store->Save();
  }
  EXPECT_EQ(Open()->GetInt("Botoru", 0), 5000);
}

TEST_F(StoreFaultTest, ARowCopiedFromAnOlderSaveReadsAsAbsent) {
  const auto rich = RawDb(db()).Blob("NowShizuku");
  {
    auto store = Open();
    store->SetFloat("NowShizuku", 21.0f);  // spent on a purchase
    store->SetInt("Botoru", 5000);
    store->Save();
  }
  RawDb(db()).SetBlob("NowShizuku", rich);
  Log log;
  log.set_echo(false);
  auto store = OpenWith(log);
  EXPECT_FALSE(store->Has("NowShizuku"));
  EXPECT_EQ(store->GetInt("Botoru", 0), 5000);
  EXPECT_EQ(store->GetText("zikan"), "record-7");
  auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("\"NowShizuku\"") != std::string::npos; }),
            1);
}

TEST_F(StoreFaultTest, AWholeOlderFolderRestores) {
  TempDir backup;
  for (const char* name : {"progress.db", "secret.key"}) fs::copy_file(dir_ / name, backup / name);
  {
    auto store = Open();
    store->SetFloat("NowShizuku", 21.0f);
    store->SetInt("Botoru", 5000);
    store->Save();
  }
  for (const char* name : {"progress.db", "progress.db-wal", "progress.db-shm"}) unlink((dir_ / name).c_str());
  fs::copy_file(backup / "progress.db", dir_ / "progress.db");
  auto store = Open();
  ExpectGenuine(*store);
}

// A save that only deletes (the reset, then a save) writes no value at all.
TEST_F(StoreFaultTest, ASaveThatOnlyDeletesLeavesAnEmptyStore) {
  {
    auto store = Open();
    store->DeleteAll();
    store->Save();
  }
  auto store = Open();
  EXPECT_FALSE(store->Has("Botoru"));
  EXPECT_EQ(RawDb(db()).RowCount(), 0);
}

// Runs `body` in a child process as an ordinary user (root reads and writes whatever the
// modes say). The child's failures come back as its status and its stderr.
::testing::AssertionResult AsOrdinaryUser(const std::string& dir, const std::function<std::string()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
  if (pid == 0) {
    if (geteuid() == 0) {
      const uid_t nobody = 65534;
      if (chown(dir.c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
    }
    const std::string problem = body();
    if (!problem.empty()) {
      fprintf(stderr, "%s\n", problem.c_str());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the child said no (status " << status << "); see its lines above";
}

// The database made read-only for a while: saves fail and say so; once it is writable
// again the leftover log and index files (made read-only with it) do not keep saves failing.
TEST(StoreReadOnly, SavesWorkAgainOnceTheDatabaseIsWritable) {
  TempDir dir;
  const std::string save = dir / "save";
  ASSERT_EQ(mkdir(save.c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);  // the ordinary user may pass through
  EXPECT_TRUE(AsOrdinaryUser(save, [&]() -> std::string {
    Log log;
    log.set_echo(false);
    std::string error;
    const std::string db = save + "/progress.db";
    {
      auto store = OpenSqliteProgressStore(save, log, &error);
      if (!store) return "first open: " + error;
      store->SetInt("coins", 1);
      store->Save();
      if (!store->Flush()) return "the first save failed";
    }
    chmod(db.c_str(), 0444);
    {
      auto store = OpenSqliteProgressStore(save, log, &error);
      if (!store) return "read-only open: " + error;
      if (store->GetInt("coins", 0) != 1) return "the value did not read from a read-only file";
      store->SetInt("coins", 2);
      store->Save();
      if (store->Flush()) return "a save into a read-only database reported success";
      if (!store->save_failing()) return "a failing save is not reported";
    }
    chmod(db.c_str(), 0644);
    {
      auto store = OpenSqliteProgressStore(save, log, &error);
      if (!store) return "open after the repair: " + error;
      store->SetInt("coins", 3);
      store->Save();
      if (!store->Flush()) {
        std::string lines;
        for (const auto& l : log.Lines()) lines += "\n  " + l;
        return "saves still fail once the database is writable again:" + lines;
      }
    }
    auto store = OpenSqliteProgressStore(save, log, &error);
    if (!store || store->GetInt("coins", 0) != 3) return "the save after the repair was not kept";
    return {};
  }));
}

}  // namespace
}  // namespace ame
