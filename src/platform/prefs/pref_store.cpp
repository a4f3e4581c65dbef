/*
 * Keeps int32 and float preferences in an SQLite database and answers reads from a map in memory,
 * so a read does no disk work. Opening checks the file's integrity, application id and schema
 * version, loads the rows into the map and prepares the one statement that writes use. A file
 * classed as Unreadable is moved aside and a fresh one is tried once; a Fatal failure is thrown to
 * the caller and the file stays in place. A write goes to the database and then the map under one
 * mutex, and the observer is called after the mutex is released.
 */
#include "platform/prefs/pref_store.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace colony {

namespace {

constexpr int32_t kApplicationId = 0x436f6c50;  // "ColP"
constexpr int kSchemaVersion = 1;
// How long SQLite keeps retrying a lock held by another connection before it gives up with
// SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 2000;
// Both kind numbers are stored in the file and repeated in the table's CHECK, so changing one
// makes existing rows mean something else.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

// Floats are kept as their bit pattern: an SQLite REAL turns NaN into NULL.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " value INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1131375696;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1131375696 && kSchemaVersion == 1, "keep the schema text in step");

// The kind is overwritten together with the value, so a key has one row: storing a float under a
// key that held an int replaces the int.
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// is_int tells which of i and f holds the value; the other one stays zero.
struct Entry {
  bool is_int = true;
  int32_t i = 0;
  float f = 0.0f;
};

// is_transparent, together with std::equal_to<>, lets find() take a string_view without building a
// std::string. It relies on a string and a view of the same text having equal hashes, which the
// standard guarantees.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using EntryMap = std::unordered_map<std::string, Entry, StringHash, std::equal_to<>>;

// Why a file could not be opened as a store: Unreadable files are moved aside,
// anything else (permissions, locks, I/O) is reported to the caller.
enum class Failure { Unreadable, Fatal };

struct OpenError {
  Failure failure;
  std::string reason;
};

// The whole text must parse as a number: with schema version 1, "2" is newer, while "1", "2x" and
// an empty text are not.
bool is_newer_version(const std::string& user_version) {
  long long version = 0;
  const char* end = user_version.data() + user_version.size();
  const auto [last, error] = std::from_chars(user_version.data(), end, version);
  return error == std::errc() && last == end && version > kSchemaVersion;
}

// Owns the database handle and the statement prepared on it. It can be moved but not copied, and a
// moved-from connection holds nulls, so each handle is closed once.
struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept
      : db(std::exchange(other.db, nullptr)), upsert(std::exchange(other.upsert, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept {
    // Without this test a self-move would close the handles it is meant to keep.
    if (this != &other) {
      close();
      db = std::exchange(other.db, nullptr);
      upsert = std::exchange(other.upsert, nullptr);
    }
    return *this;
  }
  ~Connection() { close(); }

  void close() {
    // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while a statement is still
    // open and would leave the database open. Both calls accept null, so closing twice does no
    // harm.
    sqlite3_finalize(upsert);
    upsert = nullptr;
    sqlite3_close(db);
    db = nullptr;
  }
};

Failure failure_for(int rc) {
  // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Failure::Unreadable : Failure::Fatal;
}

// The message belongs to the handle's latest call, so take it before making another call on that
// handle. With no handle, the text for the code alone has to do.
std::string sqlite_reason(sqlite3* db, int rc) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return message != nullptr ? message : sqlite3_errstr(rc);
}

// Runs a statement that yields one column and gives the text of its rows,
// joined by "; ", or an empty string when there is no row.
std::optional<OpenError> query_text(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    OpenError error{failure_for(rc), sqlite_reason(db, rc)};
    // The reason is copied before this call, which may change the handle's message. After a failed
    // prepare stmt is null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
    return error;
  }
  out.clear();
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!out.empty()) out += "; ";
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // A NULL column adds nothing. The byte count is asked for after the text, because fetching the
    // text may convert the value and change its length.
    if (text != nullptr) out.append(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  // The loop ends on any code but SQLITE_ROW, and SQLITE_DONE alone means that all rows were read.
  if (rc != SQLITE_DONE) {
    OpenError error{failure_for(rc), sqlite_reason(db, rc)};
    sqlite3_finalize(stmt);
    return error;
  }
  sqlite3_finalize(stmt);
  return std::nullopt;
}

