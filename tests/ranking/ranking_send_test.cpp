// The play-time send through the real client against the real ranking server.
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "core/btn.h"
#include "core/keys.h"
#include "platform/backend/http_record_service.h"
#include "platform/engine/element.h"
#include "ranking/ranking_game_support.h"
#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

class RankingSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started());
    app_ = MakeRankingGame(save_.path(), server_.endpoint(), kTestRankingKey);
    ASSERT_NE(app_, nullptr);
  }

  Game& game() { return app_->game(); }
  // The server's clock keeps pace with play, as for a player who plays without a break:
  // the server refuses a play time that grew faster than time passed.
  void SetPlayTime(int minutes) {
    now_ = start_ + int64_t{minutes} * 60;
    Write(app_->store(), keys::Zikan, minutes);
    app_->store().Save();
  }
  // Sends as the stage's minute tick does, and waits for the answer.
  void SaveAndWait() {
    Btn::Save(game());
    ASSERT_TRUE(PumpUntilAnswered(*app_));
  }
  std::optional<int32_t> ServerValue(const std::string& id) { return server_.storage().Get(id); }

  const int64_t start_ = ranking::SystemClock();
  std::atomic<int64_t> now_{start_};
  LiveRankingServer server_{kTestRankingKey, 16, StorageKind::kSqlite, [this] { return now_.load(); }};
  TempDir save_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(RankingSendTest, FirstSendCreatesRecordAndKeepsItsIdInTheSavedStore) {
  // Nothing stored: the play time sent is 0 and the save creates the record.
  Btn::Save(game());
  EXPECT_EQ(StoredId(*app_), "") << "the id arrives only with the answer";
  ASSERT_TRUE(PumpUntilAnswered(*app_));

  EXPECT_EQ(CountLog(*app_, "ranking send success"), 1);
  EXPECT_EQ(CountLog(*app_, "ranking send error"), 0);
  const std::string id = StoredId(*app_);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(server_.storage().Count(), 1);
  EXPECT_EQ(ServerValue(id), 0);

  // The completion saved the store: a new process on the same save finds the id.
  app_.reset();
  app_ = MakeRankingGame(save_.path(), server_.endpoint(), kTestRankingKey);
  ASSERT_NE(app_, nullptr);
  EXPECT_EQ(StoredId(*app_), id);
}

TEST_F(RankingSendTest, LaterSendsUpdateTheSameRecord) {
  SetPlayTime(5);
  SaveAndWait();
  const std::string id = StoredId(*app_);
  ASSERT_FALSE(id.empty());

  SetPlayTime(75);
  SaveAndWait();
  SetPlayTime(76);
  SaveAndWait();

  EXPECT_EQ(StoredId(*app_), id);
  EXPECT_EQ(server_.storage().Count(), 1);
  EXPECT_EQ(ServerValue(id), 76);
  EXPECT_EQ(CountLog(*app_, "ranking send success"), 3);
}

TEST_F(RankingSendTest, EmptyStoredIdCreatesAnotherRecord) {
  SetPlayTime(10);
  SaveAndWait();
  const std::string first = StoredId(*app_);
  ASSERT_FALSE(first.empty());

  Write(app_->store(), keys::zikan, std::string());
  SetPlayTime(11);
  SaveAndWait();

  const std::string second = StoredId(*app_);
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(server_.storage().Count(), 2);
  EXPECT_EQ(ServerValue(first), 10);
  EXPECT_EQ(ServerValue(second), 11);
}

TEST_F(RankingSendTest, TwoSendsBeforeTheFirstIdIsStoredBothCreateAndTheLastStoredIdIsUsed) {
  Btn::SendScore(game(), 20);
  Btn::SendScore(game(), 30);
  ASSERT_TRUE(PumpUntilAnswered(*app_));

  EXPECT_EQ(CountLog(*app_, "ranking send success"), 2);
  EXPECT_EQ(server_.storage().Count(), 2);
  const std::vector<ranking::ZikanEntry> both = server_.storage().Top(10);
  ASSERT_EQ(both.size(), 2u);
  const std::string kept = StoredId(*app_);
  EXPECT_TRUE(kept == both[0].object_id || kept == both[1].object_id) << kept;

  // Whichever completion ran last, its id is the one the next send updates (twenty
  // minutes later, so that 40 is a time either record may reach).
  now_ += 20 * 60;
  Btn::SendScore(game(), 40);
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  EXPECT_EQ(server_.storage().Count(), 2);
  EXPECT_EQ(ServerValue(kept), 40);
  EXPECT_EQ(StoredId(*app_), kept);
}

