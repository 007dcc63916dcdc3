// What the desktop client (libcurl) and the browser's client (fetch) say and hear alike:
// which record may be sent, the request it becomes, and what an answer with an HTTP
// status means. Only the transport differs between them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/http_record_service.h"
#include "platform/backend/record_service.h"

namespace ame {

class Engine;

// Checks a client's endpoint and key and drops the endpoint's trailing slashes; returns
// why every save must fail with these options, or empty when they can be used.
std::string PrepareRecordOptions(HttpRecordOptions& options);

// Posts a request's completion to the game thread (storing a created record's new id
// first), then ends the engine work the request counted.
void PostRecordCompletion(Engine& engine, std::shared_ptr<BackendRecord> record, SaveCompletion done,
                          std::optional<RecordError> error, std::string new_id);

// A record class name that may go into a URL path: 1 to 64 of A-Z, a-z, 0-9 and '_'.
bool IsClassName(std::string_view name);

struct RecordRequest {
  bool create = true;  // POST {endpoint}/classes/{Class}, else PUT .../{Class}/{objectId}
  std::string url;
  std::string body;  // {"Field": N, ...}
};

// The request for `record` at `endpoint` (no trailing slash), or why it cannot be sent.
std::optional<RecordRequest> MakeRecordRequest(const std::string& endpoint, const BackendRecord& record,
                                               std::string* problem);

// What an answer that arrived with an HTTP status means: an error, or nothing and (for a
// create) the new object id in `new_id`. A 404 to an update marks the id as unknown.
std::optional<RecordError> JudgeRecordAnswer(bool create, long status, const std::string& body, std::string* new_id);

}  // namespace ame
