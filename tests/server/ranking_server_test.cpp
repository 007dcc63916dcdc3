// The ranking server over real HTTP on loopback, and its service and storage below it.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_set>

#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

using nlohmann::json;

class RankingServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.started()); }

  HttpReply Post(const std::string& body, const std::string& key = kTestRankingKey, const std::string& cls = "Zikan") {
    return HttpCall("POST", server_.Url("/classes/" + cls), body, {KeyHeader(key)});
  }
  HttpReply Put(const std::string& id, const std::string& body, const std::string& key = kTestRankingKey) {
    return HttpCall("PUT", server_.Url("/classes/Zikan/" + id), body, {KeyHeader(key)});
  }
  std::string Create(int value) {
    const HttpReply r = Post(json{{"SoZikan", value}}.dump());
    EXPECT_EQ(r.status, 201) << r.body << r.error;
    return json::parse(r.body, nullptr, false).value("objectId", "");
  }

  LiveRankingServer server_;
};

TEST_F(RankingServerTest, CreateAnswers201WithAFreshUrlSafeId) {
  const HttpReply r = Post(R"({"SoZikan": 42})");
  ASSERT_EQ(r.status, 201) << r.body;
  const json answer = json::parse(r.body);
  ASSERT_TRUE(answer["objectId"].is_string());
  const std::string id = answer["objectId"];
  EXPECT_TRUE(ranking::IsObjectIdForm(id)) << id;
  EXPECT_EQ(server_.storage().Get(id), 42);
}

TEST_F(RankingServerTest, UpdateChangesOnlyTheNamedRecord) {
  const std::string a = Create(10);
  const std::string b = Create(20);
  const HttpReply r = Put(a, R"({"SoZikan": 11})");
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(json::parse(r.body)["objectId"], a);
  EXPECT_EQ(server_.storage().Get(a), 11);
  EXPECT_EQ(server_.storage().Get(b), 20);
  EXPECT_EQ(server_.storage().Count(), 2);
}

