// The notice the player sees over every screen while progress cannot be saved (a full
// disk, a read-only save folder): shown from the first failed save until one succeeds.
#pragma once

#include <memory>

#include "platform/engine/engine.h"

namespace ame {

class ProgressStore;

class SaveNotice : public Overlay {
 public:
  static constexpr const char* kTitle = "進行を保存できません";
  static constexpr const char* kHint = "保存先の空き容量と書き込みの権限を確かめてください";

  SaveNotice(Engine& engine, const ProgressStore& store);
  ~SaveNotice() override;
  SaveNotice(const SaveNotice&) = delete;
  SaveNotice& operator=(const SaveNotice&) = delete;

  Element* OverlayRoot() override { return root_.get(); }
  // Once a frame: follows the store.
  void Update();
  bool shown() const;

 private:
  Engine& engine_;
  const ProgressStore& store_;
  std::unique_ptr<Element> root_;
  Element* band_ = nullptr;
};

}  // namespace ame
