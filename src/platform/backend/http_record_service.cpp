/*
 * Sends records to an HTTP server from one worker thread that drives all transfers through a
 * single curl multi handle. SaveAsync builds the URL and body on the caller's thread, queues the
 * request under the mutex and wakes the worker. Run starts queued requests, collects finished
 * ones, lets Judge turn each into an error or a new id, and hands the result to the game thread
 * through Complete. Each save is counted with BeginWork before anything else can happen to it, and
 * that count must be ended exactly once, by the completion or, at shutdown, by Run itself.
 */
#include "platform/backend/http_record_service.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/record_protocol.h"
#include "platform/engine/engine.h"

namespace ame {

namespace {

bool IsLoopback(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

// The endpoint check and the service both come through here, so whichever runs first sets curl up,
// and it happens once even if they run on different threads.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsAllowedRecordEndpoint(const std::string& endpoint, std::string* why) {
  GlobalInitOnce();
  CURLU* url = curl_url();
  // Each refusal goes through here so that the URL handle is freed on the way out; the two
  // accepting paths free it themselves.
  auto fail = [&](const char* reason) {
    curl_url_cleanup(url);
    if (why) *why = reason;
    return false;
  };
  if (url == nullptr) return fail("out of memory");
  if (curl_url_set(url, CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) return fail("not a valid address");
  // Copies a part out and frees curl's own string; a part the address does not have comes back as
  // nullopt.
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string out = text;
    curl_free(text);
    return out;
  };
  const std::optional<std::string> scheme = part(CURLUPART_SCHEME);
  const std::optional<std::string> host = part(CURLUPART_HOST);
  if (!scheme || !host) return fail("not a valid address");
  if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD)) return fail("must not hold a user name");
  if (part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT)) return fail("must not hold a query or fragment");
  if (*scheme == "https") {
    curl_url_cleanup(url);
    return true;
  }
  if (*scheme != "http") return fail("must be https://");
  if (!IsLoopback(*host)) return fail("must be https:// unless it is a loopback address");
  curl_url_cleanup(url);
  return true;
}

namespace {

class HttpRecordService final : public RecordService {
 public:
  HttpRecordService(Engine& engine, HttpRecordOptions options) : engine_(engine), options_(std::move(options)) {
    GlobalInitOnce();
    unusable_ = PrepareRecordOptions(options_);
    // Looks at the scheme only, relying on the rule in IsAllowedRecordEndpoint that plain http is
    // for loopback hosts alone.
    loopback_ = unusable_.empty() && options_.endpoint.rfind("http://", 0) == 0;
    key_header_ = std::string(kAppKeyHeader) + ": " + options_.app_key;
    multi_ = curl_multi_init();
    // A few connections carry every send; more would only hold server threads.
    if (multi_ != nullptr) curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 4L);
    if (multi_ == nullptr && unusable_.empty()) unusable_ = "no HTTP client";
    // Started last, since Run uses the members set above. Without a multi handle there is no
    // worker, but then unusable_ is set and SaveAsync queues nothing.
    if (multi_ != nullptr) worker_ = std::thread([this] { Run(); });
  }

  ~HttpRecordService() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    // The worker may be asleep in curl_multi_poll for up to a second; the wakeup lets it see stop_
    // at once. The multi handle can go only after the join, because Run uses it to the end.
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
    if (worker_.joinable()) worker_.join();
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  void SaveAsync(std::shared_ptr<BackendRecord> record, SaveCompletion done) override {
    auto request = std::make_unique<Request>();
    request->record = record;
    request->done = std::move(done);
    std::string problem = unusable_;
    std::optional<RecordRequest> plan;
    if (problem.empty()) plan = MakeRecordRequest(options_.endpoint, *record, &problem);
    // Counted before the request is queued or completed, so that the matching end can never come
    // first. A save that cannot be planned still reports through Complete, like any other failure.
    engine_.BeginWork();
    if (!plan) {
      Complete(*request, RecordError{problem}, {});
      return;
    }
    request->create = plan->create;
    request->url = std::move(plan->url);
    request->body = std::move(plan->body);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_.push_back(std::move(request));
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a
    // request queued just after the worker emptied the queue does not wait out the poll's time
    // limit.
    curl_multi_wakeup(multi_);
  }

