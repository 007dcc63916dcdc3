// Kills a saving process at random moments and checks after every kill that the file
// opens cleanly and holds exactly one whole save, handed over by the child (never one from
// the future) and no older than the last one it had seen made durable. Saves still in
// flight at the kill may be lost; that is the price of never waiting for the disk. AME_KILL_RUNS sets the number of kills
// (default 200), AME_KILL_SEED the seed; tools/store_kill_run.sh runs a long one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_kill_keys.h"
#include "store/store_test_support.h"

extern char** environ;

namespace ame {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// The saving child and what it has told us over its pipe.
class Child {
 public:
  Child(const std::string& dir, int checkpoint_pages) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string pages = std::to_string(checkpoint_pages);
    char* argv[] = {const_cast<char*>(AME_STORE_KILL_CHILD), const_cast<char*>(dir.c_str()), pages.data(), nullptr};
    if (posix_spawn(&pid_, AME_STORE_KILL_CHILD, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  bool started() const { return pid_ > 0; }

  // Reads the pipe until `deadline`, or until `ready` is wanted and has come.
  void Pump(Clock::time_point deadline, bool until_ready) {
    for (;;) {
      if (eof_ || (until_ready && ready_)) return;
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      pollfd fd{out_, POLLIN, 0};
      if (ppoll(&fd, 1, &timeout, nullptr) <= 0) continue;
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n == 0) eof_ = true;
      if (n <= 0) continue;
      buffer_.append(chunk, static_cast<size_t>(n));
      for (size_t end; (end = buffer_.find('\n')) != std::string::npos; buffer_.erase(0, end + 1)) {
        std::string line = buffer_.substr(0, end);
        if (line.rfind("ready ", 0) == 0)
          ready_ = static_cast<uint32_t>(std::stoul(line.substr(6)));
        else {
          std::istringstream fields(line);
          uint32_t handed = 0, durable = 0;
          unsigned long checkpoints = 0;
          fields >> handed >> durable >> checkpoints;
          saved_ = handed;
          durable_ = std::max(durable_.value_or(0), durable);
          checkpoints_ = checkpoints;
        }
      }
    }
  }

  // Kills it and reads what it managed to write before dying. Returns its wait status.
  int Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    Pump(Clock::now() + std::chrono::seconds(5), false);
    return status;
  }

  std::optional<uint32_t> ready() const { return ready_; }
  std::optional<uint32_t> saved() const { return saved_; }
  std::optional<uint32_t> durable() const { return durable_; }
  unsigned long checkpoints() const { return checkpoints_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool eof_ = false;
  std::string buffer_;
  std::optional<uint32_t> ready_, saved_, durable_;
  unsigned long checkpoints_ = 0;
};

TEST(StoreCrash, KilledAtRandomMomentsTheFileHoldsOneWholeSave) {
  const int runs = EnvInt("AME_KILL_RUNS", 200);
  const uint32_t seed = static_cast<uint32_t>(EnvInt("AME_KILL_SEED", 20261222));
  std::mt19937 rng(seed);
  store_test::TempDir root;
  std::string dir;
  int folders = 0, killed_in_start_up = 0, committed_unreported = 0, after_checkpoints = 0, lost_in_flight = 0;
  uint32_t on_disk = 0;
  uint64_t saves = 0;

  for (int run = 0; run < runs && !::testing::Test::HasFailure(); ++run) {
    SCOPED_TRACE("kill " + std::to_string(run) + " (seed " + std::to_string(seed) + ")");
    // Now and then a new folder, so that kills also land while the files are created.
    if (run % 40 == 0) {
      dir = root / ("save" + std::to_string(folders++));
      on_disk = 0;
    }
    const bool any_moment = run % 40 == 0 || run % 8 == 3;
    Child child(dir, 4);  // a small log: the worker checkpoints while we kill
    ASSERT_TRUE(child.started());
    const auto start = Clock::now();
    if (any_moment) {
      child.Pump(start + microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)), false);
    } else {
      child.Pump(start + std::chrono::seconds(10), true);
      ASSERT_TRUE(child.ready()) << "the child never opened its store";
      child.Pump(Clock::now() + microseconds(std::uniform_int_distribution<int>(0, 8000)(rng)), false);
    }
    const int status = child.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << status;
    if (child.ready()) {
      EXPECT_EQ(*child.ready(), on_disk) << "the child found another state than we left";
    }

    Log log;
    log.set_echo(false);
    std::string error;
    auto store = OpenSqliteProgressStore(dir, log, &error);
    ASSERT_TRUE(store) << error;
    for (const std::string& line : log.Lines()) ADD_FAILURE() << "unexpected: " << line;
    EXPECT_TRUE(store_test::FilesStartingWith(dir, "progress.db.broken-").empty());
    uint32_t found = 0;
    const std::string problem = store_test::CheckKillRound(*store, &found);
    ASSERT_TRUE(problem.empty()) << problem;

    if (!child.ready()) {
      ++killed_in_start_up;
      EXPECT_EQ(found, on_disk) << "a save appeared although the child never got to save";
    } else {
      const uint32_t handed = child.saved().value_or(on_disk);
      const uint32_t durable = std::max(on_disk, child.durable().value_or(on_disk));
      EXPECT_GE(found, durable) << "a save the child had seen made durable was lost";
      // The child may have handed one more over and been killed before it could say so.
      EXPECT_LE(found, handed + 1) << "a save from the future";
      if (found == handed + 1) ++committed_unreported;
      if (found < handed) ++lost_in_flight;
      if (child.checkpoints() > 0) ++after_checkpoints;
      saves += found - on_disk;
    }
    on_disk = found;
  }
  std::cout << "[ kills    ] " << runs << " kills (seed " << seed << "): " << saves << " saves made durable, "
            << killed_in_start_up << " kills before the store was open, " << committed_unreported
            << " kills between a hand-over and its report, " << lost_in_flight
            << " kills that lost saves still in flight, " << after_checkpoints
            << " kills after the child's worker had checkpointed, " << folders << " folders\n";
}

}  // namespace
}  // namespace ame
