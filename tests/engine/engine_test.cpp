// The engine's own rules: deferred loads, survivors, discards during a frame, the frame
// order, component hooks, delayed calls, tweens and the main-thread queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/screen_loader.h"
#include "support/test_app.h"

namespace ame {
namespace {

// Writes every hook it sees into a shared journal, tagged with its `tag` field.
std::vector<std::string>* g_journal = nullptr;

class Recorder : public Component {
 public:
  static constexpr const char* kTypeName = "Recorder";
  std::string_view TypeName() const override { return kTypeName; }
  void VisitFields(FieldVisitor& f) override {
    f.Text("tag", tag);
    f.Text("loadOnTick", load_on_tick);
    // In the screen file this field is text, a path such as "second" or "Box/Gone". The loader
    // turns it into the element and refuses the screen when nothing matches, as the "reference to
    // nothing" case checks.
    f.Ref("discardOnTick", discard_on_tick);
    f.Text("loadOnPress", load_on_press);
  }
  void Setup() override { Note("setup"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void Tick(float) override {
    Note("tick");
    if (!load_on_tick.empty()) {
      // The request does not end the tick. The note that follows lands in the journal and shows
      // that the rest of the method still ran on the old screen.
      engine().LoadScreen(load_on_tick);
      Note("after-load-request");
    }
    if (discard_on_tick) {
      engine().Discard(discard_on_tick);
      // Cleared so that later ticks neither discard the element a second time nor use a pointer
      // whose element is gone.
      discard_on_tick = nullptr;
    }
  }
  // Answers delayed calls by name. Returning false for an unknown name is what leads to the
  // "Recorder.NoSuchThing" log entry that the delayed-call test looks for.
  bool InvokeMethod(std::string_view method) override {
    if (method != "Ping") return false;
    Note("ping");
    return true;
  }
  void Note(const std::string& what) {
    // The journal pointer is set only while a fixture is alive, so a hook that runs outside that
    // time writes nothing.
    if (g_journal) g_journal->push_back(tag + ":" + what);
  }
  std::string tag;
  std::string load_on_tick;
  std::string load_on_press;
  Element* discard_on_tick = nullptr;
};

// Makes its element outlive screen loads by marking it in Setup. An element that is never shown is
// therefore never marked, because Setup waits for the first time it is active.
class Survivor : public Component {
 public:
  static constexpr const char* kTypeName = "Survivor";
  std::string_view TypeName() const override { return kTypeName; }
  void Setup() override { engine().MarkSurvive(&owner()); }
};

// Gives each test its own engine over a temporary data folder. Tests write small screen files,
// drive frames by hand with a fixed step, and compare the hooks noted by Recorder with the
// expected order.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    std::filesystem::create_directories(dir_.File("screens"));
    std::filesystem::create_directories(dir_.File("assets/ui"));
    // The picture only has to exist. With it in place, the "two drawables" case is refused for
    // having both a colour and an image, not for a missing asset.
    std::ofstream(dir_.File("assets/ui/pic.png")) << "not really a png";
    components_.Register(Recorder::kTypeName, [] { return std::make_unique<Recorder>(); });
    components_.Register(Survivor::kTypeName, [] { return std::make_unique<Survivor>(); });
    // Naming Recorder here makes it a requirement of the handler: the loader refuses an element
    // that uses "Note" without that component. That is why the GetComponent result is used without
    // a null check.
    handlers_.Register("Note", Recorder::kTypeName, [](Element& e) {
      auto* r = e.GetComponent<Recorder>();
      r->Note("press");
      if (!r->load_on_press.empty()) r->engine().LoadScreen(r->load_on_press);
    });
    log_.set_echo(false);
    services_.log = &log_;
    services_.random = &random_;
    loader_ = std::make_unique<ScreenLoader>(components_, handlers_, dir_.File("screens"), dir_.File("assets"));
    engine_ = std::make_unique<Engine>(services_, components_, handlers_, *loader_);
    g_journal = &journal_;
  }
  // The engine must go first. journal_ is declared last and would be destroyed before engine_, so
  // without this reset a hook run during the engine's teardown could write through g_journal into
  // a dead vector.
  ~EngineTest() override {
    engine_.reset();
    g_journal = nullptr;
  }

