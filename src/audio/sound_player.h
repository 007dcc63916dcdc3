// The two sound players that keep playing across screen loads: Sound (the rain, under
// the element "雨") and Sound2 (the music, under "音楽"). The first player of a kind
// becomes the survivor; copies that later screens bring are discarded on creation.
#pragma once

#include "core/game.h"

namespace ame {

class AudioSource;

class SoundPlayer : public GameComponent {
 public:
  using GameComponent::GameComponent;
  void Setup() override;

 protected:
  struct Kind {
    const char* element_name;
    float fade_in_target;
    SoundPlayerClassState GameState::*state;
  };
  virtual const Kind& kind() const = 0;

  // The class-level operations, shared by both kinds.
  static void FadeTo(Game& game, const Kind& kind, float target, float seconds);
  static void Delete(Game& game, const Kind& kind);
  static AudioSource* LookUpSource(Game& game, const Kind& kind);
};

class Sound : public SoundPlayer {
 public:
  static constexpr const char* kTypeName = "Sound";
  using SoundPlayer::SoundPlayer;
  std::string_view TypeName() const override { return kTypeName; }
  static void BGMFade1(Game& game);  // fade out to 0 over 3 s
  static void BGMFade2(Game& game);  // fade up to 1 over 2 s
  static void DeleteInstance(Game& game);
  static const Kind& Rain();

 protected:
  const Kind& kind() const override { return Rain(); }
};

class Sound2 : public SoundPlayer {
 public:
  static constexpr const char* kTypeName = "Sound2";
  using SoundPlayer::SoundPlayer;
  std::string_view TypeName() const override { return kTypeName; }
  static void BGMFade1(Game& game);
  static void BGMFade2(Game& game);
  static void DeleteInstance(Game& game);
  static const Kind& Music();

 protected:
  const Kind& kind() const override { return Music(); }
};

// Watches the music source; when it is not playing, the music player is discarded and
// stage one is told to choose a new track.
class Audio : public GameComponent {
 public:
  static constexpr const char* kTypeName = "Audio";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  AudioSource* audio = nullptr;

 private:
  uint64_t audio_id_ = 0;  // the watched source, looked up by id so a discarded one reads as stopped
};

void RegisterSoundPlayers(Game& game, ComponentRegistry& components);
// Btn.SceneF and Btn.StoryF1 (audio/menu_fades.cpp).
void RegisterMenuFades(HandlerRegistry& handlers);

}  // namespace ame
