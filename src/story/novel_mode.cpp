#include "story/novel_mode.h"

#include <algorithm>

#include "audio/sound_player.h"
#include "core/btn.h"
#include "core/screens.h"
#include "platform/ads/ad_services.h"
#include "platform/engine/element.h"
#include "platform/engine/fields.h"
#include "story/story_script.h"
#include "story/text_fader.h"

namespace ame {

namespace {

// The video after an episode is the service's default placement; an empty name asks
// the service about that one.
constexpr const char* kDefaultVideoPlacement = "";

using F = Face;
constexpr EpisodeFaceRun kRuns01[] = {{1, F::Emi}, {3, F::Futu}, {7, F::MeClose}, {9, F::Warai}, {12, F::Emi}};
constexpr EpisodeFaceRun kRuns02[] = {{1, F::Emi},     {2, F::Fuan}, {3, F::Emi},   {4, F::Warai},
                                      {5, F::MeClose}, {9, F::Emi},  {11, F::Fuan}, {14, F::Warai}};
constexpr EpisodeFaceRun kRuns03[] = {{2, F::Emi},      {3, F::MeClose}, {4, F::Warai},    {5, F::MeClose},
                                      {9, F::Emi},      {11, F::Warai},  {13, F::MeClose}, {14, F::Fuan},
                                      {15, F::MeClose}, {17, F::Warai}};
constexpr EpisodeFaceRun kRuns04[] = {{1, F::Futu},  {4, F::Warai}, {6, F::Futu},  {8, F::MeClose},
                                      {10, F::Fuan}, {12, F::Emi},  {14, F::Warai}};
constexpr EpisodeFaceRun kRuns05[] = {{3, F::Fuan},   {6, F::Warai}, {7, F::Emi},   {10, F::MeClose}, {11, F::Fuan},
                                      {12, F::Warai}, {15, F::Emi},  {17, F::Futu}, {18, F::Warai},   {20, F::Emi}};
constexpr EpisodeFaceRun kRuns06[] = {{1, F::Futu},  {2, F::Emi},     {4, F::Fuan},   {5, F::Warai},
                                      {7, F::Fuan},  {8, F::MeClose}, {9, F::Warai},  {10, F::MeClose},
                                      {11, F::Fuan}, {12, F::Warai},  {14, F::Fuan},  {17, F::MeClose},
                                      {18, F::Emi},  {19, F::Fuan},   {20, F::Warai}, {22, F::Emi}};
constexpr EpisodeFaceRun kRuns07[] = {{2, F::Emi},   {4, F::Fuan}, {5, F::Emi},   {6, F::Fuan},   {7, F::MeClose},
                                      {10, F::Fuan}, {13, F::Emi}, {16, F::Fuan}, {18, F::Warai}, {21, F::Emi}};
constexpr EpisodeFaceRun kRuns08[] = {{1, F::Emi},  {2, F::Fuan},   {4, F::Emi},   {6, F::Warai},
                                      {7, F::Fuan}, {8, F::Warai},  {12, F::Fuan}, {14, F::MeClose},
                                      {16, F::Emi}, {18, F::Warai}, {20, F::Emi}};
constexpr EpisodeFaceRun kRuns09[] = {{2, F::Emi},   {3, F::Warai},  {5, F::Fuan},  {6, F::MeClose}, {8, F::Emi},
                                      {13, F::Fuan}, {14, F::Warai}, {16, F::Fuan}, {19, F::Emi}};
constexpr EpisodeFaceRun kRuns10[] = {{3, F::Emi},   {4, F::Fuan}, {5, F::Warai},    {6, F::Fuan}, {7, F::MeClose},
                                      {8, F::Warai}, {9, F::Emi},  {11, F::MeClose}, {13, F::Emi}, {16, F::Warai}};

// An episode ends on the closing line of its list in the script's shape.
template <size_t N>
constexpr EpisodeTable Table(int episode, EpisodeMusic music, const EpisodeFaceRun (&runs)[N]) {
  return {kStoryListShapes[static_cast<size_t>(episode - 1)].closing, music, runs, static_cast<int>(N)};
}

// Episode() finds an entry by its position, so the entries must stay in episode order; the number
// given to Table only selects the closing line.
constexpr std::array<EpisodeTable, kStoryEpisodeCount> kEpisodes{{
    Table(1, EpisodeMusic::BGM1, kRuns01),
    Table(2, EpisodeMusic::BGM2, kRuns02),
    Table(3, EpisodeMusic::BGM1, kRuns03),
    Table(4, EpisodeMusic::BGM2, kRuns04),
    Table(5, EpisodeMusic::BGM1, kRuns05),
    Table(6, EpisodeMusic::BGM2, kRuns06),
    Table(7, EpisodeMusic::BGM1, kRuns07),
    Table(8, EpisodeMusic::None, kRuns08),
    Table(9, EpisodeMusic::BGM1, kRuns09),
    Table(10, EpisodeMusic::BGM2, kRuns10),
}};

// Every line up to the closing one has its expression.
constexpr bool FacesRunToTheClosingLine() {
  // A last run that stopped short would leave the final lines without a face, and one that went
  // too far would name lines the episode does not have.
  for (const EpisodeTable& t : kEpisodes)
    if (t.runs[t.run_count - 1].last != t.closing) return false;
  return true;
}
static_assert(FacesRunToTheClosingLine());
// Tick leaves the first half at kFirstHalfEnd, so that constant has to agree with the script's own
// list shape.
static_assert(kStoryListShapes[kSecondHalfEpisode - 1].mid_copy == kFirstHalfEnd);

void Show(Element* e, bool on) {
  if (e) e->SetActive(on);
}

}  // namespace

// These strings are also the field names VisitFields uses for the face elements, so changing one
// changes which reference the screen data must supply.
std::string_view FaceName(Face face) {
  switch (face) {
    case Face::Futu:
      return "Futu";
    case Face::Emi:
      return "Emi";
    case Face::Warai:
      return "Warai";
    case Face::Fuan:
      return "Fuan";
    case Face::MeClose:
      return "MeClose";
    case Face::None:
      break;
  }
  return "";
}

std::string_view NameOnLine(int episode, int index) {
  // From the naming line on the girl's name is shown, and in later episodes on every line,
  // whatever its index.
  if (episode > kNameGivenEpisode || (episode == kNameGivenEpisode && index >= kNameGivenLine)) return kGirlName;
  return kUnknownName;
}

const EpisodeTable* Episode(int episode) {
  if (episode < 1 || episode > kStoryEpisodeCount) return nullptr;
  return &kEpisodes[static_cast<size_t>(episode - 1)];
}

Face FaceOfLine(int episode, int index) {
  const EpisodeTable* table = Episode(episode);
  if (table == nullptr || index < 1 || index > table->closing) return Face::None;
  for (int r = 0; r < table->run_count; ++r)
    if (index <= table->runs[r].last) return table->runs[r].face;
  return Face::None;
}

void NovelMode::VisitFields(FieldVisitor& f) {
  f.Label("qLabel", qLabel, true);
  f.Label("NameTab", NameTab, true);
  f.Comp("TextFader", TextFader, true);
  f.Ref("Usa", Usa, true);
  f.Ref("AllText", AllText, true);
  f.Ref("FadeStart", FadeStart, true);
  f.Ref("FadeEnd", FadeEnd, true);
  f.Ref("NextPage", NextPage, true);
  f.Ref("TextSound", TextSound, true);
  f.Ref("BGM1", BGM1, true);
  f.Ref("BGM2", BGM2, true);
  // The slot in Faces is the numeric value of the Face, and Setup indexes it the same way, so the
  // values below kFaceCount must be the named faces.
  for (int i = 0; i < kFaceCount; ++i)
    f.Ref(std::string(FaceName(static_cast<Face>(i))), Faces[static_cast<size_t>(i)], true);
  f.Ref("Haikei2", Haikei2, true);
}

Element* NovelMode::MusicElement(EpisodeMusic music) const {
  switch (music) {
    case EpisodeMusic::BGM1:
      return BGM1;
    case EpisodeMusic::BGM2:
      return BGM2;
    case EpisodeMusic::None:
      break;
  }
  return nullptr;
}

bool NovelMode::IsClosingLine() const {
  const EpisodeTable* table = Episode(state().StorySelect.StoryP);
  return table != nullptr && state().NovelMode.Index == table->closing;
}

void NovelMode::Setup() {
  Game& g = game();
  g.services.display->KeepAwake(true);
  const int e = state().StorySelect.StoryP;
  const int i = state().NovelMode.Index;
  const EpisodeTable* table = Episode(e);
  if (table == nullptr) return;

  const AllNovel* novel = AllNovel::Get();
  if (qLabel) qLabel->SetText(novel ? novel->EntryUtf8(e, i) : std::string());
  if (NameTab) NameTab->SetText(std::string(NameOnLine(e, i)));

  // Music is switched on at the opening line only, not on each line's load. An episode with
  // EpisodeMusic::None gets a null element here, which Show skips.
  if (i == 0) {
    Show(FadeStart, true);
    Show(TextSound, false);
    Show(MusicElement(table->music), true);
  }
  if (e == kSecondHalfEpisode) {
    if (i == kSecondHalfStart) {
      Show(FadeStart, true);
      Show(TextSound, false);
      Show(BGM2, true);
    }
    // Unlike the music, the second background is shown again on the load of every line after the
    // first half.
    if (i > kFirstHalfEnd) Show(Haikei2, true);
  }
  // The fade of both players starts with the closing line's load; Tick removes them once its wait
  // is over.
  if (i == table->closing) {
    Sound::BGMFade1(g);
    Sound2::BGMFade1(g);
  }
  const Face face = FaceOfLine(e, i);
  if (face != Face::None) Show(Faces[static_cast<size_t>(face)], true);
}

// Runs in every frame of a wait, so a NextPage or TextSound switched on meanwhile is off again by
// the next frame. With the fader disabled, the following tick also shows Usa.
void NovelMode::HoldWhole() {
  Show(TextSound, false);
  Show(FadeEnd, true);
  Show(NextPage, false);
  if (TextFader) TextFader->SetEnabled(false);
}

bool NovelMode::CountDown(float dt) {
  // T4 stops at zero and is not restarted here: with 0.01 left, a frame of 0.016 gives 0 and true,
  // and so does every later call.
  T4 = std::max(T4 - dt, 0.0f);
  return T4 <= 0.0f;
}

void NovelMode::Tick(float dt) {
  Game& g = game();
  GameState& s = state();
  const int e = s.StorySelect.StoryP;
  const int i = s.NovelMode.Index;

  if (TextFader == nullptr || !TextFader->enabled()) {
    Show(Usa, true);
    Show(TextSound, false);
  }

  if (IsClosingLine()) {
    HoldWhole();
    if (!CountDown(dt)) return;
    RewardedVideoService* videos = g.services.videos;
    // The video is optional: if AdsF is set, the episode is the first, or no video is ready, the
    // way to the title goes on without waiting for one.
    if (!s.Ads.AdsF && e != 1 && videos != nullptr && videos->IsReady(kDefaultVideoPlacement)) videos->ShowDefault();
    Sound::DeleteInstance(g);
    Sound2::DeleteInstance(g);
    // Both values outlive this screen, so they are reset before the title loads.
    s.StorySelect.StoryP = 0;
    s.NovelMode.Index = 0;
    LoadScreen(g, Screen::Title);
    return;
  }
  if (i == 0) {
    Show(TextSound, false);
    Show(FadeStart, true);
    Show(AllText, false);
    if (CountDown(dt)) {
      s.NovelMode.Index = i + 1;
      LoadScreen(g, Screen::Ame2);
    }
    return;
  }
  if (e == kSecondHalfEpisode && i == kFirstHalfEnd) {
    HoldWhole();
    if (CountDown(dt)) {
      // Index jumps to kSecondHalfStart instead of going up by one; the Setup after this load then
      // starts BGM2 and the fade for the second half.
      s.NovelMode.Index = kSecondHalfStart;
      LoadScreen(g, Screen::Ame2);
    }
  }
}

void Btn::NextPageStory() {
  // The first press, while the fader is still enabled, only switches it off; the next one turns
  // the page.
  if (TextFader != nullptr && TextFader->enabled()) {
    TextFader->SetEnabled(false);
    return;
  }
  // Index must change before the load, because the next Setup reads it to choose the line.
  state().NovelMode.Index += 1;
  LoadScreen(game(), Screen::Ame2);
}

void RegisterNovelMode(Game& game, ComponentRegistry& components, HandlerRegistry& handlers) {
  RegisterGameComponent<NovelMode>(components, game);
  RegisterBtnHandler(handlers, "NextPageStory", &Btn::NextPageStory);
}

}  // namespace ame
