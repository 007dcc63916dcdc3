/*
 * Keeps one sound player of each kind alive across screen loads and fades or removes it on
 * request. The shared operations take a Kind, whose member pointer picks the slot in GameState
 * that records the survivor, so rain and music run through the same code. Audio closes the music's
 * loop: once its source is not playing, it removes the survivor and raises a flag.
 */
#include "audio/sound_player.h"

#include "platform/audio/audio.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"

namespace ame {

namespace {
constexpr float kCreateFadeSeconds = 2.0f;
constexpr float kFadeOutSeconds = 3.0f;
constexpr float kFadeUpSeconds = 2.0f;

bool HasSurvivor(Game& game, const SoundPlayerClassState& s) {
  return s.Instance != 0 && game.engine.LiveComponent(s.Instance) != nullptr;
}
}  // namespace

AudioSource* SoundPlayer::LookUpSource(Game& game, const Kind& kind) {
  Element* element = game.engine.Find(kind.element_name);
  AudioSource* source = element ? element->GetComponentInChildren<AudioSource>() : nullptr;
  (game.state.*kind.state).Source = source ? source->id() : 0;
  return source;
}

void SoundPlayer::Setup() {
  Game& g = game();
  const Kind& k = kind();
  // Look-up and fade-in come before the singleton check: after a reload they may find
  // the survivor's source, which brings a faded survivor back up.
  if (AudioSource* source = LookUpSource(g, k)) FadeVolume(g.engine, *source, k.fade_in_target, kCreateFadeSeconds);
  SoundPlayerClassState& s = g.state.*k.state;
  // An id whose component is gone counts as no survivor, so this player then takes over the slot.
  // Discarding removes the whole owning element.
  if (HasSurvivor(g, s) && s.Instance != id()) {
    g.engine.Discard(&owner());
    return;
  }
  s.Instance = id();
  g.engine.MarkSurvive(&owner());
}

void SoundPlayer::FadeTo(Game& game, const Kind& kind, float target, float seconds) {
  // Without a live survivor nothing fades, even if an element of that name exists.
  if (!HasSurvivor(game, game.state.*kind.state)) return;
  if (AudioSource* source = LookUpSource(game, kind)) FadeVolume(game.engine, *source, target, seconds);
}

void SoundPlayer::Delete(Game& game, const Kind& kind) {
  SoundPlayerClassState& s = game.state.*kind.state;
  if (Component* player = s.Instance ? game.engine.LiveComponent(s.Instance) : nullptr)
    game.engine.Discard(&player->owner());
  // Cleared even when the player was already gone, so the next one set up becomes the survivor.
  s.Instance = 0;
}

const SoundPlayer::Kind& Sound::Rain() {
  // Creation fades the rain to 0.8, whereas BGMFade2 raises it to 1.
  static const Kind kind{"雨", 0.8f, &GameState::Sound};
  return kind;
}
void Sound::BGMFade1(Game& game) { FadeTo(game, Rain(), 0.0f, kFadeOutSeconds); }
void Sound::BGMFade2(Game& game) { FadeTo(game, Rain(), 1.0f, kFadeUpSeconds); }
void Sound::DeleteInstance(Game& game) { Delete(game, Rain()); }

const SoundPlayer::Kind& Sound2::Music() {
  static const Kind kind{"音楽", 1.0f, &GameState::Sound2};
  return kind;
}
void Sound2::BGMFade1(Game& game) { FadeTo(game, Music(), 0.0f, kFadeOutSeconds); }
void Sound2::BGMFade2(Game& game) { FadeTo(game, Music(), 1.0f, kFadeUpSeconds); }
void Sound2::DeleteInstance(Game& game) { Delete(game, Music()); }

void Audio::VisitFields(FieldVisitor& f) { f.Comp("audio", audio, /*required=*/true); }

void Audio::Setup() { audio_id_ = audio ? audio->id() : 0; }

void Audio::Tick(float) {
  // The id was taken from an AudioSource, so the cast holds. While nothing plays, the steps below
  // repeat each tick, which Delete tolerates because Instance is 0 by then.
  auto* source = static_cast<AudioSource*>(audio_id_ ? game().engine.LiveComponent(audio_id_) : nullptr);
  if (source != nullptr && source->IsPlaying()) return;
  Sound2::DeleteInstance(game());
  state().Ame.MusicStopF = true;
}

void RegisterSoundPlayers(Game& game, ComponentRegistry& components) {
  RegisterGameComponent<Sound>(components, game);
  RegisterGameComponent<Sound2>(components, game);
  RegisterGameComponent<Audio>(components, game);
}

}  // namespace ame