TEST_F(RankingServerTest, StatusOfEveryKindOfRequest) {
  const std::string id = Create(5);
  const std::string unknown = ranking::NewObjectId();
  struct Case {
    const char* what;
    std::string method, path, body;
    std::vector<std::string> headers;
    long status;
  };
  const std::string key = KeyHeader();
  const std::string wrong = KeyHeader("test-ranking-kez");
  const std::string longer = KeyHeader(std::string(kTestRankingKey) + "x");
  const Case cases[] = {
      {"create", "POST", "/classes/Zikan", R"({"SoZikan":1})", {key}, 201},
      {"create, largest value", "POST", "/classes/Zikan", R"({"SoZikan":2147483647})", {key}, 201},
      {"create, zero", "POST", "/classes/Zikan", R"({"SoZikan":0})", {key}, 201},
      {"create without key", "POST", "/classes/Zikan", R"({"SoZikan":1})", {}, 401},
      {"create, key one letter off", "POST", "/classes/Zikan", R"({"SoZikan":1})", {wrong}, 401},
      {"create, key with more after it", "POST", "/classes/Zikan", R"({"SoZikan":1})", {longer}, 401},
      {"create, empty key", "POST", "/classes/Zikan", R"({"SoZikan":1})", {KeyHeader("")}, 401},
      {"bad body and no key: the key comes first", "POST", "/classes/Zikan", "garbage", {}, 401},
      {"unknown class", "POST", "/classes/Other", R"({"SoZikan":1})", {key}, 400},
      {"not JSON", "POST", "/classes/Zikan", "SoZikan=1", {key}, 400},
      {"empty body", "POST", "/classes/Zikan", "", {key}, 400},
      {"array", "POST", "/classes/Zikan", "[1]", {key}, 400},
      {"missing field", "POST", "/classes/Zikan", "{}", {key}, 400},
      {"unknown field", "POST", "/classes/Zikan", R"({"SoZikan":1,"name":"x"})", {key}, 400},
      {"object id in the body", "POST", "/classes/Zikan", R"({"SoZikan":1,"objectId":"x"})", {key}, 400},
      {"text value", "POST", "/classes/Zikan", R"({"SoZikan":"1"})", {key}, 400},
      {"fraction", "POST", "/classes/Zikan", R"({"SoZikan":1.5})", {key}, 400},
      {"exponent", "POST", "/classes/Zikan", R"({"SoZikan":1e3})", {key}, 400},
      {"boolean", "POST", "/classes/Zikan", R"({"SoZikan":true})", {key}, 400},
      {"null", "POST", "/classes/Zikan", R"({"SoZikan":null})", {key}, 400},
      {"negative", "POST", "/classes/Zikan", R"({"SoZikan":-1})", {key}, 400},
      {"2^31", "POST", "/classes/Zikan", R"({"SoZikan":2147483648})", {key}, 400},
      {"huge", "POST", "/classes/Zikan", R"({"SoZikan":99999999999999999999999})", {key}, 400},
      {"oversized", "POST", "/classes/Zikan", std::string(2000, ' ') + R"({"SoZikan":1})", {key}, 413},
      {"update", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":6})", {key}, 200},
      {"update without key", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":7})", {}, 401},
      {"update, wrong key", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":7})", {wrong}, 401},
      {"update, unknown id", "PUT", "/classes/Zikan/" + unknown, R"({"SoZikan":7})", {key}, 404},
      {"update, id of another form", "PUT", "/classes/Zikan/abc", R"({"SoZikan":7})", {key}, 404},
      {"update, unknown class", "PUT", "/classes/Other/" + id, R"({"SoZikan":7})", {key}, 400},
      {"update, bad value", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":-7})", {key}, 400},
      {"update, oversized", "PUT", "/classes/Zikan/" + id, std::string(5000, 'x'), {key}, 413},
      {"list", "GET", "/classes/Zikan?order=-SoZikan&limit=5", "", {key}, 200},
      {"list without key", "GET", "/classes/Zikan?order=-SoZikan&limit=5", "", {}, 401},
      {"list, other order", "GET", "/classes/Zikan?order=SoZikan", "", {key}, 400},
      {"list, limit 0", "GET", "/classes/Zikan?limit=0", "", {key}, 400},
      {"list, limit not a number", "GET", "/classes/Zikan?limit=ten", "", {key}, 400},
      {"list, negative limit", "GET", "/classes/Zikan?limit=-3", "", {key}, 400},
      {"list, unknown class", "GET", "/classes/Other", "", {key}, 400},
      {"page", "GET", "/", "", {}, 200},
      {"unknown path", "GET", "/admin", "", {}, 404},
      {"delete is not offered", "DELETE", "/classes/Zikan/" + id, "", {key}, 404},
  };
  for (const Case& c : cases) {
    const HttpReply r = HttpCall(c.method, server_.Url(c.path), c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body << r.error;
    if (r.status != 200 || c.path != "/") {
      EXPECT_FALSE(json::parse(r.body, nullptr, false).is_discarded()) << c.what << " answers JSON: " << r.body;
    }
  }
  // Refused writes changed nothing.
  EXPECT_EQ(server_.storage().Get(id), 6);
  EXPECT_EQ(server_.storage().Count(), 4);
}

TEST_F(RankingServerTest, ListIsHighestFirstAndCapped) {
  for (int i = 0; i < 105; ++i) ASSERT_TRUE(server_.storage().Create(ranking::NewObjectId(), i * 7 % 1000));
  const HttpReply r = HttpCall("GET", server_.Url("/classes/Zikan?order=-SoZikan&limit=1000"), {}, {KeyHeader()});
  ASSERT_EQ(r.status, 200);
  const json results = json::parse(r.body)["results"];
  ASSERT_EQ(results.size(), 100u);
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_GE(results[i - 1]["SoZikan"].get<int>(), results[i]["SoZikan"].get<int>());
  }
  for (const json& row : results) {
    EXPECT_EQ(row.size(), 2u);
    EXPECT_TRUE(row["objectId"].is_string());
  }
  const HttpReply three = HttpCall("GET", server_.Url("/classes/Zikan?order=-SoZikan&limit=3"), {}, {KeyHeader()});
  EXPECT_EQ(json::parse(three.body)["results"].size(), 3u);
}

