// The headless game pointed at a ranking endpoint, with a pump that waits (a bounded
// real time) for the service's answers and delivers them as the frame loop does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/keys.h"
#include "support/test_app.h"

namespace ame::testing {

inline std::unique_ptr<GameApp> MakeRankingGame(const std::string& save_dir, const std::string& endpoint,
                                                const std::string& key) {
  TestAppOptions options;
  options.config.ranking_endpoint = endpoint;
  options.config.ranking_app_key = key;
  std::unique_ptr<GameApp> app = MakeTestApp(save_dir, options);
  if (app) {
    app->Start();
    app->Frame(1.0f / 60.0f);
  }
  return app;
}

// Frames without game time until no request is under way, then one more that runs the
// completions posted last. False if work is still pending after `limit`.
inline bool PumpUntilAnswered(GameApp& app, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (app.engine().HasPendingWork()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.Frame(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  app.Frame(0.0f);
  return true;
}

inline int CountLog(const GameApp& app, const std::string& text) {
  int n = 0;
  for (const std::string& line : const_cast<GameApp&>(app).log().Lines()) n += line.find(text) != std::string::npos;
  return n;
}

inline std::string StoredId(GameApp& app) { return Read(app.store(), keys::zikan); }

}  // namespace ame::testing
