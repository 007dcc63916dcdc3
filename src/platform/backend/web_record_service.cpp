// The backend client of the browser build: the same requests as the desktop client, sent
// with the browser's fetch. Answers come back as browser callbacks on the game thread and
// are posted to the engine like the desktop client's.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

#include "platform/backend/http_record_service.h"
#include "platform/backend/record_protocol.h"
#include "platform/engine/engine.h"

namespace ame {

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsLoopbackHost(std::string host) {
  host = Lower(host);
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts.
  int parts[4];
  char tail = 0;
  if (std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
  for (int p : parts)
    if (p < 0 || p > 255) return false;
  // %d also takes signs and leading spaces, so "127.+0.0.1" gets this far; the character test
  // refuses it.
  return parts[0] == 127 && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

bool IsAllowedRecordEndpoint(const std::string& endpoint, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  const size_t colon = endpoint.find("://");
  if (colon == std::string::npos || colon == 0) return fail("not a valid address");
  const std::string scheme = Lower(endpoint.substr(0, colon));
  const std::string rest = endpoint.substr(colon + 3);
  const size_t end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  // Searching from `end` finds a query or fragment directly after the authority as well as one
  // behind a path.
  if (end != std::string::npos && rest.find_first_of("?#", end) != std::string::npos)
    return fail("must not hold a query or fragment");
  if (authority.find('@') != std::string::npos) return fail("must not hold a user name");
  if (authority.empty()) return fail("not a valid address");
  if (authority.find_first_of(" \t\r\n\\") != std::string::npos) return fail("not a valid address");
  std::string host = authority;
  // An IPv6 address has colons of its own, so it is cut at its bracket and not at the last colon.
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return fail("not a valid address");
    host = host.substr(0, close + 1);
  } else if (const size_t port = host.rfind(':'); port != std::string::npos) {
    host = host.substr(0, port);
  }
  if (host.empty()) return fail("not a valid address");
  if (scheme == "https") return true;
  if (scheme != "http") return fail("must be https://");
  if (!IsLoopbackHost(host)) return fail("must be https:// unless it is a loopback address");
  return true;
}

namespace {

class WebRecordService;

// One save under way. It lives on the heap and travels through fetch as userData, because the
// callback may come after the service is gone; `owner` may then dangle.
struct WebRequest {
  WebRecordService* owner = nullptr;
  std::shared_ptr<BackendRecord> record;
  SaveCompletion done;
  bool create = true;
  std::string url;
  std::string body;
};

// Requests whose service is gone: their callbacks only clean up.
std::unordered_set<WebRecordService*>& LiveServices() {
  static std::unordered_set<WebRecordService*> live;
  return live;
}

class WebRecordService final : public RecordService {
 public:
  WebRecordService(Engine& engine, HttpRecordOptions options) : engine_(engine), options_(std::move(options)) {
    // Also trims options_.endpoint in place, the form MakeRecordRequest expects. A non-empty
    // result makes every later save fail with that text.
    unusable_ = PrepareRecordOptions(options_);
    LiveServices().insert(this);
  }

  ~WebRecordService() override {
    LiveServices().erase(this);
    // Requests under way are abandoned: no completion runs, their work ends here.
    for (size_t i = 0; i < in_flight_; ++i) engine_.EndWork();
  }

  void SaveAsync(std::shared_ptr<BackendRecord> record, SaveCompletion done) override {
    auto request = std::make_unique<WebRequest>();
    request->owner = this;
    request->record = record;
    request->done = std::move(done);
    std::string problem = unusable_;
    std::optional<RecordRequest> plan;
    if (problem.empty()) plan = MakeRecordRequest(options_.endpoint, *record, &problem);
    // Comes before both outcomes, because Complete ends one unit of work for a refused save just
    // as for an answered one.
    engine_.BeginWork();
    if (!plan) {
      Complete(*request, RecordError{problem}, {});
      return;
    }
    request->create = plan->create;
    request->url = std::move(plan->url);
    request->body = std::move(plan->body);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, request->create ? "POST" : "PUT");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(options_.total_timeout_ms);
    const char* headers[] = {"Content-Type", "application/json", "Accept", "application/json",
                             kAppKeyHeader,  options_.app_key.c_str(), nullptr};
    attr.requestHeaders = headers;
    // fetch is given a pointer into the request's body, so the WebRequest must stay alive and
    // unchanged until OnDone.
    attr.requestData = request->body.data();
    attr.requestDataSize = request->body.size();
    attr.onsuccess = &WebRecordService::OnDone;
    attr.onerror = &WebRecordService::OnDone;
    // Copied now because `request` is empty after release() on the next line.
    const std::string url = request->url;
    attr.userData = request.release();
    // Counted before the fetch starts, so the decrement in OnDone always has its match.
    ++in_flight_;
    emscripten_fetch(&attr, url.c_str());
  }

 private:
  static void OnDone(emscripten_fetch_t* fetch) {
    // Takes back the ownership SaveAsync released, so the request is freed whether or not the
    // service still lives.
    std::unique_ptr<WebRequest> request(static_cast<WebRequest*>(fetch->userData));
    // Only the address is compared here; the owner is not dereferenced until it is found in the
    // set.
    const bool live = LiveServices().count(request->owner) != 0;
    if (live) {
      WebRecordService& self = *request->owner;
      --self.in_flight_;
      std::string new_id;
      std::optional<RecordError> error = self.Judge(*request, fetch, &new_id);
      self.Complete(*request, std::move(error), std::move(new_id));
    }
    // Closed last, since Judge reads the status and the data from the fetch.
    emscripten_fetch_close(fetch);
  }

  std::optional<RecordError> Judge(const WebRequest& request, emscripten_fetch_t* fetch, std::string* new_id) const {
    // The browser reports a refused connection, a failed preflight and a time-out alike: status 0.
    if (fetch->status == 0) return RecordError{"could not reach the server"};
    // Tested before the answer is copied. With the default limit 16384 bytes pass and 16385 do
    // not.
    if (fetch->numBytes > options_.max_answer_bytes)
      return RecordError{"answer longer than " + std::to_string(options_.max_answer_bytes) + " bytes"};
    const std::string text(fetch->data, static_cast<size_t>(fetch->numBytes));
    return JudgeRecordAnswer(request.create, fetch->status, text, new_id);
  }

  // Moves the record and the callback out of the request, so it can run only once for each.
  void Complete(WebRequest& request, std::optional<RecordError> error, std::string new_id) {
    PostRecordCompletion(engine_, std::move(request.record), std::move(request.done), std::move(error),
                         std::move(new_id));
  }

  Engine& engine_;
  HttpRecordOptions options_;
  std::string unusable_;
  // Requests given to fetch whose callback has not run. Each holds one unit of engine work, which
  // the destructor gives back.
  size_t in_flight_ = 0;
};

}  // namespace

std::unique_ptr<RecordService> MakeHttpRecordService(Engine& engine, HttpRecordOptions options) {
  return std::make_unique<WebRecordService>(engine, std::move(options));
}

}  // namespace ame