TEST_F(RankingServerTest, ALimitBeyondAnyIntegerIsCappedLikeALargeOne) {
  for (int i = 0; i < 105; ++i) ASSERT_TRUE(server_.storage().Create(ranking::NewObjectId(), i));
  for (const char* limit : {"99999999999999999999", "184467440737095516160000", "000000000000000000000000000101"}) {
    const HttpReply r = HttpCall("GET", server_.Url(std::string("/classes/Zikan?limit=") + limit), {}, {KeyHeader()});
    ASSERT_EQ(r.status, 200) << limit << ": " << r.body;
    EXPECT_EQ(json::parse(r.body)["results"].size(), 100u) << limit;
  }
  for (const char* limit : {"00000000000000000000000", "-99999999999999999999", "99999999999999999999x"}) {
    EXPECT_EQ(HttpCall("GET", server_.Url(std::string("/classes/Zikan?limit=") + limit), {}, {KeyHeader()}).status, 400)
        << limit;
  }
}

TEST_F(RankingServerTest, PageShowsRankAndPlayTimeOnly) {
  const std::string id = Create(125);
  Create(59);
  const HttpReply r = HttpCall("GET", server_.Url("/"));
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<td>1</td><td>2時間05分</td>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<td>2</td><td>0時間59分</td>"), std::string::npos) << r.body;
  EXPECT_EQ(r.body.find(id), std::string::npos) << "no object id on the public page";
}

TEST(RankingServerText, EscapesAndPlayTimes) {
  EXPECT_EQ(ranking::HtmlEscape(R"(<a href="x">&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(ranking::HtmlEscape("雨 12"), "雨 12");
  EXPECT_EQ(ranking::PlayTimeText(0), "0時間00分");
  EXPECT_EQ(ranking::PlayTimeText(61), "1時間01分");
  EXPECT_EQ(ranking::PlayTimeText(2147483647), "35791394時間07分");
}

TEST_F(RankingServerTest, GarbageBodiesAre400AndOversizedOnes413) {
  const std::string garbage[] = {
      std::string("\x00\xff\xfe", 3),
      "{",
      "{\"SoZikan\":",
      "{\"SoZikan\":1,}",
      "{\"SoZikan\":01}",
      std::string(500, '[') + std::string(500, ']'),
      "null",
      "\"text\"",
      "{\"SoZikan\":{\"SoZikan\":1}}",
      "{\"SoZikan\":[1]}",
      "{\"So\\u0000Zikan\":1}",
      "\xef\xbb\xbf{\"SoZikan\":1,\"x\":1}",
  };
  for (const std::string& body : garbage) {
    EXPECT_EQ(Post(body).status, 400) << body;
  }
  for (size_t size : {size_t{1025}, size_t{64 * 1024}, size_t{4 * 1024 * 1024}}) {
    EXPECT_EQ(Post(std::string(size, 'a')).status, 413) << size;
  }
  // A chunked body has no length up front; it is cut off at the same limit.
  const HttpReply chunked = HttpCall("POST", server_.Url("/classes/Zikan"), std::string(8192, '1'),
                                     {KeyHeader(), "Transfer-Encoding: chunked"});
  EXPECT_EQ(chunked.status, 413) << chunked.body << chunked.error;
  EXPECT_EQ(server_.storage().Count(), 0);
  // And the server still serves.
  EXPECT_FALSE(Create(1).empty());
}

TEST_F(RankingServerTest, ConcurrentUpdatesOfOneRecordEndWithOneOfTheSentValues) {
  const std::string id = Create(0);
  constexpr int kThreads = 12;
  constexpr int kEach = 40;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CURL* easy = curl_easy_init();
      for (int i = 0; i < kEach; ++i) {
        const int value = 1000 * (t + 1) + i;
        const HttpReply r = HttpCall("PUT", server_.Url("/classes/Zikan/" + id), json{{"SoZikan", value}}.dump(),
                                     {KeyHeader()}, easy);
        if (r.status == 200) ++ok;
      }
      curl_easy_cleanup(easy);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), kThreads * kEach);
  const std::optional<int32_t> last = server_.storage().Get(id);
  ASSERT_TRUE(last.has_value());
  // Each thread sends its values in order, so the survivor is some thread's last one.
  const int thread = *last / 1000 - 1;
  EXPECT_GE(thread, 0);
  EXPECT_LT(thread, kThreads);
  EXPECT_EQ(*last % 1000, kEach - 1) << *last;
  EXPECT_EQ(server_.storage().Count(), 1);
}

