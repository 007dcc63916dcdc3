// The ranking server over real HTTP on loopback, and its service and storage below it.
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_set>

#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

using nlohmann::json;

constexpr const char* kTestOperatorKey = "test-operator-key";

// Every test of this fixture runs once on SQLite and once on PostgreSQL, with a clock the
// test may move on.
class RankingServerTest : public ::testing::TestWithParam<StorageKind> {
 protected:
  RankingServerTest()
      : server_(kTestRankingKey, 16, GetParam(), [this] { return now_.load(); }, kTestOperatorKey) {}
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
  json List(const std::string& query, const std::string& key = kTestRankingKey) {
    const HttpReply r = HttpCall("GET", server_.Url("/classes/Zikan" + query), {}, {KeyHeader(key)});
    EXPECT_EQ(r.status, 200) << r.body << r.error;
    return json::parse(r.body, nullptr, false)["results"];
  }
  void MinutesPass(int64_t minutes) { now_ += minutes * 60; }

  std::atomic<int64_t> now_{ranking::SystemClock()};
  LiveRankingServer server_;
};

TEST_P(RankingServerTest, CreateAnswers201WithAFreshUrlSafeId) {
  const HttpReply r = Post(R"({"SoZikan": 42})");
  ASSERT_EQ(r.status, 201) << r.body;
  const json answer = json::parse(r.body);
  ASSERT_TRUE(answer["objectId"].is_string());
  const std::string id = answer["objectId"];
  EXPECT_TRUE(ranking::IsObjectIdForm(id)) << id;
  EXPECT_EQ(server_.storage().Get(id), 42);
}

TEST_P(RankingServerTest, UpdateChangesOnlyTheNamedRecord) {
  const std::string a = Create(10);
  const std::string b = Create(20);
  const HttpReply r = Put(a, R"({"SoZikan": 11})");
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(json::parse(r.body)["objectId"], a);
  EXPECT_EQ(server_.storage().Get(a), 11);
  EXPECT_EQ(server_.storage().Get(b), 20);
  EXPECT_EQ(server_.storage().Count(), 2);
}

TEST_P(RankingServerTest, StatusOfEveryKindOfRequest) {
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
      {"update, lower than stored", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":5})", {key}, 400},
      {"update, more than time allows", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":2147483647})", {key}, 400},
      {"update, the same time again", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":6})", {key}, 200},
      {"update with the operator key", "PUT", "/classes/Zikan/" + id, R"({"SoZikan":6})",
       {KeyHeader(kTestOperatorKey)}, 401},
      {"create with the operator key", "POST", "/classes/Zikan", R"({"SoZikan":1})",
       {KeyHeader(kTestOperatorKey)}, 401},
      {"update, oversized", "PUT", "/classes/Zikan/" + id, std::string(5000, 'x'), {key}, 413},
      {"list", "GET", "/classes/Zikan?order=-SoZikan&limit=5", "", {key}, 200},
      {"list without key", "GET", "/classes/Zikan?order=-SoZikan&limit=5", "", {}, 401},
      {"list, operator key", "GET", "/classes/Zikan?order=-SoZikan&limit=5", "", {KeyHeader(kTestOperatorKey)}, 200},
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

TEST_P(RankingServerTest, ListIsHighestFirstAndCappedWithRanksAndNoIds) {
  for (int i = 0; i < 105; ++i) ASSERT_TRUE(server_.storage().Create(ranking::NewObjectId(), i * 7 % 1000));
  const json results = List("?order=-SoZikan&limit=1000");
  ASSERT_EQ(results.size(), 100u);
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_GT(results[i - 1]["SoZikan"].get<int>(), results[i]["SoZikan"].get<int>());
  }
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].size(), 2u) << results[i];
    EXPECT_EQ(results[i]["rank"], i + 1);
    EXPECT_FALSE(results[i].contains("objectId")) << "the game's key never lists ids";
  }
  EXPECT_EQ(List("?order=-SoZikan&limit=3").size(), 3u);
}