  // Writes a screen file from a comma-separated run of JSON elements. The name goes into both the
  // file name and the "screen" key, because the loader refuses a file where they differ. The
  // temporary stream closes at the end of the statement, so the file is complete before a load
  // reads it.
  void Screen(const std::string& name, const std::string& elements) {
    std::ofstream(dir_.File("screens/" + name + ".json"))
        << R"({"screen": ")" << name << R"(", "elements": [)" << elements << "]}";
  }
  // Builds the JSON of one element with a Recorder. `extra` goes inside the component object and
  // `element_extra` after the components list, so each must start with its own comma. For example,
  // Rec("a", "a", R"(, "loadOnTick": "B")") yields a component with type, tag "a" and loadOnTick
  // "B".
  static std::string Rec(const std::string& name, const std::string& tag, const std::string& extra = "",
                         const std::string& element_extra = "") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Recorder", "tag": ")" + tag + "\"" + extra +
           "}]" + element_extra + "}";
  }
  // LoadScreen only records the request; the frame applies it and then ticks the new screen once.
  // After this call the journal already holds set-up, enable and tick entries, which is why many
  // tests call Take() next.
  void Load(const std::string& name) {
    engine_->LoadScreen(name);
    engine_->Frame(0.1f);
  }
  // Hands over the entries and leaves the journal empty, so each check sees only what happened
  // since the previous call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(journal_);
    return out;
  }

  testing::TempDir dir_;
  ComponentRegistry components_;
  HandlerRegistry handlers_;
  Log log_;
  Random random_{1};
  Services services_;
  std::unique_ptr<ScreenLoader> loader_;
  std::unique_ptr<Engine> engine_;
  std::vector<std::string> journal_;
};

using Journal = std::vector<std::string>;

TEST_F(EngineTest, LoadIsDeferredTheRequestingTickRunsOnAndTheLastRequestWins) {
  // "a" comes first in the file and ticks first, so its request for B is replaced by the request
  // for C from "a2". B is never set up, and no "b:" entry may appear.
  Screen("A", Rec("a", "a", R"(, "loadOnTick": "B")") + "," + Rec("a2", "a2", R"(, "loadOnTick": "C")"));
  Screen("B", Rec("b", "b"));
  Screen("C", Rec("c", "c"));
  engine_->LoadScreen("A");
  engine_->Frame(0.1f);  // A is set up, then both tick and ask for a load; the later one wins
  EXPECT_EQ(Take(), (Journal{"a:setup", "a:enable", "a2:setup", "a2:enable", "a:tick", "a:after-load-request",
                             "a2:tick", "a2:after-load-request"}));
  EXPECT_EQ(engine_->screen_name(), "A");
  EXPECT_TRUE(engine_->load_pending());
  engine_->Frame(0.1f);
  EXPECT_EQ(engine_->screen_name(), "C");
  // The old screen's components are told they are gone, then C is set up and ticks.
  EXPECT_EQ(Take(), (Journal{"a:disable", "a2:disable", "c:setup", "c:enable", "c:tick"}));
}

TEST_F(EngineTest, SurvivorsOutliveLoadsAndEverythingElseIsDiscarded) {
  Screen("A", R"({"name": "Keeper", "components": [{"type": "Survivor"}, {"type": "Recorder", "tag": "k"}]},)" +
                  Rec("plain", "p"));
  Screen("B", Rec("b", "b"));
  Load("A");
  Load("B");
  EXPECT_EQ(engine_->FindPath("plain"), nullptr);
  ASSERT_NE(engine_->Find("Keeper"), nullptr);
  EXPECT_TRUE(engine_->Find("Keeper")->survives());
  // Drops the entries of both loads so that the next check covers a single frame.
  Take();
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"b:tick", "k:tick"}));  // the screen first, then survivors
  // Counted before the discard, as the element is hidden from look-ups at once but leaves the
  // count by the end of the next frame. Keeper has no children, so the difference is exactly one.
  const size_t before = engine_->ElementCount();
  engine_->Discard(engine_->Find("Keeper"));
  EXPECT_EQ(engine_->Find("Keeper"), nullptr);  // gone from look-ups at once
  engine_->Frame(0.1f);
  EXPECT_EQ(engine_->ElementCount(), before - 1);
}

TEST_F(EngineTest, AnElementDiscardedDuringATickGetsNoFurtherTickThatFrame) {
  Screen("A", Rec("first", "1", R"(, "discardOnTick": "second")") + "," + Rec("second", "2"));
  Load("A");
  // "second" was set up and enabled with the screen, yet has no tick entry: the discard came from
  // the tick just before its own, and its disable hook ran instead.
  EXPECT_EQ(Take(), (Journal{"1:setup", "1:enable", "2:setup", "2:enable", "1:tick", "2:disable"}));
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"1:tick"}));
}