std::optional<OpenError> exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return std::nullopt;
  // SQLite allocates the message, so it is copied into the error before being freed.
  OpenError error{failure_for(rc), message != nullptr ? message : sqlite3_errstr(rc)};
  sqlite3_free(message);
  return error;
}

std::optional<OpenError> load_entries(sqlite3* db, EntryMap& entries) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // A missing table or column gives plain SQLITE_ERROR, which failure_for would call Fatal. Here
    // it means that the file does not have our table, so the kind is set by hand.
    OpenError error{Failure::Unreadable, "wrong schema: " + sqlite_reason(db, rc)};
    sqlite3_finalize(stmt);
    return error;
  }
  std::optional<OpenError> error;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const int key_bytes = sqlite3_column_bytes(stmt, 0);
    // An SQLite column can hold values of another type than the declared one, so the stored types
    // are checked row by row.
    const bool typed = sqlite3_column_type(stmt, 0) == SQLITE_TEXT && sqlite3_column_type(stmt, 1) == SQLITE_INTEGER &&
                       sqlite3_column_type(stmt, 2) == SQLITE_INTEGER;
    const int kind = sqlite3_column_int(stmt, 1);
    const sqlite3_int64 value = sqlite3_column_int64(stmt, 2);
    // Copied at once, since the column's text pointer is valid only until the next step or
    // finalize.
    std::string name = key != nullptr ? std::string(key, static_cast<size_t>(key_bytes)) : std::string();
    Entry entry;
    if (typed && kind == kKindInt && value >= INT32_MIN && value <= INT32_MAX) {
      entry = {true, static_cast<int32_t>(value), 0.0f};
    } else if (typed && kind == kKindFloat && value >= 0 && value <= UINT32_MAX) {
      // The value is the float's bits read as an unsigned number: 1065353216 gives 1.0f. -0.0f is
      // 2147483648, beyond int32, which is why the range here differs from the int case.
      entry = {false, 0, std::bit_cast<float>(static_cast<uint32_t>(value))};
    } else {
      // One bad row rejects the whole store. Rows read before it stay in the map, and open()
      // clears them before its second try.
      error = OpenError{Failure::Unreadable, "row for key '" + name + "' is not an int32 or float32 value"};
      break;
    }
    entries[std::move(name)] = entry;
  }
  // After the break above rc is still SQLITE_ROW, so testing error first keeps the message about
  // the row.
  if (!error && rc != SQLITE_DONE) error = OpenError{failure_for(rc), sqlite_reason(db, rc)};
  sqlite3_finalize(stmt);
  return error;
}