TEST_P(RankingServerTest, OnlyTheOperatorKeyListsIds) {
  const std::string a = Create(9);
  const std::string b = Create(4);
  const json with_ids = List("?limit=5", kTestOperatorKey);
  ASSERT_EQ(with_ids.size(), 2u);
  EXPECT_EQ(with_ids[0], (json{{"rank", 1}, {"SoZikan", 9}, {"objectId", a}}));
  EXPECT_EQ(with_ids[1], (json{{"rank", 2}, {"SoZikan", 4}, {"objectId", b}}));
  const HttpReply plain = HttpCall("GET", server_.Url("/classes/Zikan?limit=5"), {}, {KeyHeader()});
  EXPECT_EQ(plain.body.find(a), std::string::npos) << plain.body;
  EXPECT_EQ(plain.body.find(b), std::string::npos) << plain.body;
  const HttpReply close = HttpCall("GET", server_.Url("/classes/Zikan"), {}, {KeyHeader("test-operator-kez")});
  EXPECT_EQ(close.status, 401);
}

TEST_P(RankingServerTest, EqualTimesShareARankInTheListAndOnThePage) {
  for (int value : {42, 50, 10, 42, 42, 7}) Create(value);
  std::vector<std::pair<int, int>> listed;
  for (const json& row : List("?limit=100")) listed.emplace_back(row["rank"], row["SoZikan"]);
  const std::vector<std::pair<int, int>> expected = {{1, 50}, {2, 42}, {2, 42}, {2, 42}, {5, 10}, {6, 7}};
  EXPECT_EQ(listed, expected);
  const HttpReply page = HttpCall("GET", server_.Url("/"));
  std::string rows;
  for (const auto& [rank, minutes] : expected) {
    rows += "<tr><td>" + std::to_string(rank) + "</td><td>" + ranking::PlayTimeText(minutes) + "</td></tr>";
  }
  EXPECT_NE(page.body.find(rows), std::string::npos) << page.body;
}