TEST_F(EngineTest, HandlersRunAfterTicksAndTheirLoadIsAppliedBeforeAnyFurtherTick) {
  // A handler that reloads must be followed by the new screen's set-up, never by another
  // tick of the screen being left.
  Screen("A", Rec("ticker", "t") + "," + Rec("Button", "btn", R"(, "loadOnPress": "B")", R"(, "onPress": "Note")"));
  Screen("B", Rec("b", "b"));
  Load("A");
  Take();
  // The press is made before the frame, but its handler runs inside it, after both ticks. The load
  // it asks for waits for the next frame, which opens with the old screen's disables and has no
  // further "t:tick".
  engine_->Press(engine_->FindPath("Button"));
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"t:tick", "btn:tick", "btn:press"}));
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"t:disable", "btn:disable", "b:setup", "b:enable", "b:tick"}));
}

TEST_F(EngineTest, SetupRunsOnceWhenFirstShownEnableAndDisableEveryTime) {
  Screen("A", Rec("hidden", "h", "", R"(, "active": false)"));
  Load("A");
  // A hidden element is built with its screen but gets no hooks at all, not even set-up.
  EXPECT_EQ(Take(), Journal{});
  Element* hidden = engine_->FindPath("hidden");
  hidden->SetActive(true);
  hidden->SetActive(false);
  hidden->SetActive(true);
  // The hooks run inside SetActive itself, as no frame has passed since the load. The second
  // showing adds only an enable, because set-up was done at the first.
  EXPECT_EQ(Take(), (Journal{"h:setup", "h:enable", "h:disable", "h:enable"}));
  auto* c = hidden->GetComponent<Recorder>();
  c->SetEnabled(false);
  // The frame leaves no "h:tick" between the two entries: a disabled component is not ticked even
  // though its element is active.
  engine_->Frame(0.1f);
  c->SetEnabled(true);
  EXPECT_EQ(Take(), (Journal{"h:disable", "h:enable"}));
}

TEST_F(EngineTest, DelayedCallsRunByNameWhenDueAndNotAfterTheirElementIsGone) {
  Screen("A", Rec("a", "a") + "," + Rec("b", "b"));
  Load("A");
  auto* a = engine_->FindPath("a")->GetComponent<Recorder>();
  auto* b = engine_->FindPath("b")->GetComponent<Recorder>();
  // With frames of 0.1 s the elapsed time is 0.1, 0.2, then 0.3, so a delay of 0.25 s falls due in
  // the third frame and not earlier.
  engine_->Invoke(*a, "Ping", 0.25f);
  engine_->Invoke(*b, "Ping", 0.25f);
  engine_->Invoke(*a, "NoSuchThing", 0.0f);
  engine_->Discard(engine_->FindPath("b"));
  // Removes "b:disable", which Discard noted at once. From here on any "b:" entry would mean that
  // the delayed call outlived its element.
  Take();
  engine_->Frame(0.1f);
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"a:tick", "a:tick"}));
  EXPECT_TRUE(log_.Contains("Recorder.NoSuchThing"));
  engine_->Frame(0.1f);  // 0.3 s have passed by the end of this frame
  EXPECT_EQ(Take(), (Journal{"a:tick", "a:ping"}));
}

TEST_F(EngineTest, TweensStartInTheirFrameEndExactlyAndStopWithTheirTarget) {
  Screen("A", Rec("a", "a") + "," + Rec("b", "b"));
  Load("A");
  std::vector<float> seen_a, seen_b;
  // Three steps of 0.1 s over 0.3 s give the callback 1/3, 2/3 and 1, and the remaining two of the
  // five frames give it nothing.
  engine_->AddTween(*engine_->FindPath("a")->GetComponent<Recorder>(), 0.3f, [&](float t) { seen_a.push_back(t); });
  engine_->AddTween(*engine_->FindPath("b")->GetComponent<Recorder>(), 1.0f, [&](float t) { seen_b.push_back(t); });
  for (int i = 0; i < 5; ++i) engine_->Frame(0.1f);
  ASSERT_EQ(seen_a.size(), 3u);
  EXPECT_NEAR(seen_a[0], 1.0f / 3.0f, 1e-5);
  // Compared exactly, unlike the first value: the last call must deliver 1 itself, though summed
  // float steps need not add up to precisely 0.3.
  EXPECT_EQ(seen_a[2], 1.0f);
  engine_->Discard(engine_->FindPath("b"));
  engine_->Frame(0.1f);
  // One call for each of the five frames before the discard and none for the sixth, although half
  // of the 1.0 s was still to run.
  EXPECT_EQ(seen_b.size(), 5u);
}

