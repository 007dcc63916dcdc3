// The real backend client: HTTP/JSON over libcurl on one worker thread that runs every
// request at once (curl multi), so a slow answer never holds up a later send.
//
//   create: POST {endpoint}/classes/{Class}          body {"Field": N, ...} -> {"objectId": "..."}
//   update: PUT  {endpoint}/classes/{Class}/{objectId} body {"Field": N, ...}
//
// Completions are posted to the game thread through the engine; the engine must outlive
// the client. Destroying the client abandons requests still under way: their completions
// never run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/backend/record_service.h"

namespace ame {

class Engine;

struct HttpRecordOptions {
  std::string endpoint;  // https://..., or http:// on a loopback address only
  std::string app_key;   // sent in the X-Ame-Application-Key header
  long connect_timeout_ms = 3000;
  long total_timeout_ms = 5000;
  size_t max_answer_bytes = 16 * 1024;
};

// The header that carries the application key; the ranking server checks it.
inline constexpr const char* kAppKeyHeader = "X-Ame-Application-Key";

// Whether `endpoint` may carry the application key: https:// anywhere, http:// only to
// localhost, 127.0.0.0/8 or [::1]; no user name, query or fragment. `why` says what is wrong.
bool IsAllowedRecordEndpoint(const std::string& endpoint, std::string* why);

// A client whose endpoint or key is unusable still starts: every save then fails with
// the reason, so the game plays on without a ranking.
std::unique_ptr<RecordService> MakeHttpRecordService(Engine& engine, HttpRecordOptions options);

}  // namespace ame
