// ame-ranking-server: the play-time ranking's own small object store.
//
//   ame-ranking-server [--listen ADDRESS] [--port PORT] [--db FILE|postgresql://...] [--key-file FILE]
//                      [--operator-key-file FILE] [--threads N] [--allow-origin ORIGIN]...
//                      [--connections-per-address N] [--creates-per-minute N] [--trusted-proxy ADDRESS]...
//
// The application key comes from --key-file (its first line) or from AME_RANKING_KEY,
// never from the command line, where every user of the machine could read it.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "server/create_rate_limiter.h"
#include "server/http_server.h"
#include "server/ranking_service.h"
#include "server/storage.h"

namespace {

// The defaults quoted in this text are plain literals that repeat those in ServerOptions and in
// main's db variable, so a changed default has to be changed here too. It goes to stdout for
// --help, and to stderr when an option is unknown or lacks its value.
constexpr const char* kUsage =
    "usage: ame-ranking-server [--listen ADDRESS] [--port PORT] [--db FILE|postgresql://...] [--key-file FILE]\n"
    "                          [--operator-key-file FILE] [--threads N] [--allow-origin ORIGIN]...\n"
    "                          [--connections-per-address N] [--creates-per-minute N] [--trusted-proxy ADDRESS]...\n"
    "  --listen ADDRESS  address to listen on (default 127.0.0.1)\n"
    "  --port PORT       port (default 8787; 0 picks a free one)\n"
    "  --db FILE         SQLite database (default ame-ranking.db), or a PostgreSQL connection\n"
    "                    string postgresql://USER@HOST:PORT/DATABASE shared by several servers\n"
    "  --key-file FILE   file whose first line is the application key\n"
    "  --operator-key-file FILE  first line is the operator's key, which may list record ids\n"
    "  --threads N       requests handled at once (default 256; also PostgreSQL's pool)\n"
    "  --allow-origin ORIGIN  a web page origin (https://host[:port]) that may call the API; repeatable\n"
    "  --connections-per-address N  connections one client address may hold (default 64; 0: no limit)\n"
    "  --creates-per-minute N       new records one client address may create a minute (default 30; 0: no limit)\n"
    "  --trusted-proxy ADDRESS      a proxy whose X-Forwarded-For names the client; repeatable\n"
    "The key may instead come from the environment variable AME_RANKING_KEY.\n";

// Accepts text only if the whole of it is a decimal number within low..high. *out is written on
// success alone, so a refused value leaves the option's default in place. "8787" passes, while
// "80x" stops at the x and "" has no digits, so both are refused.
bool ParseInt(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an error left by an earlier
  // call would make a good number look bad.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // The range is checked while the value is still a long: where long has 64 bits, 4294967297 would
  // turn into 1 if it were narrowed to int first.
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Takes the first line only. An empty file still returns true with an empty key, so the callers
// test for emptiness themselves; false means the file could not be opened.
bool ReadKeyFile(const std::string& path, std::string* key, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::getline(in, *key);
  // getline drops the '\n' but keeps the '\r' of a file with Windows line ends, which would
  // otherwise become part of the key.
  if (!key->empty() && key->back() == '\r') key->pop_back();
  struct stat st {};
  // Any permission bit for group or others triggers the warning: 0640 leaves 040 after the mask,
  // 0600 leaves 0. It is only a warning, and the key is used all the same.
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    std::fprintf(stderr, "ame-ranking-server: warning: %s is readable by other users\n", path.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ame::ranking::ServerOptions options;
  std::string db = "ame-ranking.db";
  std::string key_file;
  std::string operator_key_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference and moves it on, so the loop does not read the value as an option.
    // Whatever comes next is taken, even if it starts with "--". With nothing left it ends the
    // process, so callers never see a null pointer.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ame-ranking-server: %s needs a value\n%s", arg.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--listen") {
      options.listen = value();
    } else if (arg == "--port") {
      if (!ParseInt(value(), 0, 65535, &options.port)) {
        std::fprintf(stderr, "ame-ranking-server: --port must be 0..65535\n");
        return 2;
      }
    } else if (arg == "--db") {
      db = value();
    } else if (arg == "--key-file") {
      key_file = value();
    } else if (arg == "--operator-key-file") {
      operator_key_file = value();
    } else if (arg == "--threads") {
      if (!ParseInt(value(), 1, 4096, &options.threads)) {
        std::fprintf(stderr, "ame-ranking-server: --threads must be 1..4096\n");
        return 2;
      }
    } else if (arg == "--allow-origin") {
      const std::string origin = value();
      if (!ame::ranking::IsOriginForm(origin)) {
        std::fprintf(stderr, "ame-ranking-server: --allow-origin must be http(s)://host[:port] in lower case, got %s\n",
                     origin.c_str());
        return 2;
      }
      // Repeatable options append; for the others the last one given wins.
      options.allowed_origins.push_back(origin);
    } else if (arg == "--connections-per-address") {
      if (!ParseInt(value(), 0, 100000, &options.connections_per_address)) {
        std::fprintf(stderr, "ame-ranking-server: --connections-per-address must be 0..100000\n");
        return 2;
      }
    } else if (arg == "--creates-per-minute") {
      if (!ParseInt(value(), 0, 1000000, &options.creates_per_minute)) {
        std::fprintf(stderr, "ame-ranking-server: --creates-per-minute must be 0..1000000\n");
        return 2;
      }
    } else if (arg == "--trusted-proxy") {
      const std::string address = value();
      if (!ame::ranking::CanonicalAddressText(address)) {
        std::fprintf(stderr, "ame-ranking-server: --trusted-proxy must be an IP address, got %s\n", address.c_str());
        return 2;
      }
      options.trusted_proxies.push_back(address);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--key") {
      // Has a branch of its own so that the user learns where the key belongs; the value that
      // follows is not echoed.
      std::fprintf(stderr, "ame-ranking-server: the key is never given on the command line; use --key-file or "
                           "AME_RANKING_KEY\n");
      return 2;
    } else {
      std::fprintf(stderr, "ame-ranking-server: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }

  std::string key;
  std::string error;
  // The key file takes precedence: the environment is consulted only when no file was named, and
  // an unreadable file ends the start instead of falling back to it.
  if (!key_file.empty()) {
    if (!ReadKeyFile(key_file, &key, &error)) {
      std::fprintf(stderr, "ame-ranking-server: %s\n", error.c_str());
      return 2;
    }
  } else if (const char* env = std::getenv("AME_RANKING_KEY"); env != nullptr) {
    key = env;
  }
  if (key.empty()) {
    std::fprintf(stderr, "ame-ranking-server: no application key (--key-file FILE or AME_RANKING_KEY)\n");
    return 2;
  }

  std::string operator_key;
  if (!operator_key_file.empty()) {
    if (!ReadKeyFile(operator_key_file, &operator_key, &error)) {
      std::fprintf(stderr, "ame-ranking-server: %s\n", error.c_str());
      return 2;
    }
    // An empty operator key is what the service gets when the option is absent, so an empty line
    // in a named file is refused rather than passed on as if nothing had been asked for.
    if (operator_key.empty() || operator_key == key) {
      std::fprintf(stderr, "ame-ranking-server: %s: the operator key must be a line of its own, not the "
                           "application key\n", operator_key_file.c_str());
      return 2;
    }
  }

  // Every connection is a descriptor: take what the system allows, not the shell's default.
  rlimit files {};
  // A process may raise its soft limit up to the hard one without privileges. If that fails, the
  // server still starts, with the lower limit.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Signals are taken by one waiting thread, so every other thread runs undisturbed.
  sigset_t stop_signals;
  // The mask must be set before the storage and the server are created, because new threads
  // inherit it. A thread with these signals unblocked could take one, and its default action would
  // end the process without Stop().
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the peer has closed would otherwise kill the process; now the write
  // fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    // Declaration order matters here: the service uses the storage and the server uses the
    // service, so destruction in reverse order takes down each user before what it uses.
    std::unique_ptr<ame::ranking::RankingStorage> storage = ame::ranking::OpenStorage(db, options.threads);
    ame::ranking::RankingService service(*storage, key, operator_key);
    // Has to follow the service's construction, which is given the keys; afterwards these strings
    // hold only zero characters.
    key.assign(key.size(), '\0');
    operator_key.assign(operator_key.size(), '\0');
    ame::ranking::HttpServer server(service, options);
    // Failures from here on exit with 1, whereas bad options or keys exit with 2.
    if (!server.Start(&error)) {
      std::fprintf(stderr, "ame-ranking-server: %s\n", error.c_str());
      return 1;
    }
    // A connection string may hold a password: it is never printed.
    const std::string where = ame::ranking::IsPostgresConnectionString(db) ? "PostgreSQL" : db;
    // Prints server.port() rather than options.port, which is still 0 when a free port was asked
    // for.
    std::printf("ame-ranking-server: listening on http://%s:%d (database %s)\n", options.listen.c_str(),
                server.port(), where.c_str());
    // Stdout is usually block-buffered when it is a pipe or a file, so without the flush a
    // supervising process would not see the port while the server runs.
    std::fflush(stdout);
    int signal_number = 0;
    // Blocks the main thread until SIGINT or SIGTERM. One that arrived during the start has stayed
    // pending and is taken here at once.
    sigwait(&stop_signals, &signal_number);
    std::printf("ame-ranking-server: stopping\n");
    std::fflush(stdout);
    // Stopping closes every connection at once, however slow its client; should anything
    // still hold the stop up, the process ends anyway (the database survives a kill).
    std::thread([] {
      // The countdown starts before Stop(), since that is the call that may hang, and it also
      // covers the destructors that run after it. Being detached, the thread simply ends with the
      // process when main returns in time.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      std::fprintf(stderr, "ame-ranking-server: stop took too long; exiting\n");
      // Leaves without running destructors or exit handlers, which might wait for the very thing
      // that is stuck.
      std::_Exit(1);
    }).detach();
    server.Stop();
  } catch (const std::exception& e) {
    // By now unwinding has destroyed whatever the try block had built.
    std::fprintf(stderr, "ame-ranking-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