 private:
  // Must keep its address while a transfer runs: curl holds pointers to the request, its body and
  // its error buffer. That is why requests are passed about as unique_ptr.
  struct Request {
    std::shared_ptr<BackendRecord> record;
    SaveCompletion done;
    bool create = true;
    std::string url;
    std::string body;
    std::string answer;
    bool too_long = false;
    size_t max_answer = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error_text[CURL_ERROR_SIZE] = {};
  };

  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Request*>(user);
    const size_t bytes = size * count;
    // A piece that would pass the limit is dropped whole: with a limit of 1000 and 900 bytes held,
    // 200 more abort the transfer, while 100 more still fit.
    if (request->answer.size() + bytes > request->max_answer) {
      request->too_long = true;
      return 0;  // aborts the transfer
    }
    request->answer.append(data, bytes);
    return bytes;
  }

  // Posts the completion to the game thread, then ends the work it counted.
  void Complete(Request& request, std::optional<RecordError> error, std::string new_id) {
    // Moves the record and the callback out, so a request can be completed only once.
    PostRecordCompletion(engine_, std::move(request.record), std::move(request.done), std::move(error),
                         std::move(new_id));
  }

  // On false, whatever was already made stays in the request for the caller to free with Release.
  bool Start(Request& request) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return false;
    request.easy = easy;
    request.max_answer = options_.max_answer_bytes;
    request.headers = curl_slist_append(request.headers, "Content-Type: application/json");
    request.headers = curl_slist_append(request.headers, "Accept: application/json");
    // A header with no value removes it: curl would otherwise announce larger bodies with Expect:
    // 100-continue and wait for the server's go-ahead.
    request.headers = curl_slist_append(request.headers, "Expect:");
    request.headers = curl_slist_append(request.headers, key_header_.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as a plain status for Judge, so the body and the key header are not
    // sent on to another address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which would not be sound on a worker thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options_.total_timeout_ms);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);
    // curl does not copy the body; it reads it from the request as it sends. Setting it also makes
    // the request a POST, so an update only has to change the verb below.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    if (!request.create) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Ame/0.1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRecordService::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.error_text);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    // A proxy from the environment must not see a loopback server's key in the clear.
    if (loopback_) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    return curl_multi_add_handle(multi_, easy) == CURLM_OK;
  }

  static void Release(Request& request) {
    if (request.easy != nullptr) curl_easy_cleanup(request.easy);
    if (request.headers != nullptr) curl_slist_free_all(request.headers);
    request.easy = nullptr;
    request.headers = nullptr;
  }

  // Turns a finished transfer into an error or (for a create) the new object id.
  std::optional<RecordError> Judge(Request& request, CURLcode result, std::string* new_id) const {
    // Tested first, because the abort in OnData reaches curl as a general write error that would
    // hide the real reason.
    if (request.too_long) return RecordError{"answer longer than " + std::to_string(request.max_answer) + " bytes"};
    if (result == CURLE_OPERATION_TIMEDOUT) return RecordError{"timed out"};
    if (result != CURLE_OK) {
      std::string text = request.error_text[0] != '\0' ? request.error_text : curl_easy_strerror(result);
      return RecordError{text};
    }
    // Any HTTP status arrives here as CURLE_OK, so a server's refusal is judged from the status
    // and the answer.
    long status = 0;
    curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
    return JudgeRecordAnswer(request.create, status, request.answer, new_id);
  }

  void Run() {
    std::unordered_map<CURL*, std::unique_ptr<Request>> active;
    for (;;) {
      std::deque<std::unique_ptr<Request>> fresh;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        // Taking the whole queue in one swap keeps the lock short, so SaveAsync is never held up
        // by network work.
        fresh.swap(incoming_);
      }
      for (auto& request : fresh) {
        if (!Start(*request)) {
          Release(*request);
          Complete(*request, RecordError{"could not start the request"}, {});
          continue;
        }
        CURL* easy = request->easy;
        active.emplace(easy, std::move(request));
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      bool finished = false;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        std::unique_ptr<Request> request = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi_, request->easy);
        std::string new_id;
        std::optional<RecordError> error = Judge(*request, msg->data.result, &new_id);
        Release(*request);
        Complete(*request, std::move(error), std::move(new_id));
        finished = true;
      }
      // A freed connection lets a queued transfer start, which needs another perform.
      if (!finished) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: what is still under way is dropped without a completion.
    for (auto& [easy, request] : active) {
      curl_multi_remove_handle(multi_, easy);
      Release(*request);
      engine_.EndWork();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // These were counted by SaveAsync but never started, so they have no curl handles to free,
    // only their work to end.
    for (size_t i = 0; i < incoming_.size(); ++i) engine_.EndWork();
    incoming_.clear();
  }

  Engine& engine_;
  HttpRecordOptions options_;
  std::string unusable_;  // why every save fails, or empty
  bool loopback_ = false;
  std::string key_header_;
  CURLM* multi_ = nullptr;
  // Guards incoming_ and stop_, the two members that change on both sides while the worker runs.
  std::mutex mutex_;
  std::deque<std::unique_ptr<Request>> incoming_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<RecordService> MakeHttpRecordService(Engine& engine, HttpRecordOptions options) {
  return std::make_unique<HttpRecordService>(engine, std::move(options));
}

}  // namespace ame
