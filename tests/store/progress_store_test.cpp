// The progress store's behaviour as the game sees it, on a real SQLite file in a
// scratch folder: typed round trips, reopening, what Save() and DeleteAll() make durable.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

using store_test::FileMode;
using store_test::RawDb;
using store_test::ReadFile;
using store_test::TempDir;
using Type = ProgressStore::Type;

// Checks a progress store on a real database file, mostly by writing through one store, letting it
// go out of scope and reading through a second one opened on the same folder. The second store can
// only know what reached the disk, while reads through the first show what is visible before any
// save. Tests that compare the file with a live store call Flush() after Save(), because Flush()
// reports whether the saves were committed. One test holds the write lock from a second connection
// to make commits fail, and a parameterised suite covers folders that cannot be created.
class ProgressStoreTest : public ::testing::Test {
 protected:
  // Echo off does not stop recording: the tests still read the lines back with Contains() and
  // Lines().
  ProgressStoreTest() { log_.set_echo(false); }

  // A failed open is reported here with its reason, and null is still returned. ASSERT_NE cannot
  // be used because it needs a function returning void.
  std::unique_ptr<SqliteProgressStore> Open() {
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // Stores are locals of the test bodies, so they are closed before the folder object and the log
  // they were given are destroyed.
  TempDir dir_;
  Log log_;
};

TEST_F(ProgressStoreTest, EmptyStoreGivesTheDefaults) {
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Coin", 42), 42);
  EXPECT_EQ(store->GetFloat("Volume", 0.75f), 0.75f);
  EXPECT_EQ(store->GetText("Name", "ame"), "ame");
  EXPECT_EQ(store->GetText("Name"), "");
  // Asked after the reads on purpose: a read that falls back to its default must not create the
  // key.
  EXPECT_FALSE(store->Has("Coin"));
  EXPECT_EQ(store->TypeOf("Coin"), std::nullopt);
  store->Save();
  EXPECT_EQ(store->save_count(), 0u) << "a save with nothing to write still counted";
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProgressStoreTest, IntsRoundTripThroughAReopen) {
  // Covers both limits of the range and zero. The fallback 7 used below is not in the list, so a
  // missing key cannot pass for a stored one.
  const int values[] = {0, 1, -1, INT32_MAX, INT32_MIN, 123456789, -987654321};
  {
    auto store = Open();
    for (size_t i = 0; i < std::size(values); ++i) {
      store->SetInt("i" + std::to_string(i), values[i]);
      EXPECT_EQ(store->GetInt("i" + std::to_string(i), 7), values[i]) << "not visible at once";
    }
    store->Save();
  }
  auto store = Open();
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(store->GetInt("i" + std::to_string(i), 7), values[i]) << i;
    EXPECT_EQ(store->TypeOf("i" + std::to_string(i)), Type::Int);
  }
}

TEST_F(ProgressStoreTest, FloatsKeepTheirExactBitPatterns) {
  // Compared as bits, because a NaN never equals itself and +0 equals -0 under float comparison.
  // The last pattern is 16777218, one step of 2 above 2^24.
  const uint32_t patterns[] = {
      0x00000000u,  // +0
      0x80000000u,  // -0
      0x3dcccccdu,  // 0.1f
      0x00000001u,  // smallest subnormal
      0x807fffffu,  // largest negative subnormal
      0x7f7fffffu,  // largest finite
      0x7f800000u,  // +inf
      0xff800000u,  // -inf
      0x7fc00001u,  // quiet NaN with a payload
      0xffd5a5a5u,  // negative NaN, another payload
      0x4b800001u,  // just past the range where ints are exact
  };
  {
    auto store = Open();
    for (size_t i = 0; i < std::size(patterns); ++i) {
      store->SetFloat("f" + std::to_string(i), std::bit_cast<float>(patterns[i]));
      EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("f" + std::to_string(i), 0)), patterns[i]);
    }
    store->Save();
  }
  auto store = Open();
  for (size_t i = 0; i < std::size(patterns); ++i) {
    // The fallback 1.0f has the bits 0x3f800000, which are not among the patterns, so a lost row
    // fails here.
    EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("f" + std::to_string(i), 1.0f)), patterns[i])
        << std::hex << patterns[i];
    EXPECT_EQ(store->TypeOf("f" + std::to_string(i)), Type::Float);
  }
}

