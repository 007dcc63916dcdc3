// The writer behind Save(): the game hands saves over and goes on; saves that arrive while
// one is being written are merged into the next commit, in order; a writer that falls
// behind says so; and where there are no threads the same store commits inline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

using store_test::RawDb;
using store_test::TempDir;

class StoreWriterTest : public ::testing::Test {
 protected:
  StoreWriterTest() { log_.set_echo(false); }

  std::unique_ptr<SqliteProgressStore> Open(ProgressStoreOptions options = {}) {
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log_, &error, options);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  TempDir dir_;
  Log log_;
};

// Another program holds the write lock for a moment: the writer waits for it while the
// game saves on; what came meanwhile goes into one commit.
TEST_F(StoreWriterTest, SavesWhileOneIsWrittenAreMergedIntoTheNext) {
  ProgressStoreOptions options;
  options.behind_limit = std::chrono::milliseconds(100);
  auto store = Open(options);
  store->SetInt("round", 0);
  store->Save();
  ASSERT_TRUE(store->Flush());
  const uint64_t commits = store->stats().commits;
  {
    RawDb other(dir_ / "progress.db");
    other.Exec("BEGIN IMMEDIATE");
    for (int round = 1; round <= 20; ++round) {
      store->SetInt("round", round);
      store->SetText("note", "雨 " + std::to_string(round));
      if (round == 3) store->DeleteAll();  // the reset in the middle: the rounds after it are kept
      if (round == 3) store->SetInt("round", round);
      store->Save();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(store->stats().durable_saves, 1u) << "a commit went past another program's lock";
    EXPECT_EQ(store->GetInt("round", 0), 20) << "reads come from memory";
    other.Exec("ROLLBACK");
  }
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(store->stats().durable_saves, 21u);
  EXPECT_LE(store->stats().commits - commits, 2u) << "saves handed over meanwhile were not merged";
  EXPECT_TRUE(log_.Contains("behind the game")) << "a writer 400 ms behind did not say so";
  store.reset();
  EXPECT_TRUE(log_.Contains("caught up"));
  store = Open();
  EXPECT_EQ(store->GetInt("round", 0), 20);
  EXPECT_EQ(store->GetText("note"), "雨 20");
  EXPECT_EQ(RawDb(dir_ / "progress.db").RowCount(), 2);
}

TEST_F(StoreWriterTest, InlineCommitsAreOnDiskWhenSaveReturns) {
  ProgressStoreOptions options;
  options.commit_inline = true;
  auto store = Open(options);
  store->SetInt("a", 1);
  store->Save();
  EXPECT_EQ(store->stats().durable_saves, 1u);
  EXPECT_FALSE(RawDb(dir_ / "progress.db").Blob("a").empty());
  {
    RawDb other(dir_ / "progress.db");
    other.Exec("BEGIN IMMEDIATE");
    store->SetInt("a", 2);
    store->Save();
    EXPECT_TRUE(store->save_failing());
    store->DeleteAll();
    store->SetInt("b", 3);
    store->Save();
    other.Exec("ROLLBACK");
  }
  EXPECT_TRUE(store->Flush());
  EXPECT_FALSE(store->save_failing());
  EXPECT_EQ(store->stats().durable_saves, 3u);
  store.reset();
  store = Open();
  EXPECT_FALSE(store->Has("a"));
  EXPECT_EQ(store->GetInt("b", 0), 3);
}

// A flush that finds everything already written, or one asked for while a commit is under
// way, must leave the writer at work: the saves after it are written too. (The writer once
// took such a flush for its signal to stop, and every later save waited for ever.)
TEST_F(StoreWriterTest, SavesAfterAFlushWithNothingLeftAreStillWritten) {
  for (const bool polling : {true, false}) {
    SCOPED_TRACE(polling ? "writer polling for saves" : "writer woken by each save");
    TempDir dir;
    ProgressStoreOptions options;
    options.writer_poll = std::chrono::milliseconds(polling ? 5 : 0);
    std::string error;
    auto store = OpenSqliteProgressStore(dir.path(), log_, &error, options);
    ASSERT_NE(store, nullptr) << error;
    for (int round = 1; round <= 30; ++round) {
      store->SetInt("round", round);
      store->Save();
      if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));  // written meanwhile
      // Bounded, so that a writer that has stopped fails this test instead of hanging it.
      auto flushed = std::async(std::launch::async, [&] { return store->Flush() && store->Flush(); });
      if (flushed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "round " << round << ": the save was never written";
        std::fflush(nullptr);
        std::_Exit(1);
      }
      ASSERT_TRUE(flushed.get()) << "round " << round;
    }
    EXPECT_EQ(store->stats().durable_saves, 30u);
    store.reset();
    store = OpenSqliteProgressStore(dir.path(), log_, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->GetInt("round", 0), 30);
  }
}

// The game closing with saves still in flight: the store finishes them before it closes.
TEST_F(StoreWriterTest, ClosingWritesWhatWasHandedOver) {
  {
    auto store = Open();
    for (int round = 1; round <= 200; ++round) {
      store->SetInt("round", round);
      store->Save();
    }
  }
  EXPECT_EQ(Open()->GetInt("round", 0), 200);
}

}  // namespace
}  // namespace ame