TEST_P(RankingServerTest, PageShowsThePlayersOwnRankUnderTheListWithoutTheId) {
  // 120 records, more than the page lists; the player's time is shared by two of them.
  for (int i = 0; i < 118; ++i) ASSERT_TRUE(server_.storage().Create(ranking::NewObjectId(), 1000 + i));
  const std::string mine = Create(30);
  Create(30);
  const HttpReply r = HttpCall("GET", server_.Url("/?me=" + mine));
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<h2>あなたの記録</h2>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<tr class=\"me\"><td>119</td><td>0時間30分</td></tr>"), std::string::npos) << r.body;
  EXPECT_LT(r.body.find("<td>100</td>"), r.body.find("あなたの記録")) << "below the top list";
  EXPECT_EQ(r.body.find(mine), std::string::npos) << "the id is never shown";

  struct Case {
    std::string me;
    const char* what;
  };
  const Case unknown[] = {{ranking::NewObjectId(), "an id of no record"},
                          {"%3Cscript%3Ealert(1)%3C%2Fscript%3E", "markup"},
                          {"", "empty"},
                          {std::string(5000, 'a'), "long"}};
  for (const Case& c : unknown) {
    const HttpReply other = HttpCall("GET", server_.Url("/?me=" + c.me));
    EXPECT_EQ(other.status, 200) << c.what;
    EXPECT_NE(other.body.find("あなたの記録は見つかりません。"), std::string::npos) << c.what << other.body;
    EXPECT_EQ(other.body.find("<script>"), std::string::npos) << c.what;
    if (!c.me.empty()) {
      EXPECT_EQ(other.body.find(c.me), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(HttpCall("GET", server_.Url("/")).body.find("あなたの記録"), std::string::npos);
}

TEST_P(RankingServerTest, AnUpdateNeverLowersARecordNorOutrunsTheClock) {
  const std::string id = Create(100);
  const int64_t slack = ranking::kUpdateSlackMinutes;
  struct Step {
    int64_t minutes_later;  // added to the clock before the update
    int64_t value;
    long status;
  };
  const Step steps[] = {
      {0, 99, 400},                    // lower
      {0, 100, 200},                   // the same again
      {0, 100 + slack, 200},           // the slack at once
      {0, 100 + slack + 1, 400},       // beyond it
      {30, 100 + 30 + slack + 1, 400}, // half an hour: thirty minutes more, not thirty-one
      {0, 100 + 30 + slack, 200},
      {0, 100 + 30, 400},              // now lower than stored
      {0, 2147483647, 400},
  };
  for (const Step& step : steps) {
    MinutesPass(step.minutes_later);
    const HttpReply r = Put(id, json{{"SoZikan", step.value}}.dump());
    EXPECT_EQ(r.status, step.status) << step.value << ": " << r.body;
  }
  EXPECT_EQ(server_.storage().Get(id), 100 + 30 + slack);
  // A record created at the top of the range may be sent again as it is.
  const std::string top = Create(2147483647);
  EXPECT_EQ(Put(top, R"({"SoZikan":2147483647})").status, 200);
}

TEST_P(RankingServerTest, ALimitBeyondAnyIntegerIsCappedLikeALargeOne) {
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

TEST_P(RankingServerTest, PageShowsRankAndPlayTimeOnly) {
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
  // The bytes of multi-byte UTF-8 characters must pass through unchanged.
  EXPECT_EQ(ranking::HtmlEscape("雨 12"), "雨 12");
  EXPECT_EQ(ranking::PlayTimeText(0), "0時間00分");
  EXPECT_EQ(ranking::PlayTimeText(61), "1時間01分");
  // The largest value the server accepts: 35791394 * 60 = 2147483640, which leaves 7 minutes.
  EXPECT_EQ(ranking::PlayTimeText(2147483647), "35791394時間07分");
}

TEST_P(RankingServerTest, GarbageBodiesAre400AndOversizedOnes413) {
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

TEST_P(RankingServerTest, ConcurrentUpdatesOfOneRecordEndWithTheHighestSentValue) {
  const std::string id = Create(0);
  MinutesPass(100000);  // any value sent below is within what time allows
  constexpr int kThreads = 12;
  constexpr int kEach = 40;
  std::atomic<int> ok{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CURL* easy = curl_easy_init();
      for (int i = 0; i < kEach; ++i) {
        const int value = 1000 * (t + 1) + i;
        const HttpReply r = HttpCall("PUT", server_.Url("/classes/Zikan/" + id), json{{"SoZikan", value}}.dump(),
                                     {KeyHeader()}, easy);
        if (r.status == 200) ++ok;
        if (r.status == 400) ++refused;  // another thread's higher value came first
      }
      curl_easy_cleanup(easy);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load() + refused.load(), kThreads * kEach);
  EXPECT_GE(ok.load(), kEach) << "the highest thread's values only ever rise";
  // The highest value sent cannot be refused, and nothing lower may replace it.
  EXPECT_EQ(server_.storage().Get(id), 1000 * kThreads + kEach - 1);
  EXPECT_EQ(server_.storage().Count(), 1);
}

TEST(RankingServerIds, UniqueOverAHundredThousandCreates) {
  TempDir dir;
  auto storage = ranking::OpenSqliteStorage(dir.File("ranking.db"));
  ranking::RankingService service(*storage, kTestRankingKey);
  // From many threads at once, as requests come; the storage commits them in groups.
  constexpr int kThreads = 16;
  // 16 * 6250 = 100000 creates.
  constexpr int kEach = 6250;
  // One list per thread, all in place before the threads start. Each thread touches only made[t],
  // so no lock is needed.
  std::vector<std::vector<std::string>> made(kThreads);
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      made[t].reserve(kEach);
      for (int i = 0; i < kEach; ++i) {
        // Calls the service directly, without HTTP, so the load falls on id creation and the
        // storage.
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
  // The set drops duplicates, so its size matches the number of creates only if no id came twice.
  // The count below checks that each create also reached the database.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(storage->Count(), kThreads * kEach);
}

TEST(RankingServerIds, CarryAHundredAndTwentyEightRandomBits) {
  // 22 characters of base64 hold 132 bits; the last character carries only 2 of them, so
  // over many ids every character but the last takes all 64 values.
  std::vector<std::set<char>> seen(22);
  // With 4000 ids, the chance that a given one of 64 equally likely characters never appears at a
  // given position is (63/64)^4000, below 1e-27, so a failure means the ids are not evenly random.
  for (int i = 0; i < 4000; ++i) {
    const std::string id = ranking::NewObjectId();
    // Fatal, because a longer id would index past the 22 sets.
    ASSERT_EQ(id.size(), 22u);
    for (size_t c = 0; c < id.size(); ++c) seen[c].insert(id[c]);
  }
  for (size_t c = 0; c < 21; ++c) EXPECT_EQ(seen[c].size(), 64u) << "position " << c;
  // 21 characters hold 21 * 6 = 126 bits, so the last one carries the remaining 2 and can take
  // only 4 values.
  EXPECT_EQ(seen[21].size(), 4u);
}

TEST(RankingServerKey, OnlyTheExactKeyMatches) {
  TempDir dir;
  auto storage = ranking::OpenSqliteStorage(dir.File("ranking.db"));
  ranking::RankingService service(*storage, "secret");
  EXPECT_TRUE(service.KeyMatches("secret"));
  // Near misses of several kinds: cut short, a space added, another case, a different last letter,
  // the key twice over.
  for (const char* other : {"", "secre", "secret ", "Secret", "secres", "secretsecret"}) {
    EXPECT_FALSE(service.KeyMatches(std::string_view(other))) << other;
  }
  // nullopt stands for a request that carries no key at all.
  EXPECT_FALSE(service.KeyMatches(std::nullopt));
  EXPECT_THROW(ranking::RankingService(*storage, ""), std::invalid_argument);
}

class RankingStorageTest : public ::testing::TestWithParam<StorageKind> {
 protected:
  TempDir dir_;
  std::string db_ = FreshDb(GetParam(), dir_);
};

TEST_P(RankingStorageTest, KeepsRecordsAcrossARestart) {
  std::string id = ranking::NewObjectId();
  {
    auto storage = OpenTestStorage(db_);
    ASSERT_TRUE(storage->Create(id, 300));
    EXPECT_FALSE(storage->Create(id, 301)) << "an id is never taken twice";
    EXPECT_EQ(storage->Update(ranking::NewObjectId(), 5), ranking::UpdateResult::kNoSuchRecord);
    ASSERT_EQ(storage->Update(id, 301), ranking::UpdateResult::kUpdated);
  }
  auto storage = OpenTestStorage(db_);
  EXPECT_EQ(storage->Get(id), 301);
  EXPECT_EQ(storage->Count(), 1);
  EXPECT_EQ(storage->Get(ranking::NewObjectId()), std::nullopt);
}

TEST_P(RankingStorageTest, TopAndRanksComeFromTheIndexInTheSameOrderOnBothStorages) {
  auto storage = OpenTestStorage(db_);
  std::vector<ranking::ZikanEntry> all;
  for (int i = 0; i < 300; ++i) {
    all.push_back({ranking::NewObjectId(), (i * 37) % 50});  // many ties
    ASSERT_TRUE(storage->Create(all.back().object_id, all.back().so_zikan));
  }
  // Highest first, ties by the id's bytes.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.so_zikan != b.so_zikan ? a.so_zikan > b.so_zikan : a.object_id < b.object_id;
  });
  const std::vector<ranking::ZikanEntry> top = storage->Top(100);
  ASSERT_EQ(top.size(), 100u);
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].object_id, all[i].object_id) << i;
    EXPECT_EQ(top[i].so_zikan, all[i].so_zikan) << i;
  }
  for (int value : {-1, 0, 7, 25, 49, 50, 2147483647}) {
    const auto above = std::count_if(all.begin(), all.end(), [&](const auto& e) { return e.so_zikan > value; });
    EXPECT_EQ(storage->CountAbove(value), above) << value;
  }
  EXPECT_EQ(storage->Count(), 300);
}

