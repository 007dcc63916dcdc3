// The rewarded video on stage one (Btn.RewardedShowAd, Btn.HandleShowResult) and the ad
// switch (Btn.AdsClearBtn), which turns advertising off until the process ends.
#pragma once

#include "core/game.h"

namespace ame {

// The placement that the watch control shows.
inline constexpr const char* kRewardedPlacement = "rewardedVideo";

void RegisterRewardedVideoHandlers(Game& game, HandlerRegistry& handlers);

}  // namespace ame
