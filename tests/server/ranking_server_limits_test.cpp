// The ranking server against hostile clients on loopback: slow and endless request heads,
// huge and duplicated headers, many ranges, many connections, floods of creates, and the
// browser origins it lets in. Every attack is bounded in bytes, connections and time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/create_rate_limiter.h"
#include "server/ranking_server_support.h"

namespace ame::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A plain TCP connection to the server, for requests no well-behaved client would send.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(RawConnection&& other) noexcept : fd_(other.fd_), connected_(other.connected_) { other.fd_ = -1; }

  bool connected() const { return connected_; }
  // False once the server has closed its side (or reset the connection).
  bool Send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything the server sends until it closes the connection or `limit` passes.
  std::string ReadUntilClosed(std::chrono::milliseconds limit, bool* closed = nullptr) {
    std::string out;
    const auto deadline = Clock::now() + limit;
    if (closed) *closed = false;
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (poll(&p, 1, static_cast<int>(std::max<int64_t>(1, left.count()))) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Whether the server has closed the connection, waiting at most `limit` for it.
  bool ClosedWithin(std::chrono::milliseconds limit) {
    bool closed = false;
    ReadUntilClosed(limit, &closed);
    return closed;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

int CountOf(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string Create(const std::string& body = R"({"SoZikan":1})") {
  return "POST /classes/Zikan HTTP/1.1\r\nHost: t\r\n" + KeyHeader() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(RankingServerLimits, ARequestHeadSentALineASecondIsCutAtTheDeadline) {
  LiveRankingServer server([](ranking::ServerOptions& o) { o.request_deadline_seconds = 1; });
  ASSERT_TRUE(server.started());
  RawConnection slow(server.port());
  ASSERT_TRUE(slow.connected());
  const auto start = Clock::now();
  bool alive = slow.Send("GET / HTTP/1.1\r\nHost: t\r\n");
  // A header line every 200 ms keeps any per-read time-out happy; at most 4 s of it.
  for (int i = 0; alive && i < 20; ++i) {
    std::this_thread::sleep_for(200ms);
    alive = slow.Send("X-Slow-" + std::to_string(i) + ": 1\r\n") && !slow.ClosedWithin(1ms);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_FALSE(alive) << "the connection outlived the 1 s deadline";
  EXPECT_LT(seconds, 2.5);
}

TEST(RankingServerLimits, SlowClientsDoNotStarveTheOthers) {
  LiveRankingServer server([](ranking::ServerOptions& o) {
    o.threads = 2;
    o.request_deadline_seconds = 10;
  });
  ASSERT_TRUE(server.started());
  // Far more slow connections than threads, each in the middle of its request head.
  std::vector<RawConnection> slow;
  for (int i = 0; i < 40; ++i) {
    slow.emplace_back(server.port());
    ASSERT_TRUE(slow.back().Send("GET / HTTP/1.1\r\nHost: t\r\nX-Slow: "));
  }
  const auto start = Clock::now();
  const HttpReply page = HttpCall("GET", server.Url("/"));
  EXPECT_EQ(page.status, 200) << page.error;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
}

TEST(RankingServerLimits, TooManyOrTooLargeHeadersAre431) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  std::string many = "GET / HTTP/1.1\r\nHost: t\r\n";
  for (int i = 0; i < 100; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
  std::string large = "GET / HTTP/1.1\r\nHost: t\r\nX-Large: " + std::string(9000, 'a') + "\r\n";
  for (const std::string& head : {many, large}) {
    RawConnection c(server.port());
    ASSERT_TRUE(c.Send(head + "\r\n"));
    const std::string answer = c.ReadUntilClosed(3s);
    EXPECT_EQ(StatusOf(answer), 431) << answer.substr(0, 200);
  }
  // Just under the caps is served.
  std::string fine = "GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n";
  for (int i = 0; i < 60; ++i) fine += "X-H" + std::to_string(i) + ": v\r\n";
  RawConnection c(server.port());
  ASSERT_TRUE(c.Send(fine + "\r\n"));
  EXPECT_EQ(StatusOf(c.ReadUntilClosed(3s)), 200);
}

TEST(RankingServerLimits, EndlessHeaderLinesAreRefusedAfterAFewKilobytes) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  RawConnection c(server.port());
  ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: t\r\n"));
  // Up to 64 MB of 4 KB header lines; the server must stop taking them long before.
  const std::string line = "X-Endless: " + std::string(4096, 'e') + "\r\n";
  size_t sent = 0;
  std::string answer;
  bool closed = false;
  while (sent < 64u * 1024 * 1024) {
    if (!c.Send(line)) break;
    sent += line.size();
    answer += c.ReadUntilClosed(0ms, &closed);
    if (closed) break;
  }
  answer += c.ReadUntilClosed(2s, &closed);
  EXPECT_EQ(StatusOf(answer), 431) << answer.substr(0, 200);
  // What the kernel buffers on loopback comes on top of what the server read.
  EXPECT_LT(sent, 16u * 1024 * 1024) << "the server kept reading header lines";
}

TEST(RankingServerLimits, ARangeHeaderNeverChangesTheAnswer) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(server.storage().Create(ranking::NewObjectId(), i));
  std::string ranges = "bytes=0-0";
  for (int i = 1; i < 1000; ++i) ranges += "," + std::to_string(i) + "-" + std::to_string(i);
  auto get = [&](const std::string& extra) {
    RawConnection c(server.port());
    EXPECT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" + extra + "\r\n"));
    return c.ReadUntilClosed(3s);
  };
  const std::string plain = get("");
  const std::string ranged = get("Range: " + ranges.substr(0, 7000) + "\r\n");
  ASSERT_EQ(StatusOf(plain), 200);
  EXPECT_EQ(StatusOf(ranged), 200);
  EXPECT_EQ(BodyOf(ranged), BodyOf(plain));
  EXPECT_EQ(ranged.find("multipart"), std::string::npos);
}

TEST(RankingServerLimits, DuplicateOrConflictingLengthsAre400AndEndTheConnection) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  const std::string body = R"({"SoZikan":1})";
  const std::string head = "POST /classes/Zikan HTTP/1.1\r\nHost: t\r\n" + KeyHeader() + "\r\n";
  // After each body comes a second request that a proxy reading the other length would
  // take for part of the first: it must never be answered.
  const std::string smuggled = "GET /classes/Zikan HTTP/1.1\r\nHost: t\r\n" + KeyHeader() + "\r\n\r\n";
  struct Case {
    const char* what;
    std::string lengths;
  };
  const Case cases[] = {
      {"two equal lengths", "Content-Length: 13\r\nContent-Length: 13\r\n"},
      {"two different lengths", "Content-Length: 13\r\nContent-Length: 0\r\n"},
      {"a list of lengths", "Content-Length: 13, 13\r\n"},
      {"length and chunked", "Content-Length: 13\r\nTransfer-Encoding: chunked\r\n"},
      {"chunked and length", "Transfer-Encoding: chunked\r\nContent-Length: 13\r\n"},
      {"an unknown coding", "Transfer-Encoding: gzip\r\n"},
      {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
  };
  for (const Case& c : cases) {
    RawConnection conn(server.port());
    ASSERT_TRUE(conn.Send(head + c.lengths + "\r\n" + body + smuggled));
    const std::string answer = conn.ReadUntilClosed(3s);
    EXPECT_EQ(StatusOf(answer), 400) << c.what << "\n" << answer.substr(0, 300);
    EXPECT_EQ(CountOf(answer, "HTTP/1.1 2"), 0) << c.what << ": nothing was served\n" << answer;
    EXPECT_EQ(answer.find("results"), std::string::npos) << c.what << ": the smuggled request was served";
  }
  EXPECT_EQ(server.storage().Count(), 0);
  // One length is as before.
  RawConnection ok(server.port());
  ASSERT_TRUE(ok.Send(Create()));
  EXPECT_EQ(StatusOf(ok.ReadUntilClosed(2s)), 201);
}

TEST(RankingServerLimits, OneAddressHoldsOnlySoManyConnections) {
  LiveRankingServer server([](ranking::ServerOptions& o) {
    o.connections_per_address = 5;
    o.request_deadline_seconds = 20;
  });
  ASSERT_TRUE(server.started());
  std::vector<RawConnection> held;
  for (int i = 0; i < 5; ++i) {
    held.emplace_back(server.port());
    ASSERT_TRUE(held.back().connected());
  }
  // Let the server take them all before the one over the limit.
  std::this_thread::sleep_for(200ms);
  RawConnection extra(server.port());
  EXPECT_TRUE(extra.ClosedWithin(2s)) << "a sixth connection from one address was kept";
  // Once one of the five is gone, the address may connect again.
  held.pop_back();
  std::this_thread::sleep_for(200ms);
  RawConnection again(server.port());
  ASSERT_TRUE(again.Send("GET / HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(StatusOf(again.ReadUntilClosed(2s)), 200);
}

TEST(RankingServerLimits, CreatesFromOneAddressAreRateLimited) {
  LiveRankingServer server([](ranking::ServerOptions& o) { o.creates_per_minute = 3; });
  ASSERT_TRUE(server.started());
  auto post = [&](const std::string& key, const std::string& body) {
    return HttpCall("POST", server.Url("/classes/Zikan"), body, {KeyHeader(key)});
  };
  // Refused creates make no record and cost nothing.
  EXPECT_EQ(post("wrong-key", R"({"SoZikan":1})").status, 401);
  EXPECT_EQ(post(kTestRankingKey, "garbage").status, 400);
  std::string id;
  for (int i = 0; i < 3; ++i) {
    const HttpReply made = post(kTestRankingKey, R"({"SoZikan":1})");
    EXPECT_EQ(made.status, 201) << i;
    id = nlohmann::json::parse(made.body, nullptr, false).value("objectId", "");
  }
  const HttpReply refused = post(kTestRankingKey, R"({"SoZikan":1})");
  EXPECT_EQ(refused.status, 429) << refused.body;
  EXPECT_EQ(nlohmann::json::parse(refused.body, nullptr, false).value("error", ""),
            "too many new records from this address");
  EXPECT_EQ(server.storage().Count(), 3);
  // Updates and listings are not creates.
  EXPECT_EQ(HttpCall("PUT", server.Url("/classes/Zikan/" + id), R"({"SoZikan":2})", {KeyHeader()}).status, 200);
  EXPECT_EQ(HttpCall("GET", server.Url("/classes/Zikan"), {}, {KeyHeader()}).status, 200);
}

TEST(RankingServerLimits, BehindATrustedProxyCreatesCountPerForwardedAddress) {
  auto post = [](LiveRankingServer& server, const std::string& forwarded) {
    std::vector<std::string> headers = {KeyHeader()};
    if (!forwarded.empty()) headers.push_back("X-Forwarded-For: " + forwarded);
    return HttpCall("POST", server.Url("/classes/Zikan"), R"({"SoZikan":1})", headers).status;
  };
  LiveRankingServer proxied([](ranking::ServerOptions& o) {
    o.creates_per_minute = 1;
    o.trusted_proxies = {"127.0.0.1"};
  });
  ASSERT_TRUE(proxied.started());
  EXPECT_EQ(post(proxied, "198.51.100.1"), 201);
  EXPECT_EQ(post(proxied, "198.51.100.1"), 429);
  // The last address is the one the proxy added; what the client wrote before it is not.
  EXPECT_EQ(post(proxied, "198.51.100.1, 198.51.100.2"), 201);
  EXPECT_EQ(post(proxied, "198.51.100.2, 198.51.100.1"), 429);
  EXPECT_EQ(post(proxied, "2001:db8:5:6::1"), 201);
  EXPECT_EQ(post(proxied, "2001:db8:5:6::2"), 429) << "one /64";
  // Without the header, or with junk in it, the proxy itself is the client.
  EXPECT_EQ(post(proxied, ""), 201);
  EXPECT_EQ(post(proxied, "not-an-address"), 429);

  // From a peer that is no trusted proxy the header means nothing.
  LiveRankingServer direct([](ranking::ServerOptions& o) { o.creates_per_minute = 1; });
  ASSERT_TRUE(direct.started());
  EXPECT_EQ(post(direct, "198.51.100.1"), 201);
  EXPECT_EQ(post(direct, "198.51.100.2"), 429);
}

TEST(RankingCreateRateLimiter, RefillsOverTimeAndCountsAnIpv6SlashSixtyFourAsOneClient) {
  ranking::CreateRateLimiter limiter(6, /*max_addresses=*/3);  // one create every 10 s
  const auto t0 = Clock::time_point{} + 1000s;
  int retry = 0;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.Allow("a", t0)) << i;
  EXPECT_FALSE(limiter.Allow("a", t0, &retry));
  EXPECT_EQ(retry, 10);
  EXPECT_FALSE(limiter.Allow("a", t0 + 9s));
  EXPECT_TRUE(limiter.Allow("a", t0 + 10s));
  limiter.Refund("a");
  EXPECT_TRUE(limiter.Allow("a", t0 + 10s)) << "a refunded create may be made again";
  // A full table refuses new addresses, and forgets those quiet long enough to be full.
  EXPECT_TRUE(limiter.Allow("b", t0 + 10s));
  EXPECT_TRUE(limiter.Allow("c", t0 + 10s));
  EXPECT_FALSE(limiter.Allow("d", t0 + 11s, &retry));
  EXPECT_TRUE(limiter.Allow("d", t0 + 80s));
  EXPECT_LE(limiter.addresses(), 3u);
  EXPECT_TRUE(ranking::CreateRateLimiter(0).Allow("x", t0)) << "0 allows all";

  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8:1:2:aaaa::1", &a.sin6_addr);
  sockaddr_in6 b = a;
  inet_pton(AF_INET6, "2001:db8:1:2:bbbb::9", &b.sin6_addr);
  sockaddr_in6 other = a;
  inet_pton(AF_INET6, "2001:db8:1:3::1", &other.sin6_addr);
  sockaddr_in6 mapped = a;
  inet_pton(AF_INET6, "::ffff:192.0.2.7", &mapped.sin6_addr);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.7", &v4.sin_addr);
  auto key = [](const auto& addr) { return ranking::ClientKey(reinterpret_cast<const sockaddr*>(&addr)); };
  EXPECT_EQ(key(a), key(b));
  EXPECT_NE(key(a), key(other));
  EXPECT_EQ(key(mapped), "192.0.2.7");
  EXPECT_EQ(key(v4), "192.0.2.7");
}

TEST(RankingServerCors, AnswersPreflightsAndNamesOnlyTheConfiguredOrigins) {
  LiveRankingServer server([](ranking::ServerOptions& o) { o.allowed_origins = {"https://play.example"}; });
  ASSERT_TRUE(server.started());
  auto ask = [&](const std::string& request) {
    RawConnection c(server.port());
    EXPECT_TRUE(c.Send(request));
    return c.ReadUntilClosed(2s);
  };
  auto preflight = [&](const std::string& origin, const std::string& path = "/classes/Zikan") {
    return ask("OPTIONS " + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\nOrigin: " + origin +
               "\r\nAccess-Control-Request-Method: PUT\r\n"
               "Access-Control-Request-Headers: content-type, x-ame-application-key\r\n\r\n");
  };
  const std::string allowed = preflight("https://play.example");
  EXPECT_EQ(StatusOf(allowed), 204) << allowed;
  EXPECT_NE(allowed.find("Access-Control-Allow-Origin: https://play.example\r\n"), std::string::npos) << allowed;
  EXPECT_NE(allowed.find("Access-Control-Allow-Methods: GET, POST, PUT\r\n"), std::string::npos) << allowed;
  EXPECT_NE(allowed.find("Access-Control-Allow-Headers: Content-Type, X-Ame-Application-Key\r\n"),
            std::string::npos)
      << allowed;
  EXPECT_EQ(StatusOf(preflight("https://play.example", "/classes/Zikan/abc")), 204);
  for (const char* stranger : {"https://evil.example", "http://play.example", "https://play.example:444",
                                      "null"}) {
    const std::string refused = preflight(stranger);
    EXPECT_EQ(StatusOf(refused), 404) << stranger;
    EXPECT_EQ(refused.find("Access-Control-Allow"), std::string::npos) << refused;
  }
  EXPECT_EQ(StatusOf(preflight("https://play.example", "/elsewhere")), 404);

  // Real requests carry the header for the allowed origin only, and answer as ever.
  const std::string create = Create();
  const std::string from_page =
      ask(create.substr(0, create.find("\r\n") + 2) + "Origin: https://play.example\r\nConnection: close\r\n" +
          create.substr(create.find("\r\n") + 2));
  EXPECT_EQ(StatusOf(from_page), 201) << from_page;
  EXPECT_NE(from_page.find("Access-Control-Allow-Origin: https://play.example\r\n"), std::string::npos);
  const std::string from_stranger = ask(
      "GET /classes/Zikan HTTP/1.1\r\nHost: t\r\nConnection: close\r\nOrigin: https://evil.example\r\n" + KeyHeader() +
      "\r\n\r\n");
  EXPECT_EQ(StatusOf(from_stranger), 200);
  EXPECT_EQ(from_stranger.find("Access-Control-Allow"), std::string::npos);
}

TEST(RankingServerCors, WithoutOriginsAPreflightIsNotFoundAsBefore) {
  LiveRankingServer server;
  ASSERT_TRUE(server.started());
  RawConnection c(server.port());
  ASSERT_TRUE(c.Send("OPTIONS /classes/Zikan HTTP/1.1\r\nHost: t\r\nConnection: close\r\nOrigin: https://a.example\r\n"
                     "Access-Control-Request-Method: POST\r\n\r\n"));
  const std::string answer = c.ReadUntilClosed(2s);
  EXPECT_EQ(StatusOf(answer), 404);
  EXPECT_EQ(BodyOf(answer), R"({"error":"not found"})");
  EXPECT_EQ(answer.find("Access-Control-Allow"), std::string::npos);
}

TEST(RankingServerCors, OriginForms) {
  for (const char* good : {"https://play.example", "http://127.0.0.1:8080", "https://a-b.example:443"}) {
    EXPECT_TRUE(ranking::IsOriginForm(good)) << good;
  }
  for (const char* bad : {"", "*", "null", "play.example", "https://", "https://play.example/", "ftp://a.example",
                          "https://Play.example", "https://a.example:", "https://a.example:99999",
                          "https://a.example:08", "https://a b.example", "https://a.example/path"}) {
    EXPECT_FALSE(ranking::IsOriginForm(bad)) << bad;
  }
}

}  // namespace
}  // namespace ame::testing