// The server's database was replaced: the stored id names nothing there any more. The
// update's 404 makes the game forget it, and the next send creates a new record.
TEST_F(RankingSendTest, AnIdTheServerNoLongerKnowsIsForgottenAndTheNextSendCreatesARecord) {
  SetPlayTime(30);
  SaveAndWait();
  const std::string old_id = StoredId(*app_);
  ASSERT_FALSE(old_id.empty());

  LiveRankingServer replaced;
  ASSERT_TRUE(replaced.started());
  std::unique_ptr<RecordService> client =
      MakeHttpRecordService(app_->engine(), HttpRecordOptions{replaced.endpoint(), kTestRankingKey});
  game().services.records = client.get();

  SetPlayTime(31);
  SaveAndWait();
  EXPECT_EQ(CountLog(*app_, "ranking send error"), 1);
  EXPECT_EQ(StoredId(*app_), "") << "the dead id is forgotten";
  EXPECT_EQ(replaced.storage().Count(), 0);

  SetPlayTime(32);
  SaveAndWait();
  const std::string new_id = StoredId(*app_);
  ASSERT_FALSE(new_id.empty());
  EXPECT_EQ(replaced.storage().Count(), 1);
  EXPECT_EQ(replaced.storage().Get(new_id), 32);

  // From then on the new record is updated, and a new process on the save keeps it.
  SetPlayTime(33);
  SaveAndWait();
  EXPECT_EQ(StoredId(*app_), new_id);
  EXPECT_EQ(replaced.storage().Count(), 1);
  EXPECT_EQ(replaced.storage().Get(new_id), 33);
  game().services.records = nullptr;
  client.reset();
  app_.reset();
  app_ = MakeRankingGame(save_.path(), replaced.endpoint(), kTestRankingKey);
  ASSERT_NE(app_, nullptr);
  EXPECT_EQ(StoredId(*app_), new_id);
}

TEST_F(RankingSendTest, ADeadIdsAnswerKeepsAnIdStoredMeanwhile) {
  Write(app_->store(), keys::zikan, std::string("NoSuchRecordOnThisServer"));
  SetPlayTime(7);
  Btn::Save(game());
  // Another send's answer stored a fresh id before this one's 404 arrives.
  Write(app_->store(), keys::zikan, std::string("AFresherIdFromAnotherSend"));
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  EXPECT_EQ(CountLog(*app_, "ranking send error"), 1);
  EXPECT_EQ(StoredId(*app_), "AFresherIdFromAnotherSend");
}

// A control on the current screen that carries a Btn, as a screen file would give it.
Element* SaveControl(GameApp& app) {
  Element* root = app.engine().screen_root();
  auto control = std::make_unique<Element>(app.engine(), "RankingSave");
  control->AddComponent(std::make_unique<Btn>(app.game()));
  return root->AddChild(std::move(control));
}

TEST_F(RankingSendTest, SaveBtnIsRegisteredAndSendsTheStoredPlayTime) {
  const HandlerRegistry::Handler* handler = app_->engine().handlers().Find("SaveBtn");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->required_component, "Btn");

  SetPlayTime(123);
  Element* control = SaveControl(*app_);
  ASSERT_TRUE(app_->engine().RunHandler("SaveBtn", *control));
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  EXPECT_EQ(ServerValue(StoredId(*app_)), 123);
}

TEST_F(RankingSendTest, CompletionAfterAScreenChangeStillStoresTheId) {
  SetPlayTime(9);
  const std::string from = app_->engine().screen_name();
  Element* control = SaveControl(*app_);
  ASSERT_TRUE(app_->engine().RunHandler("SaveBtn", *control));
  // The pressed control and its Btn go with the screen before any answer can arrive
  // (answers run in step 4 of a frame, the load in step 1).
  const uint64_t loads = app_->engine().loads();
  app_->engine().LoadScreen("Ame");
  ASSERT_TRUE(PumpUntilAnswered(*app_));

  EXPECT_GT(app_->engine().loads(), loads);
  EXPECT_NE(app_->engine().screen_name(), from);
  EXPECT_EQ(CountLog(*app_, "ranking send success"), 1);
  const std::string id = StoredId(*app_);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(ServerValue(id), 9);
}

TEST_F(RankingSendTest, ManySendsInFlightAtOnceAllArrive) {
  // Sends are not serialised: each one has its own record and completion.
  SetPlayTime(1);
  SaveAndWait();
  const std::string id = StoredId(*app_);
  now_ += 40 * 60;
  for (int minute = 2; minute <= 40; ++minute) Btn::SendScore(game(), minute);
  ASSERT_TRUE(PumpUntilAnswered(*app_));
  // A send overtaken by a later, higher one is refused (the record never goes down) and
  // only logged; every send is answered one way or the other.
  const int successes = CountLog(*app_, "ranking send success");
  EXPECT_EQ(successes + CountLog(*app_, "ranking send error"), 40);
  EXPECT_GE(successes, 2);
  EXPECT_EQ(server_.storage().Count(), 1);
  EXPECT_EQ(ServerValue(id), 40) << "the highest time cannot be refused";
  EXPECT_EQ(StoredId(*app_), id);
}

}  // namespace
}  // namespace ame::testing
