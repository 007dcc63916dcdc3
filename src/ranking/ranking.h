// The play-time ranking: the stored play time is sent to the backend record of this
// device, created by the first successful send and updated by every later one.
#pragma once

#include <memory>
#include <optional>

#include "core/game.h"
#include "platform/backend/record_service.h"

namespace ame {

// What a save of the ranking record does when the service answers. It holds the record
// and reaches only the store and the log, so it still works after a screen change.
class RankingSaveCompletion {
 public:
  RankingSaveCompletion(Game& game, std::shared_ptr<BackendRecord> record)
      : game_(&game), rankingClass(std::move(record)) {}

  void operator()(const std::optional<RecordError>& error) const;

 private:
  Game* game_;

 public:
  std::shared_ptr<BackendRecord> rankingClass;
};

// Adds the ranking's button handler ("SaveBtn").
void RegisterRanking(Game& game, HandlerRegistry& handlers);

}  // namespace ame