// Opens (or creates) the store at `location` (":memory:" for none) and loads it.
std::optional<OpenError> open_connection(const std::string& location, bool in_memory, Connection& connection,
                                         EntryMap& entries) {
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | (in_memory ? SQLITE_OPEN_MEMORY : 0);
  const int rc = sqlite3_open_v2(location.c_str(), &connection.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It supplies the message here,
    // and the Connection closes it later.
    return OpenError{Failure::Fatal, "cannot open: " + sqlite_reason(connection.db, rc)};
  }
  // From here on rc may carry extra detail above the low byte, which failure_for masks off.
  sqlite3_extended_result_codes(connection.db, 1);
  sqlite3_busy_timeout(connection.db, kBusyTimeoutMs);
  // SQLite may fall back to read-only when a file is write-protected, even though read-write was
  // asked for. Refusing now is better than failing at the first write.
  if (sqlite3_db_readonly(connection.db, "main") == 1) {
    return OpenError{Failure::Fatal, "the file can only be opened read-only"};
  }

  // The first read of the file is where a foreign or damaged file shows up.
  std::string text;
  // The argument stops the check after four problems, which keeps the reason short. An intact
  // database answers with the single row "ok".
  if (auto error = query_text(connection.db, "PRAGMA quick_check(4)", text)) return error;
  if (text != "ok") {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return OpenError{Failure::Unreadable, "integrity check failed: " + text};
  }

  std::string application_id;
  std::string user_version;
  std::string object_count;
  if (auto error = query_text(connection.db, "PRAGMA application_id", application_id)) return error;
  if (auto error = query_text(connection.db, "PRAGMA user_version", user_version)) return error;
  if (auto error = query_text(connection.db, "SELECT count(*) FROM sqlite_schema", object_count)) return error;

  // A new or empty file reads as zero for all three. The object count matters: a database that has
  // tables but never set its ids also has two zeros, and it must not get our table.
  const bool fresh = application_id == "0" && user_version == "0" && object_count == "0";
  // A newer version of the game wrote this store: its progress is not broken, only
  // unknown to us, so it is left as it is and the caller is told.
  if (application_id == std::to_string(kApplicationId) && is_newer_version(user_version)) {
    return OpenError{Failure::Fatal, "written by a newer version of the game (schema version " + user_version +
                                         ", this version reads " + std::to_string(kSchemaVersion) +
                                         "); it is left untouched"};
  }
  if (!fresh && (application_id != std::to_string(kApplicationId) || user_version != std::to_string(kSchemaVersion))) {
    return OpenError{Failure::Unreadable, "wrong schema: application_id " + application_id + ", user_version " +
                                              user_version + ", expected " + std::to_string(kApplicationId) + " and " +
                                              std::to_string(kSchemaVersion)};
  }

  // A lambda because the moment differs: an existing store prepares right after loading, but a
  // fresh one has no table to prepare against until its schema is committed.
  auto prepare_upsert = [&]() -> std::optional<OpenError> {
    const int prepared =
        sqlite3_prepare_v3(connection.db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &connection.upsert, nullptr);
    if (prepared == SQLITE_OK) return std::nullopt;
    return OpenError{Failure::Unreadable, "wrong schema: " + sqlite_reason(connection.db, prepared)};
  };
  if (!fresh) {
    if (auto error = load_entries(connection.db, entries)) return error;
    if (auto error = prepare_upsert()) return error;
  }

  // Only now that the file is known to be ours may its journal mode change.
  if (!in_memory) {
    if (auto error = query_text(connection.db, "PRAGMA journal_mode = WAL", text)) return error;
    if (text != "wal") {
      // WAL needs shared memory; a rollback journal is as durable, only slower.
      spdlog::warn("preference store {}: write-ahead log unavailable (journal mode {}), using a rollback journal",
                   location, text);
      if (auto error = query_text(connection.db, "PRAGMA journal_mode = DELETE", text)) return error;
    }
    // With FULL, SQLite syncs at each commit, also in WAL mode, so a committed write is meant to
    // survive a power cut.
    if (auto error = exec(connection.db, "PRAGMA synchronous = FULL")) return error;
  }

  if (fresh) {
    // IMMEDIATE takes the write lock at the start. The table and both ids are committed together,
    // so a crash on the way leaves a file that still counts as fresh, not one with half a schema.
    if (auto error = exec(connection.db, "BEGIN IMMEDIATE")) return error;
    if (auto error = exec(connection.db, kCreateSchema)) {
      // The rollback's own result is dropped; the error worth reporting is the one that stopped
      // the schema.
      exec(connection.db, "ROLLBACK");
      return OpenError{Failure::Fatal, "cannot create the table: " + error->reason};
    }
    if (auto error = exec(connection.db, "COMMIT")) return error;
    if (auto error = prepare_upsert()) return error;
  }
  return std::nullopt;
}

