// The floor for the rain: a minimal SDL2 program that does what the rain needs and nothing
// else. 130 streak-sized rectangles (4 pixels wide, 40-70 tall, falling 12-16 pixels a
// frame) over a plain window: each frame every streak's old place is filled with the
// ground, its new place with the streak's colour, and only those rectangles are sent to
// the display, 60 times a second, through the window's own pixels as the compositor does.
//   xvfb-run build/bench/frame_floor [SECONDS] [STREAKS]      (defaults: 15 130)
// Prints the CPU seconds the process used and the frames it presented.
#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Streak {
  SDL_Rect rect;
  int speed;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  const int count = argc > 2 ? std::atoi(argv[2]) : 130;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  const int w = 540, h = 960;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "no window surface: %s\n", SDL_GetError());
    return 1;
  }
  const Uint32 ground = SDL_MapRGB(surface->format, 70, 80, 95), ink = SDL_MapRGB(surface->format, 200, 210, 225);
  SDL_FillRect(surface, nullptr, ground);
  SDL_UpdateWindowSurface(window);
  std::mt19937 random(1);
  std::vector<Streak> streaks(static_cast<size_t>(count));
  for (Streak& s : streaks) {
    s.rect = {static_cast<int>(random() % w), static_cast<int>(random() % h) - h / 2, 4,
              40 + static_cast<int>(random() % 31)};
    s.speed = 12 + static_cast<int>(random() % 5);
  }
  std::vector<SDL_Rect> dirty;
  const double cpu_start = CpuSeconds();
  const Uint64 freq = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
  Uint64 next = start;
  long frames = 0;
  bool running = true;
  while (running && static_cast<double>(SDL_GetPerformanceCounter() - start) / freq < seconds) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    dirty.clear();
    for (Streak& s : streaks) {
      SDL_FillRect(surface, &s.rect, ground);
      dirty.push_back(s.rect);
      s.rect.y += s.speed;
      if (s.rect.y > h) {
        s.rect.y = -s.rect.h;
        s.rect.x = static_cast<int>(random() % w);
      }
      SDL_FillRect(surface, &s.rect, ink);
      dirty.push_back(s.rect);
    }
    for (SDL_Rect& r : dirty) SDL_IntersectRect(&r, &surface->clip_rect, &r);
    SDL_UpdateWindowSurfaceRects(window, dirty.data(), static_cast<int>(dirty.size()));
    ++frames;
    next += freq / 60;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000 / freq));
  }
  std::printf("frame_floor seconds=%.1f streaks=%d cpu=%.3f frames=%ld\n", seconds, count, CpuSeconds() - cpu_start,
              frames);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