TEST_F(ProgressStoreTest, TextsOfAnyLengthRoundTrip) {
  std::string long_text;
  while (long_text.size() < (1u << 20)) long_text += "あめがふる、Rain 雨☔ ";
  // The text with a nul gives its length, 3 + 1 + 6 = 10, since construction from a plain literal
  // would stop at the nul.
  const std::string texts[] = {
      "",
      "雨の日",
      "🌧☔ four-byte and three-byte letters",
      std::string("nul\0inside", 10),
      std::string(70000, 'x'),  // past a page: overflow pages
      long_text,
  };
  {
    auto store = Open();
    for (size_t i = 0; i < std::size(texts); ++i) store->SetText("t" + std::to_string(i), texts[i]);
    store->Save();
  }
  auto store = Open();
  for (size_t i = 0; i < std::size(texts); ++i) {
    // An empty text is a stored value and must not be taken for a missing key.
    EXPECT_TRUE(store->Has("t" + std::to_string(i)));
    EXPECT_EQ(store->GetText("t" + std::to_string(i), "fallback"), texts[i]) << i;
  }
}

TEST_F(ProgressStoreTest, KeysAreCaseSensitive) {
  {
    auto store = Open();
    store->SetInt("Zikan", 1);
    store->SetInt("zikan", 2);
    store->SetText("雨", "a");
    store->SetText("", "empty key");
    EXPECT_EQ(store->GetInt("Zikan", 0), 1);
    EXPECT_EQ(store->GetInt("zikan", 0), 2);
    EXPECT_FALSE(store->Has("ZIKAN"));
    store->Save();
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("Zikan", 0), 1);
  EXPECT_EQ(store->GetInt("zikan", 0), 2);
  EXPECT_FALSE(store->Has("ZIKAN"));
  EXPECT_EQ(store->GetText("雨"), "a");
  EXPECT_EQ(store->GetText(""), "empty key");
  // The rows are Zikan, zikan, 雨 and the empty key. A key column that folded case would merge the
  // first two and leave three.
  EXPECT_EQ(RawDb(dir_ / "progress.db").RowCount(), 4);
}

