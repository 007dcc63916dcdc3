// Every way a send can fail, each against a real socket: the log says "ranking send
// error", the stored id stays as it was and the game goes on.
#include <gtest/gtest.h>

#include <functional>

#include "core/btn.h"
#include "core/keys.h"
#include "platform/backend/http_record_service.h"
#include "ranking/ranking_game_support.h"
#include "ranking/raw_http_server.h"
#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

// Where a failing send goes: something that owns the socket and its endpoint.
struct Target {
  std::unique_ptr<LiveRankingServer> live;
  std::unique_ptr<RawHttpServer> raw;
  std::string endpoint;
};

struct FailureCase {
  const char* name;
  std::function<Target()> make;
  bool on_update;  // also fails an update (the others concern only the id a create answers)
};

Target Raw(std::optional<std::string> reply) {
  Target t;
  t.raw = std::make_unique<RawHttpServer>(std::move(reply));
  t.endpoint = t.raw->endpoint();
  return t;
}
Target Answer(const std::string& status_line, const std::string& body) {
  return Raw(RawHttpServer::Reply(status_line, body));
}

const FailureCase kCases[] = {
    {"ServerDown",
     [] {
       Target t;
       t.endpoint = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
       return t;
     },
     true},
    {"WrongKey",
     [] {
       Target t;
       t.live = std::make_unique<LiveRankingServer>("the-server-has-another-key");
       t.endpoint = t.live->endpoint();
       return t;
     },
     true},
    {"HangingServer", [] { return Raw(std::nullopt); }, true},
    {"Status500", [] { return Answer("500 Internal Server Error", R"({"error":"boom"})"); }, true},
    {"Status302", [] { return Answer("302 Found", ""); }, true},
    // A 404 on a create (a wrong path) is an error like any other; on an update it means the
    // record is gone, which the send tests cover.
    {"Status404", [] { return Answer("404 Not Found", R"({"error":"not found"})"); }, false},
    {"BodyNotJson", [] { return Answer("201 Created", "<html>welcome</html>"); }, true},
    {"BodyEmpty", [] { return Answer("201 Created", ""); }, true},
    {"BodyJsonArray", [] { return Answer("201 Created", R"([{"objectId":"abc"}])"); }, true},
    {"AnswerTooLong",
     [] { return Answer("201 Created", R"({"objectId":"abc","pad":")" + std::string(64 * 1024, 'x') + "\"}"); },
     true},
    {"ObjectIdMissing", [] { return Answer("201 Created", R"({"createdAt":"now"})"); }, false},
    {"ObjectIdNotText", [] { return Answer("201 Created", R"({"objectId":12345})"); }, false},
    {"ObjectIdNull", [] { return Answer("201 Created", R"({"objectId":null})"); }, false},
    {"ObjectIdEmpty", [] { return Answer("201 Created", R"({"objectId":""})"); }, false},
    {"ObjectIdWithSlashes", [] { return Answer("201 Created", R"({"objectId":"../../admin"})"); }, false},
    {"ObjectIdWithQuery", [] { return Answer("201 Created", R"({"objectId":"abc?x=1"})"); }, false},
    {"ObjectIdNonAscii", [] { return Answer("201 Created", R"({"objectId":"ab\u3042c"})"); }, false},
    {"ObjectIdTooLong", [] { return Answer("201 Created", R"({"objectId":")" + std::string(65, 'a') + "\"}"); }, false},
};

struct Mode {
  const char* name;
  std::string stored;  // the id in the store before the send ("" for none)
};

class RankingFailureTest : public ::testing::TestWithParam<std::tuple<FailureCase, Mode>> {
 protected:
  void SetUp() override {
    const auto& [failure, mode] = GetParam();
    target_ = failure.make();
    app_ = MakeRankingGame(save_.path(), target_.endpoint, kTestRankingKey);
    ASSERT_NE(app_, nullptr);
    // The game's own client, with time-outs short enough for a test.
    HttpRecordOptions options{target_.endpoint, kTestRankingKey};
    options.connect_timeout_ms = 1000;
    options.total_timeout_ms = 1500;
    client_ = MakeHttpRecordService(app_->engine(), options);
    app_->game().services.records = client_.get();
    if (!mode.stored.empty()) {
      Write(app_->store(), keys::zikan, mode.stored);
      app_->store().Save();
    }
  }

  Target target_;
  TempDir save_;
  std::unique_ptr<GameApp> app_;
  std::unique_ptr<RecordService> client_;  // goes before the game's engine
};

TEST_P(RankingFailureTest, LogsAnErrorKeepsTheIdAndPlaysOn) {
  const Mode& mode = std::get<1>(GetParam());
  Write(app_->store(), keys::Zikan, 61);
  Btn::Save(app_->game());
  ASSERT_TRUE(PumpUntilAnswered(*app_)) << "the send never finished";

  EXPECT_EQ(CountLog(*app_, "ranking send error"), 1);
  EXPECT_EQ(CountLog(*app_, "ranking send success"), 0);
  EXPECT_EQ(StoredId(*app_), mode.stored);
  EXPECT_EQ(app_->store().Has(keys::zikan.name), !mode.stored.empty());
  EXPECT_EQ(CountLog(*app_, kTestRankingKey), 0) << "the key must never reach the log";

  // The game goes on: frames run, the screen stays, and the next send tries again.
  const std::string screen = app_->engine().screen_name();
  const uint64_t frames = app_->engine().frame_count();
  RunFor(*app_, 1.0);
  EXPECT_GT(app_->engine().frame_count(), frames);
  EXPECT_EQ(app_->engine().screen_name(), screen);
  Btn::Save(app_->game());
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  EXPECT_EQ(CountLog(*app_, "ranking send error"), 2);
  EXPECT_EQ(StoredId(*app_), mode.stored);
}

// Every case on a create; those that are not about the new id on an update too.
std::vector<std::tuple<FailureCase, Mode>> AllSends() {
  std::vector<std::tuple<FailureCase, Mode>> out;
  for (const FailureCase& c : kCases) {
    out.emplace_back(c, Mode{"Create", ""});
    if (c.on_update) out.emplace_back(c, Mode{"Update", "AbCdEfGhIjKlMnOpQrStUv"});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Sends, RankingFailureTest, ::testing::ValuesIn(AllSends()),
    [](const ::testing::TestParamInfo<RankingFailureTest::ParamType>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "_" + std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace ame::testing
