// The engine: the current screen and the elements that survive loads, the frame loop,
// deferred screen loads, delayed calls, tweens, input delivery and the main-thread queue.
//
// Frame order (see Step and Frame):
//   1. apply a pending screen load (its set-ups run here)
//   2. ticks of the current screen and of the survivors, in tree order
//   3. input: each press goes to its control and runs its handler
//   4. callbacks that other threads posted to the game thread
//   5. delayed calls and tweens due this frame, then per-frame services (audio)
//   6. draw and present
// Handlers run after ticks so that a handler's store write and reload is followed by the
// new screen's set-up, never by a tick of the screen being left.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/registry.h"
#include "platform/engine/types.h"
#include "platform/services/services.h"

namespace ame {

class ScreenLoader;

// Draws the scene; the SDL renderer implements it.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Roots are drawn in order, each depth first; later elements cover earlier ones.
  virtual void Draw(const std::vector<Element*>& roots) = 0;
  virtual bool SaveScreenshot(const std::string& png_path) = 0;
  // Maps a window pixel to layout units (letterboxing included).
  virtual Vec2 WindowToLayout(int x, int y) const = 0;
  // True when presenting a frame waits for the display's refresh (vsync), so the frame
  // loop needs no pause of its own.
  virtual bool WaitsForDisplay() const { return false; }
  // A screen that is about to load (a tree built from its file, not in the scene and gone
  // after the call): a renderer may make its pictures ready over the next frames, so that
  // the load itself finds them ready.
  virtual void PrepareAhead(Element& /*screen_root*/) {}
  // A painter that shows frames without waiting for the display calls `hold` just before
  // it shows one, so that the loop decides when a frame reaches the screen.
  virtual void SetPresentHold(std::function<void()> /*hold*/) {}
};

// Something drawn above every screen that belongs to a service, not to a screen
// (the banner views). It may swallow input.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual Element* OverlayRoot() = 0;
  // True when the overlay takes all input (a full-screen video).
  virtual bool BlocksInput() const { return false; }
};

// The layout box of an element whose parent's box is `parent`.
Box ChildBox(const Box& parent, const RectTransform& r);

class Engine {
 public:
  Engine(Services& services, const ComponentRegistry& components, const HandlerRegistry& handlers,
         const ScreenLoader& loader);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Services& services() const { return services_; }
  const ComponentRegistry& components() const { return components_; }
  const HandlerRegistry& handlers() const { return handlers_; }

  // --- screens ---
  // Records the request; the code that asked runs on. Applied before the next frame.
  // If two loads are requested in one frame, the last one wins.
  void LoadScreen(std::string name);
  // A load that will be asked for soon (after a fade): the renderer gets the screen's tree
  // now to make its pictures ready beforehand. Nothing of the scene changes.
  void PrepareScreenAhead(const std::string& name);
  const std::string& screen_name() const { return screen_name_; }
  bool load_pending() const { return pending_load_.has_value(); }
  Element* screen_root() const { return screen_.get(); }
  const std::vector<std::unique_ptr<Element>>& survivors() const { return survivors_; }
  // Number of screen loads applied so far.
  uint64_t loads() const { return loads_; }

  // First active element with this name: survivors first, then the screen, then the
  // overlays (banners, the video), in tree order.
  Element* Find(std::string_view name) const;
  // An element by path ("Shop/Botoru1") from the screen root or a survivor; a bare name
  // finds the first element with that name, active or not.
  Element* FindPath(std::string_view path) const;
  // Marks the element and everything below it dead at once (no more ticks, draws or
  // look-ups); it is freed at the end of the frame.
  void Discard(Element* element);
  // Moves the element out of its screen so that it outlives screen loads.
  void MarkSurvive(Element* element);

  // --- time ---
  float dt() const { return dt_; }
  // Game time in seconds since start, taken at the start of the current frame.
  double time() const { return time_; }
  uint64_t frame_count() const { return frames_; }

  // --- delayed calls and tweens ---
  void Invoke(Component& target, std::string method, float delay_seconds);
  // Calls apply(t) with t = elapsed / duration in [0, 1] once per frame, starting in the
  // frame it was added, until t reaches 1. Dropped silently if the target is discarded.
  void AddTween(Component& target, float duration_seconds, std::function<void(float)> apply);
  // Work run once per frame after tweens (the audio system's update).
  void AddFrameService(std::function<void(float dt)> update);