TEST_F(ProgressStoreTest, AReadOfAnotherTypeGivesTheDefaultAndAWriteChangesTheType) {
  {
    auto store = Open();
    store->SetInt("k", 5);
    // There is no conversion between number types: the stored 5 is not read as 5.0, the caller's
    // default comes back.
    EXPECT_EQ(store->GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(store->GetText("k", "d"), "d");
    EXPECT_TRUE(store->Has("k"));
    // A key has one value of one type, so this replaces the int, and the int read below gets its
    // default rather than 2.
    store->SetFloat("k", 2.25f);
    EXPECT_EQ(store->TypeOf("k"), Type::Float);
    EXPECT_EQ(store->GetInt("k", -3), -3);
    store->Save();
  }
  auto store = Open();
  EXPECT_EQ(store->TypeOf("k"), Type::Float);
  EXPECT_EQ(store->GetFloat("k", 0), 2.25f);
  store->SetText("k", "now text");
  store->Save();
  // Closed explicitly first: in a plain assignment the right side runs first, so the new store
  // would open while the old one still held the file.
  store.reset();
  store = Open();
  EXPECT_EQ(store->TypeOf("k"), Type::Text);
  EXPECT_EQ(store->GetText("k"), "now text");
}

TEST_F(ProgressStoreTest, WritesWithoutASaveAreLostOnReopen) {
  {
    auto store = Open();
    store->SetInt("Coin", 1);
    store->Save();
    // Closing a store does not save it. This value is readable until the end of the block, and the
    // reopened store then finds 1 again.
    store->SetInt("Coin", 2);
    store->SetText("Unsaved", "x");
    EXPECT_EQ(store->GetInt("Coin", 0), 2);
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("Coin", 0), 1);
  EXPECT_FALSE(store->Has("Unsaved"));
}

TEST_F(ProgressStoreTest, DeleteAllThenSaveLeavesAnEmptyStore) {
  {
    auto store = Open();
    store->SetInt("a", 1);
    store->SetText("b", "two");
    store->Save();
    store->DeleteAll();
    EXPECT_FALSE(store->Has("a")) << "delete-all must clear the map at once";
    EXPECT_FALSE(store->Has("b"));
    EXPECT_EQ(store->GetInt("a", -1), -1);
    store->Save();
  }
  auto store = Open();
  EXPECT_FALSE(store->Has("a"));
  EXPECT_FALSE(store->Has("b"));
  // Counted on the file itself, so rows that were merely hidden from the store's readers would
  // show up.
  EXPECT_EQ(RawDb(dir_ / "progress.db").RowCount(), 0);
}

TEST_F(ProgressStoreTest, DeleteAllWithoutSaveKeepsTheOldValuesOnDisk) {
  {
    auto store = Open();
    store->SetInt("a", 1);
    store->SetText("b", "two");
    store->Save();
    // Like a write, the delete-all is only pending until a Save(), so closing here drops it.
    store->DeleteAll();
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("a", 0), 1);
  EXPECT_EQ(store->GetText("b"), "two");
}

TEST_F(ProgressStoreTest, WritesAfterDeleteAllAreTheOnlyOnesSaved) {
  {
    auto store = Open();
    store->SetInt("old", 1);
    store->SetInt("kept", 1);
    store->Save();
    store->DeleteAll();
    store->SetInt("kept", 1);  // the same value as before: must still be written anew
    store->SetInt("new", 3);
    store->Save();
  }
  auto store = Open();
  // Nothing wrote this key again after the delete-all, so the second save must have removed its
  // row.
  EXPECT_FALSE(store->Has("old"));
  EXPECT_EQ(store->GetInt("kept", 0), 1);
  EXPECT_EQ(store->GetInt("new", 0), 3);
}

TEST_F(ProgressStoreTest, SaveWritesOnlyTheKeysChangedSinceTheLastSave) {
  auto store = Open();
  store->SetInt("changed", 1);
  store->SetInt("same", 1);
  store->SetText("rewritten with its own value", "x");
  store->Save();
  // The raw connection sees only committed rows, so the save has to be through before the blobs
  // are taken.
  ASSERT_TRUE(store->Flush());
  RawDb raw(dir_ / "progress.db");
  const auto changed = raw.Blob("changed");
  const auto same = raw.Blob("same");
  const auto rewritten = raw.Blob("rewritten with its own value");

  store->SetInt("changed", 2);
  // Setting a key to the value it already has must not mark it as changed. Its blob below has to
  // stay identical.
  store->SetText("rewritten with its own value", "x");
  store->Save();
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(store->save_count(), 2u);
  // Every write has a fresh nonce, so a rewritten row would differ byte for byte.
  EXPECT_NE(raw.Blob("changed"), changed);
  EXPECT_EQ(raw.Blob("same"), same);
  EXPECT_EQ(raw.Blob("rewritten with its own value"), rewritten);

  // The key already holds 2, so no change is pending and the count stays at two.
  store->SetInt("changed", 2);
  store->Save();
  EXPECT_EQ(store->save_count(), 2u) << "nothing changed, yet Save() wrote";
}

// Another program holding the write lock makes a commit fail: nothing is lost, the store
// says it is failing until a commit succeeds, and the next commit writes it all, in order.
TEST_F(ProgressStoreTest, ASaveThatCannotWriteKeepsItsChangesForTheNextOne) {
  auto store = Open();
  store->SetInt("a", 1);
  store->SetInt("c", 3);
  store->Save();
  ASSERT_TRUE(store->Flush());
  EXPECT_FALSE(store->save_failing());
  {
    RawDb other(dir_ / "progress.db");
    // Takes SQLite's write lock without changing anything and keeps it until the ROLLBACK, so the
    // store's commits in between fail.
    other.Exec("BEGIN IMMEDIATE");
    store->SetInt("a", 2);
    store->SetText("b", "x");
    store->Save();
    EXPECT_FALSE(store->Flush());
    EXPECT_TRUE(store->save_failing());
    EXPECT_TRUE(log_.Contains("save failed"));
    // Reads keep following the game's own writes, even though the disk still has 1.
    EXPECT_EQ(store->GetInt("a", 0), 2);
    // This second batch waits behind the failed one. Order matters: applied the other way round,
    // the delete-all would also remove the new value of a.
    store->DeleteAll();
    store->SetInt("a", 4);
    store->Save();
    EXPECT_FALSE(store->Flush());
    // Just the save made before the lock was taken has counted so far.
    EXPECT_EQ(store->stats().durable_saves, 1u);
    other.Exec("ROLLBACK");
  }
  EXPECT_TRUE(store->Flush());
  EXPECT_FALSE(store->save_failing());
  // One Flush() commits both waiting saves and counts each: 1 + 2 = 3.
  EXPECT_EQ(store->stats().durable_saves, 3u);
  EXPECT_TRUE(log_.Contains("saving works again"));
  store.reset();
  store = Open();
  // Replayed in order, the saves set a to 2 and b to x, then clear everything, c included, and set
  // a to 4.
  EXPECT_EQ(store->GetInt("a", 0), 4);
  EXPECT_FALSE(store->Has("b"));
  EXPECT_FALSE(store->Has("c")) << "the delete-all was lost with the failed save";
}

TEST_F(ProgressStoreTest, StoredRowsAreSealedNotPlain) {
  {
    auto store = Open();
    store->SetText("Name", "しずく-plain-marker");
    // Four equal bytes, each the letter Z, so the search for ZZZZ would find a plainly stored int
    // in either byte order.
    store->SetInt("Coin", 0x5a5a5a5a);
    store->Save();
  }
  // Read after the store has closed, when the saved pages are in this file and no longer just in
  // its log. Finding the key name below shows that the searches look at written data.
  const std::string bytes = ReadFile(dir_ / "progress.db");
  EXPECT_EQ(bytes.find("plain-marker"), std::string::npos);
  EXPECT_EQ(bytes.find("ZZZZ"), std::string::npos);
  EXPECT_NE(bytes.find("Name"), std::string::npos) << "keys themselves are stored as they are";
}

TEST_F(ProgressStoreTest, SecretIsOwnerOnlyAndKeptAcrossOpens) {
  // Opens and closes at once: the first open creates the secret, and the second one below must
  // reuse it.
  Open().reset();
  const std::string secret_path = dir_ / "secret.key";
  const std::string secret = ReadFile(secret_path);
  EXPECT_EQ(secret.size(), 32u);
  // Read and write for the owner, nothing for the group or others.
  EXPECT_EQ(FileMode(secret_path), 0600u);
  Open().reset();
  EXPECT_EQ(ReadFile(secret_path), secret);

  TempDir other;
  Log log;
  log.set_echo(false);
  std::string error;
  ASSERT_TRUE(OpenSqliteProgressStore(other.path(), log, &error)) << error;
  EXPECT_NE(ReadFile(other / "secret.key"), secret) << "two installs share a secret";
  EXPECT_TRUE(store_test::FilesStartingWith(dir_.path(), "secret.key.").empty()) << "a temporary was left behind";
}

TEST_F(ProgressStoreTest, MissingFolderIsCreated) {
  // Three levels are missing, so creating only the last folder would not be enough.
  const std::string nested = dir_ / "a/b/save";
  std::string error;
  auto store = OpenSqliteProgressStore(nested, log_, &error);
  ASSERT_TRUE(store) << error;
  store->SetInt("x", 1);
  store->Save();
  EXPECT_TRUE(std::filesystem::exists(nested + "/progress.db"));
}

struct UnusableFolder {
  const char* name;
  const char* relative;  // under a scratch folder that holds a regular file "file"
};

class ProgressStoreFolderTest : public ::testing::TestWithParam<UnusableFolder> {};

TEST_P(ProgressStoreFolderTest, AFolderThatCannotBeMadeGivesNullWithTheReason) {
  TempDir dir;
  store_test::WriteFile(dir / "file", "a file, not a folder");
  Log log;
  log.set_echo(false);
  std::string error;
  // One case asks for a folder beneath a regular file, the other for the file itself, so neither
  // can become a folder.
  const std::string path = dir / GetParam().relative;
  auto store = OpenProgressStore(path, log, &error);
  EXPECT_EQ(store, nullptr);
  // The reason has to quote the full path that was asked for, not just say that opening failed.
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Store, ProgressStoreFolderTest,
                         ::testing::Values(UnusableFolder{"UnderAFile", "file/save"},
                                           UnusableFolder{"IsAFile", "file"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ame
