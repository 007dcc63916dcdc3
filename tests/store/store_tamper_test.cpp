// Values edited, moved or relabelled behind the game's back read as absent, each with one
// log line naming the key, while every other key still reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

using store_test::FileMode;
using store_test::RawDb;
using store_test::TempDir;

// ExpectNoValueLogged searches the log for the ASCII tail "do-not-log". If the tail changes here
// but not there, that check passes even when the text leaks into a log line.
constexpr const char* kSecretText = "ひみつの名前-do-not-log";

// The quotes are part of the search, so a line about "coins2" does not count for "coins". The
// match is case-sensitive, which keeps "Zikan" and "zikan" apart.
size_t LinesNaming(const Log& log, const std::string& key) {
  const std::string quoted = "\"" + key + "\"";
  auto lines = log.Lines();
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.find(quoted) != std::string::npos; }));
}

// A store saved with a few keys of each type, then closed, ready to be tampered with.
class StoreTamperTest : public ::testing::Test {
 protected:
  // The local store is destroyed when the constructor returns, so each test starts from a folder
  // no store holds open. log_ lives on and also collects the lines of later opens, so tests that
  // count its lines rely on this set-up logging nothing. "Zikan" and "zikan" differ only in case,
  // to show that keys are not folded together.
  StoreTamperTest() {
    log_.set_echo(false);
    auto store = Open();
    store->SetInt("coins", 1234);
    store->SetInt("gems", 99);
    store->SetFloat("speed", 1.25f);
    store->SetText("name", kSecretText);
    store->SetInt("Zikan", 5);
    store->SetInt("zikan", 6);
    store->Save();
  }

