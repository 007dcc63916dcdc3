// The ame-ranking-server executable: where its key may come from, its start-up line on a
// free port, and a clean stop on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "server/ranking_server_support.h"

// Runs the server binary as a separate process and judges it from outside, by its exit code, its
// printed text and its HTTP answers. ServerProcess spawns the child with both output streams in
// one pipe; WaitFor collects text while the child runs, and Wait reaps it, drains the pipe and
// gives the exit code. Both append to output_, so text read by one stays visible after the other.
// Call Wait at most once per object, and Signal only before it.
extern char** environ;

namespace ame::testing {
namespace {

// The server as a child process with its output in a pipe.
class ServerProcess {
 public:
  // Both lists come by value because posix_spawn takes arrays of writable char pointers, and those
  // point into these strings. Neither list may change between filling its array and the spawn.
  ServerProcess(std::vector<std::string> args, std::vector<std::string> env) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), AME_RANKING_SERVER_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The test's own environment without any ranking key, plus `env`.
    for (char** e = environ; *e; ++e) {
      // rfind with position 0 tests for a prefix only. With the inherited key dropped, the child
      // sees a key only if the case put one in `env`.
      if (std::string(*e).rfind("AME_RANKING_KEY=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end: while that stays open, read never reports end
    // of file and the loop in Wait would hang.
    close(fds[1]);
    out_ = fds[0];
  }
  ~ServerProcess() {
    // A test that leaves early through a failed ASSERT never reaches Wait, so the child is killed
    // and reaped here. Once Wait has reaped it, the pid may belong to another process and must not
    // be signalled.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // Reads output until `pattern` matches or the time is up.
  std::smatch WaitFor(const std::regex& pattern, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::smatch m;
    while (!std::regex_search(output_, m, pattern)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
    return m;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    // The child is gone: what it wrote is all in the pipe, up to the end of file.
    char buf[512];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The resident memory of the process, in KiB.
  long ResidentKib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

TEST(RankingServerProcess, RefusesToStartWithoutAKeyOrWithOneOnTheCommandLine) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* says;
  };
  const Case cases[] = {
      {{"--port", "0", "--db", dir.File("a.db")}, {}, "no application key"},
      {{"--port", "0", "--db", dir.File("a.db")}, {"AME_RANKING_KEY="}, "no application key"},
      {{"--key", "secret", "--port", "0"}, {}, "never given on the command line"},
      {{"--key-file", dir.File("missing.txt")}, {}, "cannot be read"},
      {{"--port", "70000"}, {"AME_RANKING_KEY=k"}, "--port"},
      {{"--threads", "0"}, {"AME_RANKING_KEY=k"}, "--threads"},
      {{"--bogus"}, {"AME_RANKING_KEY=k"}, "unknown option"},
      {{"--port"}, {"AME_RANKING_KEY=k"}, "needs a value"},
      {{"--allow-origin", "*"}, {"AME_RANKING_KEY=k"}, "--allow-origin"},
      {{"--allow-origin", "https://play.example/"}, {"AME_RANKING_KEY=k"}, "--allow-origin"},
      {{"--connections-per-address", "-1"}, {"AME_RANKING_KEY=k"}, "--connections-per-address"},
      {{"--creates-per-minute", "x"}, {"AME_RANKING_KEY=k"}, "--creates-per-minute"},
      {{"--trusted-proxy", "proxy.example"}, {"AME_RANKING_KEY=k"}, "--trusted-proxy"},
      {{"--operator-key-file", dir.File("missing.txt")}, {"AME_RANKING_KEY=k"}, "cannot be read"},
      {{"--operator-key-file", dir.File("same.txt")}, {"AME_RANKING_KEY=k"}, "not the application key"},
      {{"--operator-key-file", dir.File("empty.txt")}, {"AME_RANKING_KEY=k"}, "not the application key"},
  };
  std::ofstream(dir.File("same.txt")) << "k\n";
  std::ofstream(dir.File("empty.txt")) << "\n";
  for (const Case& c : cases) {
    ServerProcess server(c.args, c.env);
    EXPECT_EQ(server.Wait(), 2) << c.says << "\n" << server.output();
    EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
  }
}

TEST(RankingServerProcess, ServesWithTheKeyFromAFileOrTheEnvironmentAndStopsOnSigterm) {
  TempDir dir;
  const std::string key_file = dir.File("key.txt");
  std::ofstream(key_file) << "file-key\n";
  chmod(key_file.c_str(), 0600);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string key;
  };
  // The first case offers both sources and expects the file's key to win; the second has the
  // environment alone.
  const Case cases[] = {
      {{"--key-file", key_file}, {"AME_RANKING_KEY=env-key"}, "file-key"},
      {{}, {"AME_RANKING_KEY=env-key"}, "env-key"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--listen", "127.0.0.1", "--port", "0", "--db", dir.File("r.db"), "--threads", "4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ServerProcess server(args, c.env);
    const std::smatch m = server.WaitFor(std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"));
    ASSERT_FALSE(m.empty()) << server.output();
    const std::string base = "http://127.0.0.1:" + m[1].str();
    EXPECT_EQ(HttpCall("POST", base + "/classes/Zikan", R"({"SoZikan":3})", {KeyHeader(c.key)}).status, 201);
    // In the first case this is the key from the environment, so the 401 shows that it is ignored,
    // not accepted as a second key.
    const std::string other = c.key == "file-key" ? "env-key" : "file-key";
    EXPECT_EQ(HttpCall("POST", base + "/classes/Zikan", R"({"SoZikan":3})", {KeyHeader(other)}).status, 401);
    EXPECT_EQ(server.output().find(c.key), std::string::npos) << "the key is never printed";
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0) << server.output();
  }
}

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(RankingServerProcess, SigtermEndsItWithinTwoSecondsWhileSlowClientsHoldConnections) {
  TempDir dir;
  ServerProcess server({"--port", "0", "--db", dir.File("r.db"), "--threads", "4", "--allow-origin",
                        "https://play.example", "--creates-per-minute", "2"},
                       {"AME_RANKING_KEY=k"});
  const std::smatch m = server.WaitFor(std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"));
  ASSERT_FALSE(m.empty()) << server.output();
  const int port = std::stoi(m[1].str());
  const std::string base = "http://127.0.0.1:" + m[1].str();
  // The options reach the server: two creates a minute.
  const HttpReply first = HttpCall("POST", base + "/classes/Zikan", R"({"SoZikan":3})", {KeyHeader("k")});
  EXPECT_EQ(first.status, 201);
  EXPECT_EQ(HttpCall("POST", base + "/classes/Zikan", R"({"SoZikan":3})", {KeyHeader("k")}).status, 201);
  EXPECT_EQ(HttpCall("POST", base + "/classes/Zikan", R"({"SoZikan":3})", {KeyHeader("k")}).status, 429);
  // Thirty clients, each halfway through a request head and a body, and silent.
  std::vector<int> slow;
  for (int i = 0; i < 30; ++i) {
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    const std::string part = i % 2 ? "GET / HTTP/1.1\r\nHost: t\r\nX-Slow: "
                                   : "PUT /classes/Zikan/x HTTP/1.1\r\nContent-Length: 500\r\n\r\n{";
    ASSERT_GT(send(fd, part.data(), part.size(), MSG_NOSIGNAL), 0);
    slow.push_back(fd);
  }
  // And four clients sending updates as fast as they can, so that some are under way.
  const std::string id = nlohmann::json::parse(first.body, nullptr, false).value("objectId", "");
  std::atomic<bool> done{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 4; ++t) {
    busy.emplace_back([&] {
      while (!done) HttpCall("PUT", base + "/classes/Zikan/" + id, R"({"SoZikan":4})", {KeyHeader("k")});
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0) << server.output();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  done = true;
  for (std::thread& t : busy) t.join();
  for (int fd : slow) close(fd);
}

TEST(RankingServerProcess, MemoryStaysBoundedUnderEndlessHeaderLines) {
  TempDir dir;
  ServerProcess server({"--port", "0", "--db", dir.File("r.db"), "--threads", "4"}, {"AME_RANKING_KEY=k"});
  const std::smatch m = server.WaitFor(std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"));
  ASSERT_FALSE(m.empty()) << server.output();
  const int port = std::stoi(m[1].str());
  const long before = server.ResidentKib();
  // Sixteen connections, each offering up to 8 MB of 4 KB header lines.
  const std::string line = "X-Endless: " + std::string(4096, 'e') + "\r\n";
  size_t taken = 0;
  for (int i = 0; i < 16; ++i) {
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    std::string head = "GET / HTTP/1.1\r\nHost: t\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const timeval limit{0, 200000};  // a full socket buffer ends the flood
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    for (size_t sent = 0; sent < 8u * 1024 * 1024; sent += line.size()) {
      if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) break;
      taken += line.size();
    }
    close(fd);
  }
  const long after = server.ResidentKib();
  EXPECT_LT(taken, 16u * 4 * 1024 * 1024) << "the server kept taking header lines";
  EXPECT_LT(after - before, 32 * 1024) << "resident memory grew from " << before << " KiB to " << after << " KiB";
  EXPECT_EQ(HttpCall("GET", "http://127.0.0.1:" + m[1].str() + "/").status, 200) << "and it still serves";
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0) << server.output();
}

TEST(RankingServerProcess, ABusyPortIsAnErrorNotASharedPort) {
  LiveRankingServer running;
  // A database path of its own leaves the port as the only thing the two servers compete for. The
  // exit code is 1 here, against 2 for bad options.
  ServerProcess second({"--port", std::to_string(running.port()), "--db", running.db_path() + ".2"},
                       {"AME_RANKING_KEY=k"});
  EXPECT_EQ(second.Wait(), 1) << second.output();
  EXPECT_NE(second.output().find("cannot listen"), std::string::npos) << second.output();
}

TEST(RankingServerProcess, AnUnreachableDatabaseStopsTheStartWithoutShowingItsPassword) {
  ServerProcess server({"--port", "0", "--db", "postgresql://ame:secret-word@127.0.0.1:1/ranking"},
                       {"AME_RANKING_KEY=k"});
  EXPECT_EQ(server.Wait(), 1) << server.output();
  EXPECT_NE(server.output().find("PostgreSQL cannot connect"), std::string::npos) << server.output();
  EXPECT_EQ(server.output().find("secret-word"), std::string::npos) << server.output();
}

// Started on a free port; the base URL, or empty if it did not come up.
std::string StartedAt(ServerProcess& server) {
  const std::smatch m = server.WaitFor(std::regex(R"(listening on http://127\.0\.0\.1:(\d+) \(database ([^)]*)\))"));
  if (m.empty()) return {};
  EXPECT_EQ(m[2].str(), "PostgreSQL") << "a connection string is never printed";
  return "http://127.0.0.1:" + m[1].str();
}

TEST(PostgresRankingServerProcess, TwoServersServeTheSameRecords) {
  TempDir dir;
  const std::string db = TestPostgres::FreshDatabase();
  const std::string operator_file = dir.File("operator.txt");
  std::ofstream(operator_file) << "operator-key\n";
  chmod(operator_file.c_str(), 0600);
  auto start = [&] {
    return std::make_unique<ServerProcess>(
        std::vector<std::string>{"--port", "0", "--db", db, "--threads", "16", "--operator-key-file", operator_file,
                                 "--creates-per-minute", "0"},
        std::vector<std::string>{"AME_RANKING_KEY=k"});
  };
  auto a = start();
  auto b = start();
  const std::string urls[2] = {StartedAt(*a), StartedAt(*b)};
  ASSERT_FALSE(urls[0].empty()) << a->output();
  ASSERT_FALSE(urls[1].empty()) << b->output();
  ASSERT_NE(urls[0], urls[1]);

  // Made through one, changed through the other, listed through the first.
  const HttpReply made = HttpCall("POST", urls[0] + "/classes/Zikan", R"({"SoZikan":100})", {KeyHeader("k")});
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = nlohmann::json::parse(made.body)["objectId"];
  EXPECT_EQ(HttpCall("PUT", urls[1] + "/classes/Zikan/" + id, R"({"SoZikan":101})", {KeyHeader("k")}).status, 200);
  EXPECT_EQ(HttpCall("GET", urls[0] + "/classes/Zikan", {}, {KeyHeader("k")}).body,
            R"({"results":[{"SoZikan":101,"rank":1}]})");

  // Updates of that record through both at once, and new records through both.
  constexpr int kThreads = 8;
  std::atomic<int> answered{0};
  std::vector<std::vector<std::string>> created(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CURL* easy = curl_easy_init();
      for (int i = 0; i < 30; ++i) {
        const std::string& url = urls[(t + i) % 2];
        const int value = 101 + (t * 7 + i * 3) % 10;  // within the slack of a new record
        const HttpReply r = HttpCall("PUT", url + "/classes/Zikan/" + id,
                                     "{\"SoZikan\":" + std::to_string(value) + "}", {KeyHeader("k")}, easy);
        if (r.status == 200 || r.status == 400) ++answered;
        if (i % 6 == 0) {
          const HttpReply c = HttpCall("POST", url + "/classes/Zikan", R"({"SoZikan":5})", {KeyHeader("k")}, easy);
          if (c.status == 201) created[t].push_back(nlohmann::json::parse(c.body)["objectId"]);
        }
      }
      curl_easy_cleanup(easy);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(answered.load(), kThreads * 30);
  const HttpReply listed = HttpCall("GET", urls[1] + "/classes/Zikan?limit=100", {}, {KeyHeader("operator-key")});
  ASSERT_EQ(listed.status, 200) << listed.body;
  const nlohmann::json rows = nlohmann::json::parse(listed.body)["results"];
  ASSERT_EQ(rows.size(), 1u + kThreads * 5) << "one record per create, none lost or doubled";
  EXPECT_EQ(rows[0]["objectId"], id);
  EXPECT_EQ(rows[0]["SoZikan"], 110) << "the highest value sent, which nothing lower may replace";
  std::set<std::string> ids;
  for (const auto& row : rows) ids.insert(row["objectId"].get<std::string>());
  for (const auto& list : created) {
    for (const std::string& made_id : list) EXPECT_EQ(ids.count(made_id), 1u) << made_id;
  }
  EXPECT_EQ(ids.size(), rows.size());

  a->Signal(SIGTERM);
  b->Signal(SIGTERM);
  EXPECT_EQ(a->Wait(), 0) << a->output();
  EXPECT_EQ(b->Wait(), 0) << b->output();
}

}  // namespace
}  // namespace ame::testing
