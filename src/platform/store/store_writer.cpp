/*
 * Save batches become sealed rows and a manifest in SQLite here. Submit folds each batch into
 * pending_ under mutex_; Run takes it out, releases the lock, has Commit write it in one
 * transaction, and Finished publishes the outcome through the atomics and the log. A failed batch
 * goes back into pending_ in front of newer saves, and Flush waits on done_ for the result. The
 * statements, manifest_ and the buffers are used by the committing thread alone, so they need no
 * lock.
 */
#include "platform/store/store_writer.h"

#include <sqlite3.h>

#include <cstdio>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/services/services.h"

namespace ame::store {

namespace {

StoredType ToStored(ProgressStore::Type type) {
  switch (type) {
    case ProgressStore::Type::Int:
      return StoredType::Int;
    case ProgressStore::Type::Float:
      return StoredType::Float;
    case ProgressStore::Type::Text:
      return StoredType::Text;
  }
  // Reached only by a value outside the enumerators, which the language allows an enum to hold.
  return StoredType::Text;
}

// Lowest byte first whatever the machine's byte order, so the sealed bytes are the same
// everywhere: 0x01020304 gives 04 03 02 01.
void PutBits(uint32_t bits, unsigned char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The reset makes the statement ready for its next run and keeps its bindings. The result returned
// is that of the step, so a finished write reads as SQLITE_DONE.
int Step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc;
}

constexpr auto kPollLinger = std::chrono::seconds(3);

std::string Seconds(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

// A delete in the newer batch makes the older changes pointless, so they are dropped; the flag
// then stays set, as Commit deletes before it writes. Older {a=1, b=2} with newer delete_all and
// {c=3} becomes delete_all with {c=3}.
void Batch::MergeNewer(Batch&& newer) {
  if (newer.delete_all) {
    changes.clear();
    delete_all = true;
  }
  if (changes.empty()) {
    changes.swap(newer.changes);
  } else {
    for (auto& [key, value] : newer.changes) changes.insert_or_assign(key, std::move(value));
  }
  // `handed` is left alone on purpose: lag is measured from the oldest save still waiting.
  last_save = newer.last_save;
}

StoreWriter::StoreWriter(sqlite3* db, const Secret& secret, Log& log, SaveManifest manifest, bool upgrade,
                         Options options)
    : db_(db),
      sealer_(secret),
      log_(log),
      manifest_(std::move(manifest)),
      upgrade_(upgrade),
      options_(std::move(options)) {}

std::unique_ptr<StoreWriter> StoreWriter::Create(sqlite3* db, const Secret& secret, Log& log, SaveManifest manifest,
                                                 bool upgrade, Options options, std::string* error) {
  std::unique_ptr<StoreWriter> writer(
      new StoreWriter(db, secret, log, std::move(manifest), upgrade, std::move(options)));
  if (!writer->Prepare(error)) return nullptr;
#ifdef __EMSCRIPTEN__
  writer->options_.commit_inline = true;  // no threads in the browser
#endif
  // Started last, since Run uses the prepared statements and the final options. The raw pointer
  // stays good because the destructor joins the thread before anything is torn down.
  if (!writer->options_.commit_inline) writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
  return writer;
}

StoreWriter::~StoreWriter() {
  if (thread_.joinable()) {
    {
      // Set under the mutex, or the writer could check its wait condition, miss the change and
      // then sleep through the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  } else if (has_pending_) {
    Batch last = std::move(pending_);
    has_pending_ = false;
    Finished(last, Commit(last), Clock::now());
  }
  if (has_pending_)
    log_.Line("progress store: the last " + std::to_string(pending_.changes.size()) +
              " changed values could not be saved before closing");
  // Statements that were never prepared are still null, which sqlite3_finalize accepts; that
  // covers a failed Prepare as well.
  for (sqlite3_stmt* stmt : {begin_, commit_, rollback_, upsert_, put_manifest_, delete_rows_, delete_manifests_})
    sqlite3_finalize(stmt);
}

bool StoreWriter::Prepare(std::string* error) {
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_,
       "INSERT INTO progress(key, type, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
      {&delete_rows_, "DELETE FROM progress"},
  };
  for (auto& s : statements) {
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
      *error = std::string("cannot prepare the progress statements: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// The first step that fails sets failed_step, and every later step is then skipped, COMMIT
// included. The new manifest is built in a local copy, so a failure leaves manifest_ and upgrade_
// matching what the file still holds, and the same batch can be tried again.
bool StoreWriter::Commit(const Batch& batch) {
  const char* failed_step = nullptr;
  auto step = [&](sqlite3_stmt* stmt, const char* what) {
    if (!failed_step && Step(stmt) != SQLITE_DONE) failed_step = what;
  };
  step(begin_, "begin");
  if (!failed_step && upgrade_) {
    // Files written before saves were sealed whole get the manifest table here, in the
    // same transaction as their first save.
    const std::string sql = std::string(kManifestSchema) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) failed_step = "upgrade";
  }
  // The manifest statements can only be prepared once the table exists.
  auto prepare = [&](sqlite3_stmt** stmt, const char* sql) {
    if (!failed_step && !*stmt &&
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
      failed_step = "prepare";
  };
  prepare(&put_manifest_,
          "INSERT INTO seal(key_id, manifest) VALUES(?1, ?2) "
          "ON CONFLICT(key_id) DO UPDATE SET manifest = excluded.manifest");
  prepare(&delete_manifests_, "DELETE FROM seal");

  SaveManifest next;
  // After a delete no old row is left to vouch for, so the manifest starts empty instead of as a
  // copy.
  if (!batch.delete_all) next = manifest_;
  if (batch.delete_all) {
    step(delete_rows_, "delete all");
    step(delete_manifests_, "delete all");
  }
  const SaveId save = Sealer::DrawSaveId();
  // One nonce per row and one more for the manifest. With 3 changes the rows use slots 0 to 2 and
  // the manifest slot 3, so none is used twice in a commit.
  Sealer::DrawNonces(batch.changes.size() + 1, nonces_);
  size_t i = 0;
  for (auto it = batch.changes.begin(); !failed_step && it != batch.changes.end(); ++it, ++i) {
    const std::string& key = it->first;
    const StoredValue& value = it->second;
    unsigned char bits[4];
    std::span<const unsigned char> plain;
    if (value.type == ProgressStore::Type::Text) {
      plain = {reinterpret_cast<const unsigned char*>(value.text.data()), value.text.size()};
    } else {
      PutBits(value.bits, bits);
      plain = {bits, 4};
    }
    const StoredType stored = ToStored(value.type);
    sealer_.Seal(key, stored, save, plain, nonces_.data() + i * kNonceBytes, blob_);
    // SQLITE_STATIC means SQLite keeps only the pointers: key and blob_ must stay unchanged until
    // the step below has run. The next round overwrites blob_.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(stored));
    sqlite3_bind_blob(upsert_, 3, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
    step(upsert_, "write");
    next.Set(key, save);
  }
  if (!failed_step) {
    next.last = save;
    const std::vector<unsigned char> plain = next.Encode();
    sealer_.SealManifest(plain, nonces_.data() + batch.changes.size() * kNonceBytes, blob_);
    const KeyId& id = sealer_.key_id();
    sqlite3_bind_blob(put_manifest_, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    sqlite3_bind_blob(put_manifest_, 2, blob_.data(), static_cast<int>(blob_.size()), SQLITE_STATIC);
    step(put_manifest_, "seal");
  }
  step(commit_, "commit");

  if (failed_step) {
    // The message is read before the rollback, which would replace it.
    failed_message_ = std::string(failed_step) + " (" + sqlite3_errmsg(db_) + ")";
    // Some errors make SQLite roll back by itself, and a failed BEGIN opens nothing; autocommit is
    // then on and there is no transaction to undo.
    if (!sqlite3_get_autocommit(db_)) Step(rollback_);
    return false;
  }
  manifest_ = std::move(next);
  upgrade_ = false;
  return true;
}

void StoreWriter::Finished(const Batch& batch, bool ok, Clock::time_point started) {
  const auto finished = Clock::now();
  if (options_.on_commit) options_.on_commit({batch.last_save, batch.handed, started, finished, ok});
  if (ok) {
    durable_.store(batch.last_save);
    commits_.fetch_add(1);
    // exchange returns the old value, so only the first success after a failure logs this.
    // failure_logged_ likewise limits a run of failures to one line.
    if (failing_.exchange(false)) log_.Line("progress store: saving works again; every change is on disk");
    failure_logged_ = false;
    if (options_.after_commit) options_.after_commit();
  } else {
    failing_.store(true);
    if (!failure_logged_) {
      failure_logged_ = true;
      log_.Line("progress store: save failed at " + failed_message_ + "; the changes are kept for the next save");
    }
  }
}

void StoreWriter::ReportBehind(Clock::time_point oldest) {
  log_.Line("progress store: saving is " + Seconds(Clock::now() - oldest) +
            " behind the game (the disk is slow); the saves since then are not on disk yet");
}

void StoreWriter::Submit(Batch&& batch) {
  if (batch.empty()) return;
  bool report = false, wake = false;
  Clock::time_point oldest;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A writer at work takes what is pending when it is done: no wake-up to pay for.
    wake = idle_ && (options_.poll.count() == 0 || asleep_);
    submitted_ = batch.last_save;
    if (has_pending_) {
      pending_.MergeNewer(std::move(batch));
    } else {
      pending_ = std::move(batch);
      has_pending_ = true;
    }
    // The batch being written was handed over before anything pending, so its time is the older
    // one.
    oldest = in_flight_ ? in_flight_handed_ : pending_.handed;
    if (!behind_logged_ && !failing_.load() && Clock::now() - oldest > options_.behind_limit)
      report = behind_logged_ = true;
  }
  if (report) ReportBehind(oldest);
  if (options_.commit_inline) {
    Batch work = std::move(pending_);
    has_pending_ = false;
    const auto started = Clock::now();
    const bool ok = Commit(work);
    if (!ok) {
      // Kept so that the next Submit merges into it, or Flush tries it again.
      pending_ = std::move(work);
      has_pending_ = true;
    }
    Finished(ok ? work : pending_, ok, started);
    return;
  }
  if (wake) wake_.notify_one();
}

bool StoreWriter::Flush() {
  if (options_.commit_inline) {
    if (has_pending_) {
      Batch work = std::move(pending_);
      has_pending_ = false;
      const auto started = Clock::now();
      const bool ok = Commit(work);
      if (!ok) {
        pending_ = std::move(work);
        has_pending_ = true;
      }
      Finished(ok ? work : pending_, ok, started);
    }
    return !has_pending_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = submitted_;
  const uint64_t tries = attempts_;
  // Ends a rest after a failure, or a polling wait, so that the try happens now.
  kick_ = true;
  wake_.notify_one();
  // With submitted_ at 7 and durable_ at 5, this waits for durable_ to reach 7. It gives up only
  // when a try that ended after this call began has left the store failing; older failures do not
  // count, as attempts_ has not moved past `tries`.
  done_.wait(lock, [&] {
    return durable_.load() >= target || (attempts_ > tries && !in_flight_ && failing_.load());
  });
  return durable_.load() >= target;
}

void StoreWriter::Run() {
#if defined(__linux__)
  // Woken by the game's saves: a little less urgent than the game thread, so that waking
  // it does not push the game off its core.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
#endif
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    idle_ = true;
    if (options_.poll.count() > 0) {
      // While the game saves (about once a second) the writer looks for work by itself;
      // after a quiet spell it sleeps until a save wakes it.
      const auto idle_since = Clock::now();
      while (!stop_ && !has_pending_ && !kick_) {
        // Counted from the start of this idle spell, so saves arriving a second apart keep the
        // writer polling.
        if (Clock::now() - idle_since > kPollLinger) {
          asleep_ = true;
          wake_.wait(lock, [this] { return stop_ || has_pending_ || kick_; });
          asleep_ = false;
          break;
        }
        wake_.wait_for(lock, options_.poll);
      }
      kick_ = false;
    } else {
      wake_.wait(lock, [this] { return stop_ || has_pending_; });
    }
    idle_ = false;
    if (!has_pending_) {
      // Checked only when nothing is pending, so a stop still gives waiting changes their try.
      if (stop_) return;  // stopping with nothing left
      continue;           // a flush that found everything written: keep waiting for saves
    }
    Batch work = std::move(pending_);
    pending_ = Batch();
    has_pending_ = false;
    in_flight_ = true;
    in_flight_handed_ = work.handed;
    // Commit and Finished run unlocked, so Submit can hand over more saves during a slow disk
    // write.
    lock.unlock();

    const auto started = Clock::now();
    const bool ok = Commit(work);
    Finished(work, ok, started);

    lock.lock();
    in_flight_ = false;
    ++attempts_;
    if (!ok) {
      // Put back in front of what came in meanwhile.
      if (has_pending_) work.MergeNewer(std::move(pending_));
      pending_ = std::move(work);
      has_pending_ = true;
    }
    bool report_behind = false, caught_up = false;
    Clock::time_point oldest;
    if (has_pending_ && ok) {
      oldest = pending_.handed;
      // behind_logged_ allows one line per slow spell; it is cleared once a commit succeeds with
      // nothing left pending.
      if (!behind_logged_ && Clock::now() - oldest > options_.behind_limit) report_behind = behind_logged_ = true;
    } else if (ok && behind_logged_) {
      caught_up = true;
      behind_logged_ = false;
    }
    done_.notify_all();
    if (caught_up || report_behind) {
      lock.unlock();
      if (caught_up) log_.Line("progress store: saving has caught up with the game");
      if (report_behind) ReportBehind(oldest);
      lock.lock();
    }
    if (!ok) {
      if (stop_) return;  // the one last try has failed; the destructor says so
      // A kick from before or during this try has been answered by it; left set, it would skip the
      // rest.
      kick_ = false;
      // has_pending_ is true here, so testing it would end the wait at once.
      wake_.wait_for(lock, options_.retry, [this] { return stop_ || kick_; });
      kick_ = false;
    }
  }
}

}  // namespace ame::store
