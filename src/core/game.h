// What every game component and handler can reach: the engine, the services, the
// progress store, the configuration and the cross-screen state of this process.
#pragma once

#include <memory>

#include "core/game_state.h"
#include "platform/config/config.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"

namespace ame {

struct Game {
  Game(Engine& engine_ref, ProgressStore& store_ref, const Config& config_ref)
      : engine(engine_ref), services(engine_ref.services()), store(store_ref), config(config_ref) {}
  Engine& engine;
  Services& services;
  ProgressStore& store;
  const Config& config;
  GameState state;

  Log& log() const { return *services.log; }
  Random& random() const { return *services.random; }
};

// Base of the game's components: they are made with the Game they belong to.
class GameComponent : public Component {
 public:
  explicit GameComponent(Game& game) : game_(game) {}
  Game& game() const { return game_; }

 protected:
  GameState& state() const { return game_.state; }
  ProgressStore& store() const { return game_.store; }

 private:
  Game& game_;
};

template <class T>
void RegisterGameComponent(ComponentRegistry& registry, Game& game) {
  registry.Register(T::kTypeName, [&game] { return std::make_unique<T>(game); });
}

}  // namespace ame