TEST_F(EngineTest, WorkPostedFromAnotherThreadRunsOnTheGameThreadAfterInput) {
  Screen("A", Rec("a", "a"));
  Load("A");
  // Announced before the thread starts, so there is no moment at which the engine could look idle
  // while the worker has yet to post.
  engine_->BeginWork();
  std::thread worker([&] {
    // Posting comes before EndWork so that pending work is reported without a gap: first for the
    // open job, then for the queued call. The journal is touched only when a frame runs that call
    // on this thread.
    engine_->Post([&] { journal_.push_back("posted"); });
    engine_->EndWork();
  });
  worker.join();
  EXPECT_TRUE(engine_->HasPendingWork());  // posted but not yet run
  Take();
  engine_->Frame(0.1f);
  EXPECT_EQ(Take(), (Journal{"a:tick", "posted"}));
  EXPECT_FALSE(engine_->HasPendingWork());
}

TEST_F(EngineTest, FindPrefersSurvivorsThenTreeOrderAndSkipsHiddenElements) {
  // The first "x" is hidden, so the look-up has to pass over it and find the one inside Group.
  // "Keep" is marked as a survivor, and its child "y" counts as surviving with it.
  Screen("A", R"({"name": "x", "active": false}, {"name": "Group", "children": [{"name": "x"}]},
               {"name": "Keep", "components": [{"type": "Survivor"}], "children": [{"name": "y"}]}, {"name": "y"})");
  Load("A");
  // Path() starts with the screen's name, while FindPath takes the same path without it.
  EXPECT_EQ(engine_->Find("x")->Path(), "A/Group/x");
  EXPECT_TRUE(engine_->Find("y")->survives());
  EXPECT_EQ(engine_->FindPath("Group/x"), engine_->Find("x"));
  EXPECT_EQ(engine_->FindPath("Keep/y"), engine_->Find("y"));
}

TEST_F(EngineTest, AnchorsPinTheSamePointOfParentAndChild) {
  Screen("A", R"({"name": "Panel", "rect": {"anchor": "bottom", "pos": [0, 900], "size": [1000, 800]},
                 "children": [{"name": "Corner", "rect": {"anchor": "top-right", "pos": [-10, 20], "size": [100, 50]}},
                              {"name": "Inset", "rect": {"anchor": "fill", "size": [40, 30]}}]})");
  Load("A");
  const Box panel = engine_->WorldBox(*engine_->FindPath("Panel"));
  // The 1000-wide panel is centred in a layout 1080 wide: (1080 - 1000) / 2 = 40. Its bottom edge
  // is pinned to the parent's, so its top is 1920 - 800 = 1120, and the offset of 900 moves it to
  // 2020, below the visible area.
  EXPECT_FLOAT_EQ(panel.x, 40.0f);
  EXPECT_FLOAT_EQ(panel.y, 1920.0f - 800.0f + 900.0f);
  EXPECT_FALSE(engine_->OnScreen(*engine_->FindPath("Panel")));  // the hidden position
  const Box corner = engine_->WorldBox(*engine_->FindPath("Panel/Corner"));
  // The right edges meet at 1040; the offset of -10 and the child's width of 100 then put its left
  // edge at 930.
  EXPECT_FLOAT_EQ(corner.x, 40.0f + 1000.0f - 10.0f - 100.0f);
  EXPECT_FLOAT_EQ(corner.y, panel.y + 20.0f);
  const Box inset = engine_->WorldBox(*engine_->FindPath("Panel/Inset"));
  // With the "fill" anchor the size is a margin on each side, not an extent: 1000 - 2 * 40 = 920
  // wide and 800 - 2 * 30 = 740 high.
  EXPECT_FLOAT_EQ(inset.w, 1000.0f - 80.0f);
  EXPECT_FLOAT_EQ(inset.h, 800.0f - 60.0f);
}

