/*
 * Turns a record into an HTTP request and an HTTP answer back into a result, without touching the
 * network itself. A client runs PrepareRecordOptions once; for each save it then builds a request
 * with MakeRecordRequest, sends it, hands the answer to JudgeRecordAnswer and finishes through
 * PostRecordCompletion. Ids are tested the same way in both directions, so an id accepted from an
 * answer also passes when a later update puts it in the path.
 */
#include "platform/backend/record_protocol.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"

namespace ame {

bool IsPlausibleObjectId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool IsClassName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string PrepareRecordOptions(HttpRecordOptions& options) {
  std::string problem;
  std::string why;
  // A bad key is reported only when the endpoint passes. The key becomes a header value, so it may
  // not contain a line break.
  if (!IsAllowedRecordEndpoint(options.endpoint, &why)) {
    problem = "ranking endpoint " + why;
  } else if (options.app_key.empty() || options.app_key.find_first_of("\r\n") != std::string::npos) {
    problem = "application key must be a non-empty single line";
  }
  while (!options.endpoint.empty() && options.endpoint.back() == '/') options.endpoint.pop_back();
  return problem;
}

void PostRecordCompletion(Engine& engine, std::shared_ptr<BackendRecord> record, SaveCompletion done,
                          std::optional<RecordError> error, std::string new_id) {
  // The closure owns the record and the callback, which keeps both alive until it runs.
  engine.Post([record = std::move(record), done = std::move(done), error = std::move(error),
               new_id = std::move(new_id)] {
    if (!error && !new_id.empty()) record->SetObjectId(new_id);
    if (done) done(error);
  });
  // Ended on success and failure alike, so each call needs one earlier BeginWork. Posting comes
  // first: the completion is queued before the work stops counting.
  engine.EndWork();
}

std::optional<RecordRequest> MakeRecordRequest(const std::string& endpoint, const BackendRecord& record,
                                               std::string* problem) {
  if (!IsClassName(record.class_name())) {
    *problem = "bad record class";
    return std::nullopt;
  }
  const std::string& id = record.ObjectId();
  if (!id.empty() && !IsPlausibleObjectId(id)) {
    *problem = "stored object id is not usable";
    return std::nullopt;
  }
  nlohmann::json body = nlohmann::json::object();
  for (const auto& [field, value] : record.ints()) body[field] = value;
  RecordRequest request;
  request.body = body.dump();
  request.create = id.empty();
  request.url = endpoint + "/classes/" + record.class_name();
  // Class and id are joined unescaped, which the checks above allow: class Play with id a1 ends in
  // /classes/Play/a1.
  if (!request.create) request.url += "/" + id;
  return request;
}

std::optional<RecordError> JudgeRecordAnswer(bool create, long status, const std::string& body, std::string* new_id) {
  // An update naming a record the server no longer has: that id will never work again.
  if (status == 404 && !create) return RecordError{"HTTP status 404: the record is unknown", true};
  if (status < 200 || status > 299) return RecordError{"HTTP status " + std::to_string(status)};
  // With exceptions off, malformed text gives a discarded value instead of throwing. Updates need
  // a JSON object too, so an empty body is an error even with status 204.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return RecordError{"answer is not a JSON object"};
  if (!create) return std::nullopt;
  auto it = answer.find("objectId");
  if (it == answer.end()) return RecordError{"answer has no objectId"};
  if (!it->is_string()) return RecordError{"objectId is not text"};
  const std::string& id = it->get_ref<const std::string&>();
  if (!IsPlausibleObjectId(id)) return RecordError{"objectId is not a plausible id"};
  *new_id = id;
  return std::nullopt;
}

}  // namespace ame