TEST_P(RankingStorageTest, RanksStayExactThroughCreatesUpdatesAndARestart) {
  std::atomic<int64_t> now{ranking::SystemClock()};
  auto storage = OpenTestStorage(db_, 8, [&] { return now.load(); });
  std::map<std::string, int32_t> all;
  for (int i = 0; i < 400; ++i) {
    const std::string id = ranking::NewObjectId();
    all[id] = (i % 150) * 29;  // ties, over five 1,024-minute buckets
    ASSERT_TRUE(storage->Create(id, all[id]));
  }
  now += int64_t{10000} * 60;
  std::mt19937 random(11);
  const int32_t steps[] = {0, 1, 5, 1000, 2000, 1024};
  int n = 0;
  for (auto& [id, value] : all) {
    if (n++ % 2 != 0) continue;
    if (value > 0) {
      EXPECT_EQ(storage->Update(id, value - 1), ranking::UpdateResult::kRefused);
    }
    const int32_t next = value + steps[random() % std::size(steps)];
    ASSERT_EQ(storage->Update(id, next), ranking::UpdateResult::kUpdated);
    value = next;
  }
  auto check = [&](ranking::RankingStorage& s, const char* when) {
    std::set<int32_t> probes = {-1, 0, 1, 1023, 1024, 1025, 2047, 2048, 2147483647};
    for (const auto& [id, value] : all) {
      probes.insert(value);
      probes.insert(value - 1);
    }
    for (int32_t probe : probes) {
      const auto above = std::count_if(all.begin(), all.end(), [&](const auto& e) { return e.second > probe; });
      ASSERT_EQ(s.CountAbove(probe), above) << when << ", time " << probe;
    }
  };
  check(*storage, "while open");
  storage.reset();
  check(*OpenTestStorage(db_), "opened again");
}

