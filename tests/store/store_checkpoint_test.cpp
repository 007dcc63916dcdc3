// The write-ahead log is checkpointed by the store's worker, never by the game's own
// connection, so no save on the game thread pays for copying pages into the database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

using store_test::ReadFile;
using store_test::TempDir;

class StoreCheckpointTest : public ::testing::Test {
 protected:
  StoreCheckpointTest() { log_.set_echo(false); }

  std::unique_ptr<SqliteProgressStore> Open(int checkpoint_pages) {
    ProgressStoreOptions options;
    options.checkpoint_pages = checkpoint_pages;
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log_, &error, options);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // One save that changes a few keys (one log frame or a little more).
  static void SaveRound(ProgressStore& store, int round) {
    store.SetInt("round", round);
    store.SetFloat("rate", static_cast<float>(round) * 0.5f);
    store.SetText("note", "雨 " + std::to_string(round));
    store.Save();
    ASSERT_TRUE(store.Flush());  // one commit per round, and its log frames counted
  }

  // The worker runs on its own thread, so its progress is polled for about 5 seconds (500 waits of
  // 10 ms), with one last look after the final wait.
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  TempDir dir_;
  Log log_;
};

TEST_F(StoreCheckpointTest, TheGameConnectionNeverCheckpointsByItself) {
  auto store = Open(0);
  SaveRound(*store, 0);
  // Taken after the first save, so that only later copying could change the file.
  const std::string before = ReadFile(dir_ / "progress.db");
  // Past SQLite's own automatic checkpoint of 1000 pages.
  for (int round = 1; round <= 1100; ++round) SaveRound(*store, round);
  EXPECT_GT(store->stats().wal_frames, 1000);
  EXPECT_TRUE(store_test::SameBytes(ReadFile(dir_ / "progress.db"), before))
      << "pages were copied into the database on the game thread";
  EXPECT_EQ(store->stats().checkpoints, 0u);
}

TEST_F(StoreCheckpointTest, TheWorkerCheckpointsAndTheLogStartsOver) {
  constexpr int kPages = 24;
  auto store = Open(kPages);
  int round = 0;
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Read before the log grows, so a checkpoint that finishes during the saves below still
    // counts.
    const uint64_t done = store->stats().checkpoints;
    // The limit of 1000 turns a log that never grows into a failed assertion instead of an endless
    // loop.
    for (int i = 0; i < 1000 && store->stats().wal_frames < kPages; ++i) SaveRound(*store, ++round);
    ASSERT_GE(store->stats().wal_frames, kPages) << "the log does not grow as saves commit";
    ASSERT_TRUE(WaitFor([&] { return store->stats().checkpoints > done; })) << "no checkpoint after the log grew";
    // Everything is in the database now, so the next commit writes from the log's start.
    SaveRound(*store, ++round);
    EXPECT_LT(store->stats().wal_frames, 4) << "cycle " << cycle;
  }
  EXPECT_GT(store->stats().checkpoint_frames, 0u);
  EXPECT_TRUE(log_.Lines().empty());
  store.reset();
  EXPECT_EQ(Open(kPages)->GetInt("round", 0), round);
}

TEST_F(StoreCheckpointTest, ASessionWritesOverALogMadeAtOpenInsteadOfGrowingIt) {
  const std::string wal = dir_ / "progress.db-wal";
  Open(64).reset();
  ASSERT_FALSE(std::filesystem::exists(wal)) << "closing the last connection removes the log";
  auto store = Open(64);
  ASSERT_TRUE(std::filesystem::exists(wal));
  const auto size = std::filesystem::file_size(wal);
  EXPECT_GE(size, 64u * (4096 + 24));
  // Each commit writes a value page and the manifest's page.
  for (int round = 1; round <= 25; ++round) SaveRound(*store, round);
  EXPECT_LT(store->stats().wal_frames, 64);
  EXPECT_EQ(std::filesystem::file_size(wal), size) << "the log grew although it had room";
  store.reset();
  EXPECT_EQ(Open(64)->GetInt("round", 0), 25);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(StoreCheckpointTest, ClosingWhileTheWorkerRunsKeepsEverySave) {
  int round = 0;
  for (int i = 0; i < 20; ++i) {
    // A threshold of 2 pages is reached after a save or two, so the worker is likely to be busy
    // when the block closes the store.
    auto store = Open(2);
    // The first pass finds no key and gets the default -1; later ones must find the last round of
    // the pass before.
    ASSERT_EQ(store->GetInt("round", -1), i == 0 ? -1 : round);
    for (int j = 0; j < 10; ++j) SaveRound(*store, ++round);
  }
  EXPECT_EQ(Open(2)->GetInt("round", 0), round);
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace ame