  // --- other threads ---
  // Thread-safe: runs `fn` on the game thread in step 4 of a later frame.
  void Post(std::function<void()> fn);
  // Services count their outstanding work (HTTP requests, ad results) so that a driver
  // can wait until nothing is pending.
  void BeginWork() { pending_work_.fetch_add(1); }
  void EndWork() { pending_work_.fetch_sub(1); }
  bool HasPendingWork() const;

  // --- input ---
  // Queues a press on this control for the input step of the next frame.
  void Press(Element* control);
  // Queues a press at a point in layout units (the topmost active control there gets it,
  // unless a shown panel that blocks taps lies above that control).
  void PressAt(Vec2 layout_point);
  // Topmost active control under a point, or nullptr (also when a tap-blocking panel lies
  // above every control there).
  Element* ControlAt(Vec2 layout_point) const;
  // What a press at the point reaches: the topmost active control or tap-blocking panel.
  Element* PressTargetAt(Vec2 layout_point) const;
  // The virtual button "Jump" (Space key): went down during this frame.
  void PressJump() { jump_queued_ = true; }
  bool JumpDown() const { return jump_down_; }
  // Moves an interactive slider and runs its change handler.
  void SetSliderValue(Element* slider, float value);
  void AddOverlay(Overlay* overlay);
  void RemoveOverlay(Overlay* overlay);

  // --- frames ---
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* renderer() const { return renderer_; }
  // One step of logic (1 to 5 above) followed by drawing it (6): what tests and the
  // scripted driver run.
  void Frame(float dt);
  // The window loop runs the steps at a fixed 1/60 s and draws once per displayed frame.
  void Step(float dt);
  void DrawFrame() { Draw(); }

  // --- used by elements and the loader ---
  uint64_t RegisterComponent(Component* component);
  void UnregisterComponent(Component* component);
  Component* LiveComponent(uint64_t id) const;
  // Count of elements alive in the scene (screen, survivors, overlays), for leak checks.
  size_t ElementCount() const;
  // Layout rectangle of an element, resolved through its parents.
  Box WorldBox(const Element& element) const;
  // Whether an element's rectangle lies at least partly inside the visible screen.
  bool OnScreen(const Element& element) const;
  // Runs a handler by name on a control, as a press does. Returns false if unknown.
  bool RunHandler(std::string_view handler, Element& control);

 private:
  void ApplyPendingLoad();
  void RunTicks();
  static void CollectLive(const Element& e, std::vector<Component*>* out);
  void DeliverInput();
  void RunPosted();
  void RunTimers(float dt);
  void Draw();
  void FreeDead();
  std::vector<Element*> Roots() const;

  Services& services_;
  const ComponentRegistry& components_;
  const HandlerRegistry& handlers_;
  const ScreenLoader& loader_;
  Renderer* renderer_ = nullptr;

  std::unique_ptr<Element> screen_;
  std::string screen_name_;
  std::optional<std::string> pending_load_;
  std::vector<std::unique_ptr<Element>> survivors_;
  std::vector<std::unique_ptr<Element>> graveyard_;  // discarded, freed at the frame's end
  std::vector<Overlay*> overlays_;
  uint64_t loads_ = 0;

  float dt_ = 0.0f;
  double time_ = 0.0;
  uint64_t frames_ = 0;

  struct DelayedCall {
    uint64_t target;
    std::string method;
    double due;
  };
  std::vector<DelayedCall> delayed_;
  struct Tween {
    uint64_t target;
    float duration;
    float elapsed;
    std::function<void(float)> apply;
  };
  std::vector<Tween> tweens_;
  std::vector<std::function<void(float)>> frame_services_;

  mutable std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::atomic<int> pending_work_{0};

  struct PendingPress {
    Element* control;  // set for a press on an element
    std::optional<Vec2> point;
  };
  std::vector<PendingPress> presses_;
  bool jump_queued_ = false;
  bool jump_down_ = false;

  uint64_t next_component_id_ = 1;
  std::unordered_map<uint64_t, Component*> live_components_;
};

}  // namespace ame