// Fixed-width UTC text without colons, so it fits in a file name and sorts by time. gmtime_r fills
// a local struct and shares no static buffer between threads.
std::string utc_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// "<name>.broken-<timestamp>", with a counter when that name is already taken.
std::filesystem::path broken_path_for(const std::filesystem::path& path) {
  const std::string base = path.string() + ".broken-" + utc_timestamp();
  std::filesystem::path candidate = base;
  std::error_code ignored;
  // The first name has no counter, so the next ones tried end in "-2", "-3" and so on. If exists()
  // itself fails it returns false, which ends the loop with the current candidate.
  for (int n = 2; std::filesystem::exists(candidate, ignored); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

// Moves the store and its journal files aside together, so the journal of the
// broken file is never replayed into the fresh one.
std::filesystem::path move_aside(const std::filesystem::path& path) {
  std::filesystem::path broken = broken_path_for(path);
  std::error_code error;
  // The main file moves first. If that fails, the exception leaves before the journal files have
  // been touched.
  std::filesystem::rename(path, broken, error);
  if (error) {
    throw PrefStoreError("preference store " + path.string() + " cannot be read and cannot be moved aside to " +
                         broken.string() + ": " + error.message());
  }
  for (const char* suffix : {"-wal", "-journal"}) {
    const std::filesystem::path side = path.string() + suffix;
    if (std::filesystem::exists(side, error)) {
      // The suffix goes after the new name, as in "prefs.sqlite.broken-<timestamp>-wal", so SQLite
      // can still match the journal to the moved database.
      std::filesystem::rename(side, broken.string() + suffix, error);
      if (error) {
        throw PrefStoreError("preference store " + path.string() + ": cannot move " + side.string() +
                             " aside: " + error.message());
      }
    }
  }
  // This file is merely an index into the write-ahead log, and SQLite rebuilds it when needed, so
  // it is deleted rather than kept. The result is not checked.
  std::filesystem::remove(path.string() + "-shm", error);
  return broken;
}

}  // namespace

// The mutex guards the statement, the map and the observer. path is set while opening and not
// changed afterwards, so it is read without the lock.
struct PrefStore::Impl {
  std::filesystem::path path;
  Connection connection;
  mutable std::mutex mutex;
  EntryMap entries;
  WriteObserver observer;

  void write(std::string_view key, const Entry& entry, bool tell = true);
};

// Writes the row, then the map. The map takes the value even when the database refuses it, so the
// getters return what was last set during this run.
void PrefStore::Impl::write(std::string_view key, const Entry& entry, bool tell) {
  bool durable = false;
  WriteObserver notify;
  {
    std::lock_guard lock(mutex);
    sqlite3_stmt* stmt = connection.upsert;
    // An int keeps its sign when widened. A float goes through its unsigned bits, so 1.0f is
    // stored as 1065353216, which is what load_entries expects.
    const sqlite3_int64 value = entry.is_int ? sqlite3_int64{entry.i} : sqlite3_int64{std::bit_cast<uint32_t>(entry.f)};
    // The length is passed because a string_view need not end in a zero byte. SQLITE_TRANSIENT
    // makes SQLite copy the key, so the statement does not depend on the caller's memory.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, entry.is_int ? kKindInt : kKindFloat);
    sqlite3_bind_int64(stmt, 3, value);
    const int rc = sqlite3_step(stmt);
    // The statement is shared by all writes and must be reset before its next use. Clearing the
    // bindings also lets go of the copied key.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    durable = rc == SQLITE_DONE;
    if (!durable) {
      spdlog::error("preference store {}: writing '{}' failed ({}); the value is kept for this run only",
                    path.empty() ? std::string("(memory)") : path.string(), key, sqlite_reason(connection.db, rc));
    }
    // The lookup uses the view, so a std::string is built only for a key that is new.
    auto found = entries.find(key);
    if (found != entries.end()) {
      found->second = entry;
    } else {
      entries.emplace(std::string(key), entry);
    }
    // The observer is copied under the lock, so set_write_observer may replace it while this copy
    // is being called. A failed write, or one with tell false, leaves notify empty.
    if (durable && tell) notify = observer;
  }
  // Called unlocked, so the observer may read the store.
  if (notify) notify(key, entry.is_int, entry.i, entry.f);
}

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::open(const std::filesystem::path& path) {
  std::error_code error;
  // An absolute name can never be read by SQLite as ":memory:" or a "file:" URI.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) {
    throw PrefStoreError("preference store " + path.string() + ": cannot resolve the path: " + error.message());
  }
  if (absolute.has_parent_path()) {
    // A folder that already exists is not an error here, so this also covers later runs.
    std::filesystem::create_directories(absolute.parent_path(), error);
    if (error) {
      throw PrefStoreError("preference store " + absolute.string() + ": cannot create the folder " +
                           absolute.parent_path().string() + ": " + error.message());
    }
  }

  auto impl = std::make_unique<Impl>();
  impl->path = absolute;
  auto failed = open_connection(absolute.string(), false, impl->connection, impl->entries);
  if (failed && failed->failure == Failure::Unreadable) {
    // The files are renamed next, so the old connection must let go of them first. Rows loaded
    // before the failure are dropped as well, or they would show up in the fresh store.
    impl->connection.close();
    impl->entries.clear();
    const std::filesystem::path broken = move_aside(absolute);
    spdlog::warn("preference store {} cannot be read ({}); moved it to {} and started a fresh store", absolute.string(),
                 failed->reason, broken.string());
    // There is no third try: if this one fails too, for whatever reason, the exception below
    // reports it.
    failed = open_connection(absolute.string(), false, impl->connection, impl->entries);
  }
  if (failed) throw PrefStoreError("preference store " + absolute.string() + ": " + failed->reason);
  return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

// There is no file to move aside, so either kind of failure throws. The path stays empty, which
// write() logs as "(memory)".
std::unique_ptr<PrefStore> PrefStore::open_in_memory() {
  auto impl = std::make_unique<Impl>();
  if (auto failed = open_connection(":memory:", true, impl->connection, impl->entries)) {
    throw PrefStoreError("preference store in memory: " + failed->reason);
  }
  return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

std::filesystem::path PrefStore::default_path() {
  // Relative values are ignored, as the XDG base directory rules ask.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home != '\0' && std::filesystem::path(data_home).is_absolute()) {
    return std::filesystem::path(data_home) / "colony" / "prefs.sqlite";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "colony" / "prefs.sqlite";
  }
  throw PrefStoreError("preference store: neither XDG_DATA_HOME nor HOME is set; give the store's path explicitly");
}

// A missing key and a key that holds a float both give 0; nothing is converted, so after
// set_float("x", 2.5f) get_int("x") is 0.
int32_t PrefStore::get_int(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->entries.find(key);
  return found != impl_->entries.end() && found->second.is_int ? found->second.i : 0;
}

// The mirror of get_int: a key that holds an int gives 0.0f, not the int as a float.
float PrefStore::get_float(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->entries.find(key);
  return found != impl_->entries.end() && !found->second.is_int ? found->second.f : 0.0f;
}

void PrefStore::set_int(std::string_view key, int32_t value) { impl_->write(key, Entry{true, value, 0.0f}); }

void PrefStore::set_float(std::string_view key, float value) { impl_->write(key, Entry{false, 0, value}); }

void PrefStore::set_write_observer(WriteObserver observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

// Copies the entries under the lock and sorts the copy after releasing it. The map has no useful
// order, so sorting by key makes the result repeatable.
std::vector<PrefStore::Value> PrefStore::values() const {
  std::vector<Value> out;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, entry] : impl_->entries) out.push_back(Value{key, entry.is_int, entry.i, entry.f});
  }
  std::sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return a.key < b.key; });
  return out;
}

// Merges rather than replaces: keys not in the list keep their values, and a key listed twice ends
// with its last value. Each value is a write of its own with its own lock, and the observer hears
// of none of them.
void PrefStore::restore(const std::vector<Value>& values) {
  for (const Value& v : values) impl_->write(v.key, Entry{v.is_int, v.is_int ? v.i : 0, v.is_int ? 0.0f : v.f}, false);
}

const std::filesystem::path& PrefStore::path() const { return impl_->path; }

}  // namespace colony
