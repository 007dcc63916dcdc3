// A save folder written before saves were sealed as a whole (values bound to key and type
// only, no manifest) keeps every value and is sealed anew in its first commit.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_test_support.h"

namespace ame {
namespace {

using store_test::RawDb;
using store_test::TempDir;

// A value sealed the way those files were: [1][nonce][cipher+tag], key and type bound in.
std::vector<unsigned char> SealKeyOnly(const std::string& secret, const std::string& key, int type,
                                       const std::string& plain) {
  // The associated data is the version byte, the type byte and then the key's bytes. It is
  // authenticated but not stored, so a blob moved to another key or type no longer opens.
  std::string ad;
  ad.push_back(1);
  ad.push_back(static_cast<char>(type));
  ad += key;
  // One version byte, a 24-byte nonce, the cipher text as long as the plain text, and a 16-byte
  // tag: the four bytes of "coins" make a blob of 45.
  std::vector<unsigned char> blob(1 + 24 + plain.size() + 16);
  blob[0] = 1;
  randombytes_buf(blob.data() + 1, 24);
  unsigned long long written = 0;
  // Cipher text and tag start at 25, after version and nonce. The secret is passed as a bare
  // pointer, so it must hold the cipher's full 32 bytes.
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + 25, &written,
                                             reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                             reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
                                             blob.data() + 1, reinterpret_cast<const unsigned char*>(secret.data()));
  return blob;
}

TEST(StoreUpgrade, AFileFromBeforeTheManifestKeepsItsValuesAndGetsOne) {
  ASSERT_GE(sodium_init(), 0);
  TempDir dir;
  std::string secret(32, '\0');
  randombytes_buf(secret.data(), secret.size());
  store_test::WriteFile(dir / "secret.key", secret);
  ASSERT_EQ(chmod((dir / "secret.key").c_str(), 0600), 0);
  {
    RawDb raw(dir / "progress.db", true);
    // The page size has to come before WAL, because SQLite does not change it once a database is
    // in that mode.
    raw.Exec("PRAGMA page_size=4096; PRAGMA journal_mode=WAL; PRAGMA application_id=1097688369; "
             "PRAGMA user_version=1; " + std::string(store::kValueSchema));
    // Little-endian: 0xd2 + 0x04 * 256 = 210 + 1024 = 1234.
    const unsigned char coins[4] = {0xd2, 0x04, 0, 0};  // 1234
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.get(), "INSERT INTO progress(key, type, value) VALUES(?1, ?2, ?3)", -1, &stmt, nullptr);
    auto put = [&](const std::string& key, int type, const std::vector<unsigned char>& blob) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since the callers pass temporaries.
      sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(stmt, 2, type);
      sqlite3_bind_blob(stmt, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
      sqlite3_reset(stmt);
    };
    put("coins", 1, SealKeyOnly(secret, "coins", 1, std::string(reinterpret_cast<const char*>(coins), 4)));
    put("name", 3, SealKeyOnly(secret, "name", 3, "しずく"));
    // Starts with 7 instead of the version byte 1 and carries no valid tag, so it cannot open.
    put("junk", 1, std::vector<unsigned char>(60, 7));
    sqlite3_finalize(stmt);
  }
  Log log;
  log.set_echo(false);
  std::string error;
  {
    auto store = OpenSqliteProgressStore(dir.path(), log, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("coins", 0), 1234);
    EXPECT_EQ(store->GetText("name"), "しずく");
    EXPECT_FALSE(store->Has("junk"));
    // No value was set, so this commit comes from the upgrade alone.
    ASSERT_TRUE(store->Flush());
  }
  std::string version;
  {
    RawDb raw(dir / "progress.db");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.get(), "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    // Still coins, name and junk: a row that cannot be opened is hidden from the game but stays on
    // disk.
    EXPECT_EQ(raw.RowCount(), 3) << "the row that did not open was deleted";
  }
  // A fresh log, so the count below covers the second opening only.
  Log again;
  again.set_echo(false);
  auto store = OpenSqliteProgressStore(dir.path(), again, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->GetInt("coins", 0), 1234);
  EXPECT_EQ(store->GetText("name"), "しずく");
  ASSERT_EQ(again.Lines().size(), 1u) << "only the junk row is named";
  EXPECT_TRUE(again.Contains("\"junk\""));
}

}  // namespace
}  // namespace ame