TEST_P(RankingStorageTest, ManyThreadsUpdatingOneRecordNeverLowerIt) {
  std::atomic<int64_t> now{ranking::SystemClock()};
  auto storage = OpenTestStorage(db_, 8, [&] { return now.load(); });
  const std::string id = ranking::NewObjectId();
  ASSERT_TRUE(storage->Create(id, 0));
  now += 1000 * 60;
  std::atomic<int32_t> highest_accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        const int32_t value = (i * 8 + t) * 7 % 997;  // rises and falls
        if (storage->Update(id, value) == ranking::UpdateResult::kUpdated) {
          int32_t seen = highest_accepted.load();
          while (value > seen && !highest_accepted.compare_exchange_weak(seen, value)) {
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(storage->Get(id), highest_accepted.load());
}

TEST_P(RankingStorageTest, AnUnreachableDatabaseIsAClearError) {
  const std::string db = GetParam() == StorageKind::kSqlite ? "/nonexistent-folder/ranking.db"
                                                             : "postgresql://nobody:secret-word@127.0.0.1:1/none";
  try {
    OpenTestStorage(db);
    ADD_FAILURE() << "opened " << db;
  } catch (const ranking::StorageError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret-word"), std::string::npos) << e.what();
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

std::string KindOf(const ::testing::TestParamInfo<StorageKind>& info) { return StorageKindName(info.param); }

// Test names start with the storage's name: ctest gives the Postgres ones their server.
// The database drops every connection of the server (a restart, a fail-over): the next
// calls open new ones and answer, with no error for the requests that find a dead one.
TEST(PostgresRankingStorage, ConnectionsTheDatabaseDroppedAreOpenedAgain) {
  const std::string db = TestPostgres::FreshDatabase();
  const std::string name = db.substr(db.rfind("%3D") + 3);  // the schema's name, unique to this test
  auto storage = OpenTestStorage(db + "&application_name=" + name, 4);
  const std::string id = ranking::NewObjectId();
  ASSERT_TRUE(storage->Create(id, 5));
  // Four connections in the pool, all busy at once.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { EXPECT_EQ(storage->Get(id), 5); });
  for (auto& th : threads) th.join();

  PGconn* admin = PQconnectdb(TestPostgres::Base().c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  const std::string kill = "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = '" +
                           name + "'";
  PGresult* killed = PQexec(admin, kill.c_str());
  ASSERT_EQ(PQresultStatus(killed), PGRES_TUPLES_OK) << PQresultErrorMessage(killed);
  EXPECT_GE(std::atoi(PQgetvalue(killed, 0, 0)), 1);
  PQclear(killed);
  PQfinish(admin);

  for (int i = 0; i < 8; ++i) {
    try {
      EXPECT_EQ(storage->Get(id), 5);
    } catch (const ranking::StorageError& e) {
      ADD_FAILURE() << "call " << i << " after the drop: " << e.what();
    }
  }
  EXPECT_EQ(storage->Update(id, 6), ranking::UpdateResult::kUpdated);
  EXPECT_EQ(storage->CountAbove(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, RankingStorageTest, ::testing::Values(StorageKind::kSqlite), KindOf);
INSTANTIATE_TEST_SUITE_P(Postgres, RankingStorageTest, ::testing::Values(StorageKind::kPostgres), KindOf);
INSTANTIATE_TEST_SUITE_P(Sqlite, RankingServerTest, ::testing::Values(StorageKind::kSqlite), KindOf);
INSTANTIATE_TEST_SUITE_P(Postgres, RankingServerTest, ::testing::Values(StorageKind::kPostgres), KindOf);

TEST(RankingServerStorage, SqliteFileIsInWalMode) {
  TempDir dir;
  const std::string path = dir.File("ranking.db");
  auto storage = ranking::OpenSqliteStorage(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

TEST(RankingServerStorage, TheWalStaysSmallWhileTheDatabaseGrows) {
  TempDir dir;
  const std::string path = dir.File("ranking.db");
  auto storage = ranking::OpenSqliteStorage(path);
  std::vector<std::string> ids;
  for (int i = 0; i < 2000; ++i) {
    ids.push_back(ranking::NewObjectId());
    ASSERT_TRUE(storage->Create(ids.back(), 0));
  }
  int64_t largest_wal = 0;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(storage->Update(ids[static_cast<size_t>(i * 7919) % ids.size()], 1 + i / 2000),
              ranking::UpdateResult::kUpdated);
    if (i % 100 == 0) largest_wal = std::max(largest_wal, FileSize(path + "-wal"));
  }
  largest_wal = std::max(largest_wal, FileSize(path + "-wal"));
  EXPECT_LT(largest_wal, 4 * 1024 * 1024) << "the -wal grew to " << largest_wal << " bytes";
  EXPECT_GT(FileSize(path), 100 * 1024) << "the records reached the database file";
}

TEST(RankingServerStorage, AnOlderFileGainsTheCreationColumnAndKeepsItsRecords) {
  TempDir dir;
  const std::string path = dir.File("ranking.db");
  const int64_t hour_ago = ranking::SystemClock() - 3600;
  const std::string id = ranking::NewObjectId();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE zikan (object_id TEXT PRIMARY KEY NOT NULL, so_zikan INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL) WITHOUT ROWID;"
        "INSERT INTO zikan VALUES('" + id + "', 500, 0, " + std::to_string(hour_ago) + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto storage = ranking::OpenSqliteStorage(path);
  EXPECT_EQ(storage->Get(id), 500);
  EXPECT_EQ(storage->CountAbove(499), 1) << "the rank counts are made from the records there";
  EXPECT_EQ(storage->CountAbove(500), 0);
  // The rule starts from the last update: 500 an hour ago allows 560 plus the slack now.
  EXPECT_EQ(storage->Update(id, 560 + ranking::kUpdateSlackMinutes + 1), ranking::UpdateResult::kRefused);
  EXPECT_EQ(storage->Update(id, 499), ranking::UpdateResult::kRefused);
  EXPECT_EQ(storage->Update(id, 560 + ranking::kUpdateSlackMinutes), ranking::UpdateResult::kUpdated);
  storage.reset();
  EXPECT_EQ(ranking::OpenSqliteStorage(path)->Get(id), 560 + ranking::kUpdateSlackMinutes) << "opens again";
}

}  // namespace
}  // namespace ame::testing
