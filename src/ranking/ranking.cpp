#include "ranking/ranking.h"

#include "core/btn.h"
#include "core/keys.h"

namespace ame {

void Btn::SaveBtn() { Save(game()); }

void Btn::Save(Game& game) { SendScore(game, Read(game.store, keys::Zikan)); }

void Btn::SendScore(Game& game, int score) {
  const std::string stored_id = Read(game.store, keys::zikan);
  RecordService* records = game.services.records;
  if (records == nullptr) {
    game.log().Line("ranking send error: no backend service");
    return;
  }
  std::shared_ptr<BackendRecord> record = records->CreateRecord("Zikan");
  record->SetInt("SoZikan", score);
  // With no stored id the record goes out without one.
  if (!stored_id.empty()) record->SetObjectId(stored_id);
  // Sends are not serialised: each save has its own record and completion.
  records->SaveAsync(record, RankingSaveCompletion(game, record));
}

void RankingSaveCompletion::operator()(const std::optional<RecordError>& error) const {
  if (error) {
    game_->log().Line("ranking send error: " + error->message);
    // A record the server no longer knows is forgotten, so that the next send creates a
    // new one; an id stored meanwhile by another send's answer is kept.
    if (error->unknown_record && Read(game_->store, keys::zikan) == rankingClass->ObjectId()) {
      Write(game_->store, keys::zikan, std::string());
      game_->store.Save();
    }
    return;
  }
  game_->log().Line("ranking send success");
  Write(game_->store, keys::zikan, rankingClass->ObjectId());
  game_->store.Save();
}

void RegisterRanking(Game& /*game*/, HandlerRegistry& handlers) { RegisterBtnHandler(handlers, "SaveBtn", &Btn::SaveBtn); }

}  // namespace ame