TEST_F(EngineTest, PressAtGoesToTheTopmostActiveControl) {
  Screen("A", Rec("Under", "under", "", R"(, "onPress": "Note")") + "," +
                  Rec("Over", "over", "", R"(, "onPress": "Note", "rect": {"anchor": "center", "size": [200, 200]})") +
                  "," + Rec("HiddenTop", "hidden", "", R"(, "onPress": "Note", "active": false)"));
  Load("A");
  Take();
  // The centre lies in "Over", which covers 440 to 640 across and 860 to 1060 down; the second
  // point lies outside it and falls to "Under". "HiddenTop" is last in the file and would be
  // topmost if it were active. Both presses are handled in the one frame.
  engine_->PressAt({540, 960});
  engine_->PressAt({10, 10});
  engine_->Frame(0.1f);
  Journal j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "over:press"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "under:press"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "hidden:press"), 0);
}

// A shown panel that blocks taps swallows a press inside its box that none of its controls
// takes; its controls, a control drawn above it and everything outside it still get theirs;
// a hidden panel blocks nothing.
TEST_F(EngineTest, APanelThatBlocksTapsSwallowsPressesOnItsBlankParts) {
  const std::string under = Rec("Under", "under", "", R"(, "onPress": "Note")");
  const std::string panel = R"({"name": "Panel", "colour": [1, 1, 1], "blocksTaps": true,
      "rect": {"anchor": "top-left", "pos": [100, 100], "size": [400, 400]},
      "children": [)" + Rec("Inside", "inside", "", R"(, "onPress": "Note", "rect": {"anchor": "top-left", "size": [100, 100]})") + "]}";
  const std::string above = Rec("Above", "above", "",
                                R"(, "onPress": "Note", "rect": {"anchor": "top-left", "pos": [400, 400], "size": [50, 50]})");
  const std::string hidden = R"({"name": "Hidden", "colour": [1, 1, 1], "blocksTaps": true, "active": false,
      "rect": {"anchor": "top-left", "pos": [600, 100], "size": [400, 400]}})";
  Screen("A", under + "," + panel + "," + above + "," + hidden);
  Load("A");
  Take();
  struct Case {
    Vec2 at;
    const char* press;  // the journal entry, or nullptr for a swallowed press
  };
  // The panel covers 100 to 500 both ways. (300, 300) is its blank part, (150, 150) is in its
  // child, and (420, 420) is also in "Above", which comes later in the file. (50, 50) is outside
  // the panel, and (800, 300) is in the hidden one, so both reach "Under".
  for (const Case& c : {Case{{300, 300}, nullptr}, Case{{150, 150}, "inside:press"}, Case{{420, 420}, "above:press"},
                        Case{{50, 50}, "under:press"}, Case{{800, 300}, "under:press"}}) {
    SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
    EXPECT_EQ(engine_->ControlAt(c.at) == nullptr, c.press == nullptr);
    engine_->PressAt(c.at);
    engine_->Frame(0.1f);
    Journal presses;
    // Every Recorder also notes its tick in each frame, so only the press entries are kept for the
    // comparison.
    for (const std::string& line : Take())
      if (line.find(":press") != std::string::npos) presses.push_back(line);
    EXPECT_EQ(presses, c.press ? Journal{c.press} : Journal{});
  }
  // At the same point ControlAt finds no control; PressTargetAt names the panel that swallows the
  // press.
  EXPECT_EQ(engine_->PressTargetAt({300, 300}), engine_->FindPath("Panel"));
}

// Every kind of broken screen file is refused with the file, the element and the problem.
struct BrokenScreenCase {
  // Doubles as the test's name once its other characters are replaced, so it must differ from case
  // to case.
  const char* what;
  const char* elements;
  const char* expected;  // a piece of the message
};

// EngineTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BrokenScreenTest : public EngineTest, public ::testing::WithParamInterface<BrokenScreenCase> {};

