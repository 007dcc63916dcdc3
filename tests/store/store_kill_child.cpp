// Saves in a loop until it is killed. Usage: store_kill_child DIR [CHECKPOINT_PAGES]
// Prints "ready N" once the store is open (N: the counter found in it), then "N D C" after
// each Save() has returned: the counter it has handed over, the counter the writer has
// made durable so far, and how many checkpoints its worker has finished.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/services/services.h"
#include "platform/store/sqlite_progress_store.h"
#include "store/store_kill_keys.h"

namespace {

bool Report(const std::string& line) {
  // One write per line: a pipe write this small is never split, even by SIGKILL.
  for (;;) {
    ssize_t n = write(STDOUT_FILENO, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [CHECKPOINT_PAGES]\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  ame::Log log;
  log.set_echo(false);
  ame::ProgressStoreOptions options;
  if (argc > 2) options.checkpoint_pages = std::atoi(argv[2]);
  std::string error;
  auto store = ame::OpenSqliteProgressStore(argv[1], log, &error, options);
  if (!store) {
    std::fprintf(stderr, "store_kill_child: %s\n", error.c_str());
    return 3;
  }
  for (const std::string& line : log.Lines()) std::fprintf(stderr, "store_kill_child: %s\n", line.c_str());

  uint32_t counter = 0;
  std::string problem = ame::store_test::CheckKillRound(*store, &counter);
  if (!problem.empty()) {
    std::fprintf(stderr, "store_kill_child: %s\n", problem.c_str());
    return 4;
  }
  if (!Report("ready " + std::to_string(counter) + "\n")) return 0;
  for (;;) {
    ++counter;
    ame::store_test::WriteKillRound(*store, counter);
    const uint64_t before = store->save_count();
    store->Save();
    if (store->save_count() != before + 1 || store->save_failing()) {
      std::fprintf(stderr, "store_kill_child: save %u was not taken or failed\n", counter);
      return 5;
    }
    // Save numbers count from 1 in this process; the counter went on from `ready`.
    const auto stats = store->stats();
    const uint64_t durable = stats.durable_saves == 0 ? 0 : stats.durable_saves + (counter - store->save_count());
    if (!Report(std::to_string(counter) + " " + std::to_string(durable) + " " + std::to_string(stats.checkpoints) +
                "\n"))
      return 0;
  }
}