TEST(RankingServerIds, UniqueOverAHundredThousandCreates) {
  TempDir dir;
  auto storage = ranking::OpenSqliteStorage(dir.File("ranking.db"));
  ranking::RankingService service(*storage, kTestRankingKey);
  // From many threads at once, as requests come; the storage commits them in groups.
  constexpr int kThreads = 16;
  constexpr int kEach = 6250;
  std::vector<std::vector<std::string>> made(kThreads);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      made[t].reserve(kEach);
      for (int i = 0; i < kEach; ++i) {
        const ranking::Answer a = service.Create("Zikan", kTestRankingKey, R"({"SoZikan":1})");
        if (a.status != 201) {
          ++refused;
          continue;
        }
        made[t].push_back(json::parse(a.body)["objectId"]);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(refused.load(), 0);
  std::unordered_set<std::string> ids;
  ids.reserve(kThreads * kEach);
  for (const auto& list : made) {
    for (const std::string& id : list) {
      EXPECT_TRUE(ranking::IsObjectIdForm(id)) << id;
      ids.insert(id);
    }
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(storage->Count(), kThreads * kEach);
}

TEST(RankingServerIds, CarryAHundredAndTwentyEightRandomBits) {
  // 22 characters of base64 hold 132 bits; the last character carries only 2 of them, so
  // over many ids every character but the last takes all 64 values.
  std::vector<std::set<char>> seen(22);
  for (int i = 0; i < 4000; ++i) {
    const std::string id = ranking::NewObjectId();
    ASSERT_EQ(id.size(), 22u);
    for (size_t c = 0; c < id.size(); ++c) seen[c].insert(id[c]);
  }
  for (size_t c = 0; c < 21; ++c) EXPECT_EQ(seen[c].size(), 64u) << "position " << c;
  EXPECT_EQ(seen[21].size(), 4u);
}

TEST(RankingServerKey, OnlyTheExactKeyMatches) {
  TempDir dir;
  auto storage = ranking::OpenSqliteStorage(dir.File("ranking.db"));
  ranking::RankingService service(*storage, "secret");
  EXPECT_TRUE(service.KeyMatches("secret"));
  for (const char* other : {"", "secre", "secret ", "Secret", "secres", "secretsecret"}) {
    EXPECT_FALSE(service.KeyMatches(std::string_view(other))) << other;
  }
  EXPECT_FALSE(service.KeyMatches(std::nullopt));
  EXPECT_THROW(ranking::RankingService(*storage, ""), std::invalid_argument);
}

TEST(RankingServerStorage, KeepsRecordsAcrossARestartInAWalFile) {
  TempDir dir;
  const std::string path = dir.File("ranking.db");
  std::string id = ranking::NewObjectId();
  {
    auto storage = ranking::OpenSqliteStorage(path);
    ASSERT_TRUE(storage->Create(id, 300));
    EXPECT_FALSE(storage->Create(id, 301)) << "an id is never taken twice";
    EXPECT_FALSE(storage->Update(ranking::NewObjectId(), 5));
    ASSERT_TRUE(storage->Update(id, 301));
  }
  auto storage = ranking::OpenSqliteStorage(path);
  EXPECT_EQ(storage->Get(id), 301);
  EXPECT_EQ(storage->Count(), 1);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(RankingServerStorage, AnUnwritableFileIsAClearError) {
  EXPECT_THROW(ranking::OpenSqliteStorage("/nonexistent-folder/ranking.db"), ranking::StorageError);
}

}  // namespace
}  // namespace ame::testing