  // A failed open is recorded but does not stop the test, and the null pointer is still returned.
  // Tests that go on to use the store guard against that with ASSERT_TRUE.
  std::unique_ptr<SqliteProgressStore> Open() {
    std::string error;
    auto store = OpenSqliteProgressStore(dir_.path(), log_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // The keys that were not tampered with must read exactly as saved.
  void ExpectUntouchedRead(const ProgressStore& store, const std::vector<std::string>& tampered) {
    // The vector holds std::string, so std::find compares the text of the key and not the pointer.
    auto untouched = [&](const char* key) {
      return std::find(tampered.begin(), tampered.end(), key) == tampered.end();
    };
    if (untouched("coins")) {
      EXPECT_EQ(store.GetInt("coins", 0), 1234);
    }
    if (untouched("gems")) {
      EXPECT_EQ(store.GetInt("gems", 0), 99);
    }
    if (untouched("speed")) {
      EXPECT_EQ(store.GetFloat("speed", 0), 1.25f);
    }
    if (untouched("name")) {
      EXPECT_EQ(store.GetText("name"), kSecretText);
    }
    if (untouched("Zikan")) {
      EXPECT_EQ(store.GetInt("Zikan", 0), 5);
    }
    if (untouched("zikan")) {
      EXPECT_EQ(store.GetInt("zikan", 0), 6);
    }
  }

  // Looks for the tail of kSecretText and for the value of "coins". The other saved numbers, such
  // as 5 and 6, are too short to search for without matching unrelated digits.
  void ExpectNoValueLogged() {
    for (const std::string& line : log_.Lines()) {
      EXPECT_EQ(line.find("do-not-log"), std::string::npos) << line;
      EXPECT_EQ(line.find("1234"), std::string::npos) << line;
    }
  }

  std::string db() const { return dir_ / "progress.db"; }

  TempDir dir_;
  Log log_;
};

// One way of editing the closed database and what the next open must make of it. The two lists
// differ when a key loses its row: after RowRenamed "coins" is simply gone and earns no line,
// while "coins2" has a value that does not open and is named.
struct Tamper {
  const char* name;
  std::function<void(RawDb&)> edit;
  std::vector<std::string> absent;  // keys that must read as absent
  std::vector<std::string> named;   // keys that must each get exactly one log line
};

void PrintTo(const Tamper& tamper, std::ostream* os) { *os << tamper.name; }

// A negative index counts from the end: -1 on a 60-byte blob gives 60 - 1 = 59, the last byte. XOR
// with 1 changes the byte whatever it held, so the edit can't be a no-op, and at() throws if the
// index lies outside the blob.
void FlipByte(RawDb& raw, const std::string& key, long index) {
  auto blob = raw.Blob(key);
  size_t at = index >= 0 ? static_cast<size_t>(index) : blob.size() - static_cast<size_t>(-index);
  blob.at(at) ^= 0x01;
  raw.SetBlob(key, blob);
}

// The byte offsets follow the blob layout that the case names describe, so a change of layout
// means choosing them again. ValueMovedToAnotherKey copies between two ints on purpose: the type
// still matches, and only the key is wrong.
const Tamper kTampers[] = {
    {"CiphertextByteFlipped", [](RawDb& raw) { FlipByte(raw, "coins", 30); }, {"coins"}, {"coins"}},
    {"NonceByteFlipped", [](RawDb& raw) { FlipByte(raw, "gems", 5); }, {"gems"}, {"gems"}},
    {"TagByteFlipped", [](RawDb& raw) { FlipByte(raw, "name", -1); }, {"name"}, {"name"}},
    {"FormatByteChanged", [](RawDb& raw) { FlipByte(raw, "speed", 0); }, {"speed"}, {"speed"}},
    {"ValueMovedToAnotherKey", [](RawDb& raw) { raw.SetBlob("gems", raw.Blob("coins")); }, {"gems"}, {"gems"}},
    {"ValuesSwappedBetweenCaseVariants",
     [](RawDb& raw) {
       // The copy must be taken before the first SetBlob. Otherwise the second one would write
       // zikan's own blob back to it, and that row would still read.
       auto upper = raw.Blob("Zikan");
       raw.SetBlob("Zikan", raw.Blob("zikan"));
       raw.SetBlob("zikan", upper);
     },
     {"Zikan", "zikan"},
     {"Zikan", "zikan"}},
    {"RowRenamed",
     [](RawDb& raw) { raw.Exec("UPDATE progress SET key = 'coins2' WHERE key = 'coins'"); },
     {"coins", "coins2"},
     {"coins2"}},
    {"IntRelabelledAsFloat",
     [](RawDb& raw) { raw.Exec("UPDATE progress SET type = 2 WHERE key = 'coins'"); },
     {"coins"},
     {"coins"}},
    {"FloatRelabelledAsText",
     [](RawDb& raw) { raw.Exec("UPDATE progress SET type = 3 WHERE key = 'speed'"); },
     {"speed"},
     {"speed"}},
    {"UnknownTypeCode",
     [](RawDb& raw) { raw.Exec("UPDATE progress SET type = 9 WHERE key = 'gems'"); },
     {"gems"},
     {"gems"}},
    {"BlobCutShort",
     [](RawDb& raw) {
       auto blob = raw.Blob("coins");
       blob.resize(20);
       raw.SetBlob("coins", blob);
     },
     {"coins"},
     {"coins"}},
    {"ValueMadeText",
     [](RawDb& raw) { raw.Exec("UPDATE progress SET value = 'hello' WHERE key = 'name'"); },
     {"name"},
     {"name"}},
    {"RowAddedByHand",
     [](RawDb& raw) { raw.Exec("INSERT INTO progress(key, type, value) VALUES('extra', 1, randomblob(60))"); },
     {"extra"},
     {"extra"}},
};

// The fixture already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base. Each case gets its own folder and log.
class StoreTamperCaseTest : public StoreTamperTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(StoreTamperCaseTest, ReadsAsAbsentWithOneLineNamingTheKey) {
  {
    // The block ends the raw connection's life before the store opens the same file.
    RawDb raw(db());
    GetParam().edit(raw);
  }
  auto store = Open();
  ASSERT_TRUE(store);
  for (const std::string& key : GetParam().absent) {
    EXPECT_FALSE(store->Has(key)) << key;
    // The fallback -7 matches no saved value, so neither a leaked value nor a default of 0 can
    // pass for it.
    EXPECT_EQ(store->GetInt(key, -7), -7) << key;
  }
  for (const std::string& key : GetParam().named) EXPECT_EQ(LinesNaming(log_, key), 1u) << key;
  // With one line per named key already checked, an equal total proves that nothing else was
  // logged. The swap case expects two lines, the rename one.
  EXPECT_EQ(log_.Lines().size(), GetParam().named.size());
  ExpectUntouchedRead(*store, GetParam().absent);
  ExpectNoValueLogged();
  EXPECT_FALSE(log_.Contains("broken")) << "a tampered value is not a broken file";
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Store, StoreTamperCaseTest, ::testing::ValuesIn(kTampers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreTamperTest, AValueRewrittenAfterTamperingReadsAgain) {
  {
    RawDb raw(db());
    FlipByte(raw, "coins", 30);
  }
  {
    auto store = Open();
    store->SetInt("coins", 7);
    store->Save();
  }
  EXPECT_EQ(Open()->GetInt("coins", 0), 7);
}

// The same edits made the way a player would make them, with the sqlite3 shell.
TEST_F(StoreTamperTest, EditsWithTheSqliteShellAreDetected) {
  const char* shell = "/usr/bin/sqlite3";
  if (access(shell, X_OK) != 0) GTEST_SKIP() << "no sqlite3 shell here";
  // Zikan's blob is an int like the one it replaces, so the type gives nothing away. Zikan itself
  // is only read and must still open afterwards.
  const std::string command = std::string(shell) + " '" + db() +
                              "' \"UPDATE progress SET value = zeroblob(60) WHERE key = 'gems';"
                              " UPDATE progress SET value = (SELECT value FROM progress WHERE key = 'Zikan')"
                              " WHERE key = 'coins';\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto store = Open();
  EXPECT_FALSE(store->Has("gems"));
  EXPECT_FALSE(store->Has("coins"));
  EXPECT_EQ(LinesNaming(log_, "gems"), 1u);
  EXPECT_EQ(LinesNaming(log_, "coins"), 1u);
  ExpectUntouchedRead(*store, {"gems", "coins"});
}

TEST_F(StoreTamperTest, ADatabaseCopiedIntoAnotherInstallDoesNotOpen) {
  TempDir other;
  std::string error;
  {
    Log log;
    log.set_echo(false);
    // The temporary store is gone at the end of this statement, so the folder has its own secret
    // and no open store when the database is copied over.
    ASSERT_TRUE(OpenSqliteProgressStore(other.path(), log, &error)) << error;  // makes its own secret
  }
  std::filesystem::copy_file(db(), other / "progress.db", std::filesystem::copy_options::overwrite_existing);
  // A fresh log, so that the count below covers the second open alone.
  Log log;
  log.set_echo(false);
  auto store = OpenSqliteProgressStore(other.path(), log, &error);
  ASSERT_TRUE(store) << error;
  for (const char* key : {"coins", "gems", "speed", "name", "Zikan", "zikan"}) EXPECT_FALSE(store->Has(key)) << key;
  ASSERT_EQ(log.Lines().size(), 1u) << "one line for the whole save";
  EXPECT_TRUE(log.Contains("seal of the last save")) << log.Lines()[0];
}

TEST_F(StoreTamperTest, MissingSecretMakesTheRowsAbsentWithoutACrash) {
  // Only the secret goes; the database keeps its six rows.
  ASSERT_EQ(unlink((dir_ / "secret.key").c_str()), 0);
  {
    auto store = Open();
    ASSERT_TRUE(store);
    for (const char* key : {"coins", "gems", "speed", "name", "Zikan", "zikan"}) EXPECT_FALSE(store->Has(key)) << key;
    EXPECT_TRUE(log_.Contains("secret.key was missing")) << (log_.Lines().empty() ? "" : log_.Lines().front());
    EXPECT_EQ(log_.Lines().size(), 1u) << "one line for the lost secret, not one per value";
    ExpectNoValueLogged();
    EXPECT_EQ(FileMode(dir_ / "secret.key"), 0600u);
    store->SetInt("fresh", 3);
    store->Save();
  }
  // log_ already holds the line about the missing secret, so the second open reports to a log of
  // its own.
  Log second;
  second.set_echo(false);
  std::string error;
  auto store = OpenSqliteProgressStore(dir_.path(), second, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->GetInt("fresh", 0), 3);
  for (const char* key : {"coins", "gems", "speed", "name", "Zikan", "zikan"}) EXPECT_FALSE(store->Has(key)) << key;
  // The old rows stay for the old key; one line counts them.
  ASSERT_EQ(second.Lines().size(), 1u);
  // The six are the keys saved by the fixture. "fresh" is not counted, because it was sealed under
  // the new secret and opens.
  EXPECT_TRUE(second.Contains("6 saved values belong to another secret")) << second.Lines()[0];
}

TEST_F(StoreTamperTest, ASecretOfTheWrongSizeIsMovedAsideAndReplaced) {
  // Five bytes can't be a 32-byte key. The old content must survive under the new name, in case
  // the player can still make use of it.
  store_test::WriteFile(dir_ / "secret.key", "short");
  auto store = Open();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->Has("coins"));
  EXPECT_TRUE(log_.Contains("secret.key does not hold a 32-byte key"));
  auto aside = store_test::FilesStartingWith(dir_.path(), "secret.key.broken-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(store_test::ReadFile(dir_ / aside[0]), "short");
  EXPECT_EQ(store_test::ReadFile(dir_ / "secret.key").size(), 32u);
  EXPECT_EQ(FileMode(dir_ / "secret.key"), 0600u);
}

TEST_F(StoreTamperTest, ASecretReadableByOthersIsMadeOwnerOnly) {
  ASSERT_EQ(chmod((dir_ / "secret.key").c_str(), 0644), 0);
  auto store = Open();
  EXPECT_EQ(FileMode(dir_ / "secret.key"), 0600u);
  // The value still reads, which shows that the secret was kept and only its mode tightened; a new
  // secret would have made "coins" absent.
  EXPECT_EQ(store->GetInt("coins", 0), 1234);
  EXPECT_TRUE(log_.Contains("owner-only"));
}

}  // namespace
}  // namespace ame
