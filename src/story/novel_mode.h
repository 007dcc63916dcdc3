// NovelMode: the controller of the novel screen "Ame2", which plays one line of the
// chosen episode per load. The set-up draws the line (text, the girl's expression, the
// opening fade and music on line 0, the second background of episode 8), the tick ends
// the lines that advance by themselves and the episode, and Btn.NextPageStory completes a
// running reveal or goes on to the next line.
#pragma once

#include <array>
#include <string_view>

#include "core/game.h"

namespace ame {

class TextFader;
class TextLabel;

// The girl's five expressions, in the order of the screen's elements.
enum class Face { None = -1, Futu = 0, Emi, Warai, Fuan, MeClose };
inline constexpr int kFaceCount = 5;
std::string_view FaceName(Face face);

enum class EpisodeMusic { None, BGM1, BGM2 };

// One episode: the line on which it ends, its music on line 0, and its expressions as
// runs: each run shows `face` up to and including line `last`.
struct EpisodeFaceRun {
  int last;
  Face face;
};
struct EpisodeTable {
  int closing;
  EpisodeMusic music;
  const EpisodeFaceRun* runs;
  int run_count;
};

// Episode 1..10, else nullptr.
const EpisodeTable* Episode(int episode);
// The expression of line `index` of `episode`; None on line 0, past the closing line and
// for episodes without a table.
Face FaceOfLine(int episode, int index);

// She gives her name on this line; until then the name tab does not know it.
inline constexpr int kNameGivenEpisode = 2;
inline constexpr int kNameGivenLine = 4;
inline constexpr std::string_view kGirlName = "ひより";
inline constexpr std::string_view kUnknownName = "？？？";
// What the name tab reads on line `index` of `episode`.
std::string_view NameOnLine(int episode, int index);

inline constexpr int kSecondHalfEpisode = 8;
inline constexpr int kFirstHalfEnd = 6;     // self-advancing copy of the line before it
inline constexpr int kSecondHalfStart = 7;  // the opening again, with BGM2 and Haikei2

class NovelMode : public GameComponent {
 public:
  static constexpr const char* kTypeName = "NovelMode";
  using GameComponent::GameComponent;
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& fields) override;
  void Setup() override;
  void Tick(float dt) override;

  // Countdown of a line that advances by itself and of the end of an episode.
  float T4 = 4.0f;

  TextLabel* qLabel = nullptr;
  TextLabel* NameTab = nullptr;
  ame::TextFader* TextFader = nullptr;
  Element* Usa = nullptr;
  Element* AllText = nullptr;
  Element* FadeStart = nullptr;
  Element* FadeEnd = nullptr;
  Element* NextPage = nullptr;
  Element* TextSound = nullptr;
  Element* BGM1 = nullptr;
  Element* BGM2 = nullptr;
  std::array<Element*, kFaceCount> Faces{};  // Futu, Emi, Warai, Fuan, MeClose
  Element* Haikei2 = nullptr;

 private:
  bool IsClosingLine() const;
  // The line is shown whole under the exit fade, with no way to go on by tapping.
  void HoldWhole();
  // Counts T4 down; true in the frame in which it reaches 0.
  bool CountDown(float dt);
  Element* MusicElement(EpisodeMusic music) const;
};

void RegisterNovelMode(Game& game, ComponentRegistry& components, HandlerRegistry& handlers);

}  // namespace ame