TEST_P(BrokenScreenTest, IsRefusedWithFileElementAndProblem) {
  const BrokenScreenCase& c = GetParam();
  // Every case is written as screen "Bad", which is why the expected element paths start with
  // "Bad/".
  Screen("Bad", c.elements);
  std::string error;
  EXPECT_EQ(loader_->Build(*engine_, "Bad", &error), nullptr);
  EXPECT_NE(error.find("screens/Bad.json"), std::string::npos) << error;
  EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
  // The test's folder holds only this one file, so checking all screens must report exactly one
  // problem.
  EXPECT_EQ(loader_->ValidateAll(*engine_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScreenTest,
    ::testing::Values(
        BrokenScreenCase{"unknown component", R"({"name": "Box", "components": [{"type": "Nope"}]})",
                         "element \"Bad/Box\": unknown component \"Nope\""},
        BrokenScreenCase{"unknown handler",
                         R"({"name": "Box", "components": [{"type": "Recorder"}], "onPress": "Opem"})",
                         "element \"Bad/Box\": unknown handler \"Opem\""},
        BrokenScreenCase{"handler without its component", R"({"name": "Box", "onPress": "Note"})",
                         "needs a Recorder component"},
        BrokenScreenCase{"unknown field", R"({"name": "Box", "components": [{"type": "Recorder", "tagg": "x"}]})",
                         "element \"Bad/Box\": unknown field \"tagg\" of component Recorder"},
        BrokenScreenCase{"field of the wrong type", R"({"name": "Box", "components": [{"type": "Recorder", "tag": 3}]})",
                         "Recorder.tag: must be a text"},
        BrokenScreenCase{"reference to nothing",
                         R"({"name": "Box", "children": [{"name": "In", "components": [{"type": "Recorder", "discardOnTick": "Box/Gone"}]}]})",
                         "element \"Bad/Box/In\": Recorder.discardOnTick: reference \"Box/Gone\" resolves to nothing"},
        BrokenScreenCase{"missing asset", R"({"name": "Pic", "image": "ui/missing.png"})",
                         "element \"Bad/Pic\": image: missing asset \"ui/missing.png\""},
        BrokenScreenCase{"asset outside the assets folder", R"({"name": "Pic", "image": "../secret.png"})",
                         "must stay inside the assets folder"},
        BrokenScreenCase{"unknown element key", R"({"name": "Box", "colur": [1, 0, 0]})", "unknown element key \"colur\""},
        BrokenScreenCase{"two drawables", R"({"name": "Box", "colour": [1, 0, 0], "image": "ui/pic.png"})",
                         "at most one of"},
        BrokenScreenCase{"bad anchor", R"({"name": "Box", "rect": {"anchor": "middle"}})", "unknown anchor"},
        BrokenScreenCase{"same name twice", R"({"name": "Box"}, {"name": "Box"})", "two siblings are named"},
        BrokenScreenCase{"nameless element", R"({"colour": [1, 0, 0]})", "element without a name"},
        BrokenScreenCase{"blocksTaps not a flag", R"({"name": "Box", "colour": [1, 0, 0], "blocksTaps": "yes"})",
                         "element \"Bad/Box\": \"blocksTaps\" must be true or false"},
        BrokenScreenCase{"blocksTaps on a control",
                         R"({"name": "Box", "colour": [1, 0, 0], "blocksTaps": true, "components": [{"type": "Recorder"}], "onPress": "Note"})",
                         "\"blocksTaps\" is for panels"},
        BrokenScreenCase{"blocksTaps without a picture", R"({"name": "Box", "blocksTaps": true})",
                         "\"blocksTaps\" needs a picture or colour"},
        BrokenScreenCase{"not JSON", R"({"name": "Box",,})", "not valid JSON"}),
    [](const ::testing::TestParamInfo<BrokenScreenCase>& param_info) {
      std::string n = param_info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "not JSON"
      // becomes "not_JSON". The cast matters because isalnum is undefined for negative char
      // values.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(EngineTest, AScreenFileNamingAnotherScreenIsRefused) {
  // Written by hand, because Screen() would put the matching name into the file.
  std::ofstream(dir_.File("screens/Mixed.json")) << R"({"screen": "Other", "elements": []})";
  std::string error;
  EXPECT_EQ(loader_->Build(*engine_, "Mixed", &error), nullptr);
  EXPECT_NE(error.find("\"screen\" must be \"Mixed\""), std::string::npos) << error;
  EXPECT_EQ(loader_->Build(*engine_, "../Mixed", &error), nullptr);
  EXPECT_NE(error.find("not a screen name"), std::string::npos) << error;
}

TEST_F(EngineTest, AFailedLoadKeepsTheCurrentScreenAndSaysWhy) {
  Screen("A", Rec("a", "a"));
  Load("A");
  // The request itself reports nothing. The missing file comes to light when the next frame tries
  // to apply the load, and the reason then goes to the log.
  engine_->LoadScreen("Missing");
  engine_->Frame(0.1f);
  EXPECT_EQ(engine_->screen_name(), "A");
  EXPECT_TRUE(log_.Contains("screens/Missing.json: no such screen file"));
}

}  // namespace
}  // namespace ame
