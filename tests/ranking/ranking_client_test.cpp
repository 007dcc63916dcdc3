// The backend-records client on its own: which endpoints may carry the key, which ids
// it accepts, what it puts on the wire, and how it goes away with requests under way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/http_record_service.h"
#include "ranking/ranking_game_support.h"
#include "ranking/raw_http_server.h"
#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

TEST(RankingClientEndpoint, OnlyHttpsOrLoopbackMayCarryTheKey) {
  struct Case {
    const char* endpoint;
    bool allowed;
  };
  const Case cases[] = {
      {"https://ranking.example.com", true},
      {"https://ranking.example.com:8443/api/", true},
      {"http://127.0.0.1:8787", true},
      {"http://127.3.4.5", true},
      {"http://localhost:8787", true},
      {"http://LOCALHOST", true},
      {"http://[::1]:8787", true},
      {"http://ranking.example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://10.0.0.1:8787", false},
      {"http://[::2]", false},
      {"ftp://127.0.0.1", false},
      {"file:///tmp/x", false},
      {"https://user:pw@ranking.example.com", false},
      {"https://ranking.example.com/?a=1", false},
      {"https://ranking.example.com/#top", false},
      {"", false},
      {"127.0.0.1:8787", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(IsAllowedRecordEndpoint(c.endpoint, &why), c.allowed) << c.endpoint << ": " << why;
    // A refusal must also explain itself; nothing is required of the text when the endpoint is
    // allowed.
    if (!c.allowed) {
      EXPECT_FALSE(why.empty()) << c.endpoint;
    }
  }
}

TEST(RankingClientObjectId, AcceptsOnlyABoundedRunOfUrlSafeCharacters) {
  EXPECT_TRUE(IsPlausibleObjectId("a"));
  EXPECT_TRUE(IsPlausibleObjectId("AEMTGzeEd6Gf5F-Sbb3o9A"));
  EXPECT_TRUE(IsPlausibleObjectId("under_score-dash09"));
  // The longest id accepted is 64 characters; 65, checked below, is the first length refused.
  EXPECT_TRUE(IsPlausibleObjectId(std::string(64, 'z')));
  EXPECT_FALSE(IsPlausibleObjectId(""));
  EXPECT_FALSE(IsPlausibleObjectId(std::string(65, 'z')));
  // An id becomes the last segment of the update's path, as in /classes/Zikan/NewId_1, so a slash,
  // a query mark, an escape or a line break could change which request is made. The last entry is
  // one non-ASCII character in UTF-8.
  for (const char* bad : {"a/b", "a b", "a?b", "a#b", "a%2F", "a.b", "..", "a\nb", "\xe3\x81\x82"}) {
    EXPECT_FALSE(IsPlausibleObjectId(bad)) << bad;
  }
  // The explicit length keeps the zero byte in the string. Built from the bare literal it would
  // end at "ab", which is an acceptable id.
  EXPECT_FALSE(IsPlausibleObjectId(std::string("ab\0c", 4)));
}

// Gives each test a game whose frames deliver the completions, and a client built apart from it
// for whatever endpoint and key the test needs. A client works on app_'s engine, so it has to go
// before app_ does; the tests keep theirs in local variables, which end before the fixture's
// members.
class RankingClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = MakeTestApp(save_.path());
    ASSERT_NE(app_, nullptr);
  }
  std::unique_ptr<RecordService> Client(const std::string& endpoint, const std::string& key = kTestRankingKey) {
    HttpRecordOptions options{endpoint, key};
    // Both limits are far below the ten seconds PumpUntilAnswered waits, so a server that stays
    // silent shows up as a failed save and not as a pump that gave up.
    options.connect_timeout_ms = 1000;
    options.total_timeout_ms = 1500;
    return MakeHttpRecordService(app_->engine(), options);
  }

  // Declared before app_, so the directory outlives the game that saves into it.
  TempDir save_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(RankingClientTest, CreateAndUpdateGoOnTheWireAsPostAndPut) {
  // The same canned reply answers every request, so the update further down also gets a 201 with
  // this id.
  RawHttpServer server(RawHttpServer::Reply("201 Created", R"({"objectId":"NewId_1"})"));
  auto client = Client(server.endpoint());
  auto record = client->CreateRecord("Zikan");
  record->SetInt("SoZikan", 77);
  // The outer optional tells whether the completion ran, the inner one whether it brought an
  // error: empty means not yet answered, set but holding nothing means success.
  std::optional<std::optional<RecordError>> result;
  client->SaveAsync(record, [&](const std::optional<RecordError>& e) { result = e; });
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(record->ObjectId(), "NewId_1");
  std::string request = server.last_request();
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // request line as a prefix.
  EXPECT_EQ(request.rfind("POST /classes/Zikan HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find(std::string(kAppKeyHeader) + ": " + kTestRankingKey + "\r\n"), std::string::npos);
  // The 4 skips the blank line's own "\r\n\r\n", leaving just the body.
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  // Comparing parsed values ignores spacing but still fails on any additional field.
  EXPECT_EQ(nlohmann::json::parse(body), nlohmann::json({{"SoZikan", 77}}));

  // With its id set the same record is updated, and the id stays.
  record->SetInt("SoZikan", 78);
  // Cleared so that the first answer cannot pass for the second.
  result.reset();
  client->SaveAsync(record, [&](const std::optional<RecordError>& e) { result = e; });
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  request = server.last_request();
  EXPECT_EQ(request.rfind("PUT /classes/Zikan/NewId_1 HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_EQ(record->ObjectId(), "NewId_1");
}

TEST_F(RankingClientTest, CompletionRunsOnTheGameThreadInALaterFrameNeverInsideTheCall) {
  LiveRankingServer server;
  auto client = Client(server.endpoint());
  const std::thread::id game_thread = std::this_thread::get_id();
  bool ran = false;
  std::thread::id ran_on;
  auto record = client->CreateRecord("Zikan");
  record->SetInt("SoZikan", 1);
  client->SaveAsync(record, [&](const std::optional<RecordError>&) {
    ran = true;
    ran_on = std::this_thread::get_id();
  });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(app_->engine().HasPendingWork());
  // Long enough for a loopback answer to arrive while no frame runs; a completion called straight
  // from a network thread would set ran here.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ran) << "only a frame delivers the answer";
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, game_thread);
}

TEST_F(RankingClientTest, UnusableSettingsFailEverySaveWithoutARequest) {
  RawHttpServer server(RawHttpServer::Reply("201 Created", R"({"objectId":"x"})"));
  struct Case {
    std::string endpoint, key;
    std::string stored_id;
  };
  const std::string plain_remote = "http://ranking.example.com";
  // Each row spoils one setting and keeps the rest usable. The line break in the third key would
  // end its header and start another one, and the last id is one character over the limit.
  const Case cases[] = {
      {plain_remote, kTestRankingKey, ""},
      {server.endpoint(), "", ""},
      {server.endpoint(), "key\r\nX-Injected: 1", ""},
      {server.endpoint(), kTestRankingKey, "../escape"},
      {server.endpoint(), kTestRankingKey, std::string(65, 'a')},
  };
  for (const Case& c : cases) {
    auto client = Client(c.endpoint, c.key);
    auto record = client->CreateRecord("Zikan");
    record->SetInt("SoZikan", 3);
    record->SetObjectId(c.stored_id);
    std::optional<std::optional<RecordError>> result;
    client->SaveAsync(record, [&](const std::optional<RecordError>& e) { result = e; });
    // Even a refusal known at once waits for a frame, so callers see one order of events whether
    // or not a request was made.
    EXPECT_FALSE(result.has_value()) << "never inside the call";
    ASSERT_TRUE(PumpUntilAnswered(*app_));
    ASSERT_TRUE(result.has_value()) << c.endpoint;
    EXPECT_TRUE(result->has_value()) << c.endpoint << " key " << c.key << " id " << c.stored_id;
    // A failed save leaves the record's id as it was, even an unusable one.
    EXPECT_EQ(record->ObjectId(), c.stored_id);
  }
  // The count rises on accept, before anything is read, so zero means that no connection was
  // opened to this server at all.
  EXPECT_EQ(server.accepted(), 0);
}

TEST_F(RankingClientTest, DestroyedWithRequestsUnderWayItDropsThemQuietly) {
  RawHttpServer hanging(std::nullopt);
  // Lives outside the block because the completions hold a reference to it and the client is
  // destroyed at the block's end.
  int completions = 0;
  {
    auto client = Client(hanging.endpoint());
    for (int i = 0; i < 5; ++i) {
      auto record = client->CreateRecord("Zikan");
      record->SetInt("SoZikan", i);
      client->SaveAsync(record, [&](const std::optional<RecordError>&) { ++completions; });
    }
    // The wait makes sure requests really are open when the client goes; the deadline turns a
    // missing connection into a failed check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The client opens four connections to one host at most; the fifth send waits in it.
    while (hanging.accepted() < 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(hanging.accepted(), 4);
  }
  // Checked before any further frame, so destroying the client must itself have taken all five
  // sends off the engine's count.
  EXPECT_FALSE(app_->engine().HasPendingWork()) << "the abandoned work is no longer counted";
  // Gives a completion that was already posted the frames it would need to run, so the zero below
  // means it was dropped and not just late.
  RunFor(*app_, 0.5);
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace ame::testing
