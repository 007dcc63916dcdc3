// Backend records: the online object store behind the play-time ranking. A record has a
// class name, integer fields and, once the service has created it, an object id that
// names it there. Saving is asynchronous; the completion always runs on the game thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ame {

class BackendRecord {
 public:
  explicit BackendRecord(std::string class_name) : class_name_(std::move(class_name)) {}

  const std::string& class_name() const { return class_name_; }
  void SetInt(std::string_view field, int value) { ints_[std::string(field)] = value; }
  const std::map<std::string, int, std::less<>>& ints() const { return ints_; }

  // Empty: the next save creates the record. Otherwise the save updates this one.
  void SetObjectId(std::string id) { object_id_ = std::move(id); }
  const std::string& ObjectId() const { return object_id_; }

 private:
  std::string class_name_;
  std::map<std::string, int, std::less<>> ints_;
  std::string object_id_;
};

struct RecordError {
  std::string message;  // for the developer log; never holds the application key
  // The service does not know the object id an update named (its records were replaced):
  // that id will never work again, unlike after any other error.
  bool unknown_record = false;
};

// `error` is empty on success; by then a newly created record carries its object id.
using SaveCompletion = std::function<void(const std::optional<RecordError>& error)>;

class RecordService {
 public:
  virtual ~RecordService() = default;

  std::shared_ptr<BackendRecord> CreateRecord(std::string class_name) {
    return std::make_shared<BackendRecord>(std::move(class_name));
  }

  // Creates the record when it has no object id, else updates the record with that id.
  // Returns at once; `done` runs later on the game thread, never inside this call. The
  // record must not be changed until then: the service fills in its object id.
  virtual void SaveAsync(std::shared_ptr<BackendRecord> record, SaveCompletion done) = 0;
};

// An object id we accept from the service and put into a URL path: 1 to 64 characters
// of A-Z, a-z, 0-9, '_' and '-'.
bool IsPlausibleObjectId(std::string_view id);

}  // namespace ame
