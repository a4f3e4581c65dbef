/*
 * Drives PrefStore through its public calls and, for the file cases, through the raw bytes on
 * disk. The persistence tests write inside an inner block, let the store close at its end, then
 * open the same path again, so what they check has been through the file. The recovery tests take
 * bytes from damaged_store or from plain text, place them with write_bytes, open the path and look
 * for the file set aside with broken_copies. LogCapture and ScopedEnv swap process-wide state, the
 * default logger and environment variables, and put it back when they leave scope.
 */
#include "platform/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/temp_folder.h"

namespace colony {
namespace {

// Built by appending: GCC 12 warns falsely on `"literal" + std::to_string(n)` at -O3.
std::string numbered(std::string_view prefix, size_t n) {
  std::string key(prefix);
  key += std::to_string(n);
  return key;
}

// Reads in binary mode so no byte is translated. A file that cannot be opened gives an empty
// vector, not an error, so a caller that needs the file must compare the contents.
std::vector<char> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so a shorter text leaves no tail of the earlier file. The stream closes on
// return, which means the bytes are on disk before a store opens the path.
void write_bytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Finds the files a store has set aside, in whatever order the folder lists them. Callers that
// compare several copies have to sort.
std::vector<std::filesystem::path> broken_copies(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // SQLite side files carry the database's name plus a suffix. Without the two exclusions, one
    // moved database with its -wal beside it would count as two broken copies.
    if (name.find(".broken-") != std::string::npos && name.find("-wal") == std::string::npos &&
        name.find("-journal") == std::string::npos) {
      found.push_back(item.path());
    }
  }
  return found;
}

// Collects what the store logs while it is alive, for checks on the message.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    // The old logger has to be fetched before the swap below, since the destructor restores it
    // from here.
    previous_ = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    // Leaves only the message text, with no time or level, so text() holds just what was logged.
    // The sink keeps the latest 64 messages and drops older ones.
    logger->set_pattern("%v");
    spdlog::set_default_logger(logger);
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }

  std::string text() const {
    std::string all;
    for (const auto& line : sink_->last_formatted()) all += line;
    return all;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};

// One write of either type; a case fills one of the two values and leaves the other empty. With
// both filled, apply would write the int first and the float last.
struct Write {
  std::string key;
  std::optional<int32_t> int_value;
  std::optional<float> float_value;
};

// Writes in list order, which matters when a key repeats: {"k", 7} followed by {"k", 2.5f} must
// leave a float, so get_int("k") gives 0.
void apply(PrefStore& store, const std::vector<Write>& writes) {
  for (const auto& write : writes) {
    if (write.int_value) store.set_int(write.key, *write.int_value);
    if (write.float_value) store.set_float(write.key, *write.float_value);
  }
}

TEST(PrefStoreReads, AbsentOrOtherTypeReadsZero) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    const char* key;
    int32_t expected_int;
    float expected_float;
  };
  const std::vector<Case> cases = {
      {"nothing written", {}, "Lvl", 0, 0.0f},
      {"int read as float", {{"coins", 400, {}}}, "coins", 400, 0.0f},
      {"float read as int", {{"sound", {}, 0.3f}}, "sound", 0, 0.3f},
      {"int replaced by float", {{"k", 7, {}}, {"k", {}, 2.5f}}, "k", 0, 2.5f},
      {"float replaced by int", {{"k", {}, 2.5f}, {"k", 7, {}}}, "k", 7, 0.0f},
      {"keys are case-sensitive", {{"Lvl", 3, {}}}, "lvl", 0, 0.0f},
      {"prefix of a key is another key", {{"unlock1", 1, {}}}, "unlock", 0, 0.0f},
      {"key with spaces", {{"Interstitual Ad Switch", 1, {}}}, "Interstitual Ad Switch", 1, 0.0f},
      {"empty key", {{"", -5, {}}}, "", -5, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, so a key such as "k" from one row cannot satisfy the next.
    auto store = PrefStore::open_in_memory();
    apply(*store, c.writes);
    EXPECT_EQ(store->get_int(c.key), c.expected_int);
    // Compares bits because == treats -0.0f and 0.0f as equal; an absent key has to read as
    // positive zero exactly.
    EXPECT_EQ(std::bit_cast<uint32_t>(store->get_float(c.key)), std::bit_cast<uint32_t>(c.expected_float));
  }
}

class PrefStoreFile : public ::testing::Test {
 protected:
  std::filesystem::path store_path() const { return folder_.path() / "prefs.sqlite"; }
  test::TempFolder folder_;
};

TEST_F(PrefStoreFile, ValuesRoundTripBitExactlyAcrossReopen) {
  const std::vector<int32_t> ints = {
      0, 1, -1, 100, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  // Values that a detour through text or a careless conversion would change: negative zero, the
  // smallest denormal, the infinities and two NaNs, the last with its sign bit and a payload bit
  // set. A NaN is unequal to itself under ==, so check compares these as bit patterns.
  const std::vector<float> floats = {0.0f,
                                     -0.0f,
                                     0.62f,
                                     0.12f,
                                     1.0f,
                                     -3.75f,
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::epsilon(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::bit_cast<float>(0xffc00001u)};
  // Runs once on the open store and once after reopening, which tells a fault in writing or
  // reading from one in persistence. Keys come from the index, so the float at index 2 is "f2".
  auto check = [&](const PrefStore& store) {
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store.get_int(numbered("i", i)), ints[i]) << i;
    for (size_t i = 0; i < floats.size(); ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(store.get_float(numbered("f", i))), std::bit_cast<uint32_t>(floats[i]))
          << "float " << i;
    }
  };
  {
    auto store = PrefStore::open(store_path());
    for (size_t i = 0; i < ints.size(); ++i) store->set_int(numbered("i", i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store->set_float(numbered("f", i), floats[i]);
    check(*store);
  }
  // The first store has been destroyed by now, so these values can only come from the file.
  auto reopened = PrefStore::open(store_path());
  check(*reopened);
  EXPECT_EQ(reopened->get_float("f2"), 0.62f);
}

TEST_F(PrefStoreFile, LastWriteAndItsTypeSurviveReopen) {
  // The key contains a quote and SQL text. Pasted into a statement it would end the string early,
  // so it must be stored and found as plain data; the later read of "x" shows that it was not cut
  // at the quote.
  const std::string hostile = "x'); DROP TABLE prefs; --";
  {
    auto store = PrefStore::open(store_path());
    store->set_int("Lock", 6);
    store->set_int("Lock", 3);
    // The type is changed in both directions, int to float here and float to int for "sound".
    // After reopening, only the last type may answer and the other getter must give 0.
    store->set_int("music", 1);
    store->set_float("music", 0.3f);
    store->set_float("sound", 0.5f);
    store->set_int("sound", 9);
    store->set_int(hostile, 42);
    store->set_int("clé ünïcode", 8);
  }
  auto store = PrefStore::open(store_path());
  EXPECT_EQ(store->get_int("Lock"), 3);
  EXPECT_EQ(store->get_int("music"), 0);
  EXPECT_EQ(store->get_float("music"), 0.3f);
  EXPECT_EQ(store->get_int("sound"), 9);
  EXPECT_EQ(store->get_float("sound"), 0.0f);
  EXPECT_EQ(store->get_int(hostile), 42);
  EXPECT_EQ(store->get_int("clé ünïcode"), 8);
  EXPECT_EQ(store->get_int("x"), 0);
}

TEST_F(PrefStoreFile, OpenCreatesMissingFolders) {
  // Neither "a" nor "b" exists yet, so open has to create more than one level.
  const auto nested = folder_.path() / "a" / "b" / "prefs.sqlite";
  {
    auto store = PrefStore::open(nested);
    store->set_int("Lvl", 4);
    EXPECT_EQ(store->path(), nested);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
  EXPECT_EQ(PrefStore::open(nested)->get_int("Lvl"), 4);
}

TEST_F(PrefStoreFile, ObserverHearsEveryWriteAfterItIsVisible) {
  auto store = PrefStore::open(store_path());
  struct Heard {
    std::string key;
    bool is_int;
    int32_t i;
    float f;
    int32_t read_back_int;
    float read_back_float;
  };
  std::vector<Heard> heard;
  store->set_write_observer([&](std::string_view key, bool is_int, int32_t i, float f) {
    // Reads the store from inside the callback, so the new value must already be visible and the
    // read must be allowed at that moment. The key is copied into a string because a string_view
    // need not outlive the call.
    heard.push_back({std::string(key), is_int, i, f, store->get_int(key), store->get_float(key)});
  });
  store->set_int("coins", 150);
  store->set_float("sound", 0.25f);
  store->set_int("coins", -7);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].key, "coins");
  EXPECT_TRUE(heard[0].is_int);
  EXPECT_EQ(heard[0].i, 150);
  EXPECT_EQ(heard[0].read_back_int, 150);
  EXPECT_EQ(heard[1].key, "sound");
  EXPECT_FALSE(heard[1].is_int);
  EXPECT_EQ(heard[1].f, 0.25f);
  EXPECT_EQ(heard[1].read_back_float, 0.25f);
  EXPECT_EQ(heard[2].i, -7);
  EXPECT_EQ(heard[2].read_back_int, -7);

  // Passing nullptr removes the observer; the write that follows must leave the count at 3.
  store->set_write_observer(nullptr);
  store->set_int("coins", 1);
  EXPECT_EQ(heard.size(), 3u);
}

// A valid store whose bytes are then altered by `damage`.
std::vector<char> damaged_store(const std::filesystem::path& scratch, void (*damage)(std::vector<char>&)) {
  {
    // Fifty keys, key0 to key49, each holding its own number, so a healthy copy would answer 1 for
    // "key1". The block closes the store before its file is read.
    auto store = PrefStore::open(scratch);
    for (int i = 0; i < 50; ++i) store->set_int(numbered("key", static_cast<size_t>(i)), i);
  }
  std::vector<char> bytes = read_bytes(scratch);
  // Only the copy in memory is altered. The scratch file stays a valid store, which lets several
  // cases share one path and open it again.
  damage(bytes);
  return bytes;
}

TEST_F(PrefStoreFile, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::vector<char> contents;
  };
  std::vector<char> garbage(4096);
  // A fixed seed gives the same bytes on every run. The arithmetic wraps at 32 bits, and the top
  // byte is taken because the low bits of such a generator repeat quickly.
  uint32_t state = 12345;
  for (char& byte : garbage) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  const std::string text = "Lvl=3\ncoins=100\n";
  const auto scratch = folder_.path() / "scratch" / "prefs.sqlite";
  const std::vector<Case> cases = {
      {"random bytes", garbage},
      {"text file", std::vector<char>(text.begin(), text.end())},
      // Another program's database: the application id in the header differs.
      {"foreign database", damaged_store(scratch, [](std::vector<char>& b) { b[68] ^= 0x5a; })},
      // Bytes 18 and 19 set to 1 mark a rollback-journal file: opening must not switch it to WAL.
      {"foreign database with a rollback journal", damaged_store(scratch,
                                                                 [](std::vector<char>& b) {
                                                                   b[18] = 1;
                                                                   b[19] = 1;
                                                                   // XOR with a non-zero value changes the byte
                                                                   // whatever it held, so the id cannot match by
                                                                   // chance.
                                                                   b[68] ^= 0x5a;
                                                                 })},
      {"damaged table page", damaged_store(scratch,
                                           [](std::vector<char>& b) {
                                             // Overwrites bytes 4104 to 4495 and leaves the start
                                             // of the file intact, so a look at the header alone
                                             // would not notice the damage. The size test keeps a
                                             // short file from being overrun.
                                             for (size_t i = 4096 + 8; i < 4096 + 400 && i < b.size(); ++i)
                                               b[i] = static_cast<char>(0xa5);
                                           })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const auto path = folder.path() / "prefs.sqlite";
    write_bytes(path, c.contents);

    // Must exist before the open below, because the message is logged while opening.
    LogCapture log;
    {
      auto store = PrefStore::open(path);
      // A healthy copy would give 1 here, and the text file names Lvl as 3; zeros show that
      // nothing was salvaged from the old contents.
      EXPECT_EQ(store->get_int("key1"), 0);
      EXPECT_EQ(store->get_int("Lvl"), 0);
      store->set_int("Lvl", 2);
    }
    const auto copies = broken_copies(folder.path());
    ASSERT_EQ(copies.size(), 1u);
    // The copy must match byte for byte, so the store may not write to the file before setting it
    // aside. In the rollback-journal case a switch to WAL would show up in bytes 18 and 19.
    EXPECT_EQ(read_bytes(copies[0]), c.contents);
    EXPECT_NE(log.text().find(path.string()), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(copies[0].string()), std::string::npos) << log.text();
    // The replacement is an ordinary store at the same path: it keeps its value, and opening it
    // again must not set a second file aside.
    EXPECT_EQ(PrefStore::open(path)->get_int("Lvl"), 2);
    EXPECT_EQ(broken_copies(folder.path()).size(), 1u);
  }
}

// A newer game keeps the player's progress in it: refused and left as it was, never
// moved aside as broken.
TEST_F(PrefStoreFile, StoreOfANewerVersionIsRefusedAndLeftUntouched) {
  const auto scratch = folder_.path() / "scratch" / "prefs.sqlite";
  // SQLite keeps the user version big-endian at offset 60, so byte 63 is its lowest byte and
  // writing 2 there gives version 2.
  const std::vector<char> newer = damaged_store(scratch, [](std::vector<char>& b) { b[63] = 2; });
  write_bytes(store_path(), newer);
  try {
    PrefStore::open(store_path());
    FAIL() << "a store of schema version 2 was opened";
  } catch (const PrefStoreError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(store_path().string()), std::string::npos) << message;
    EXPECT_NE(message.find("newer version"), std::string::npos) << message;
  }
  EXPECT_EQ(read_bytes(store_path()), newer);
  EXPECT_TRUE(broken_copies(folder_.path()).empty());
}

TEST_F(PrefStoreFile, SecondBrokenFileDoesNotReplaceTheFirst) {
  const std::string first = "first broken file";
  const std::string second = "second broken file";
  write_bytes(store_path(), {first.begin(), first.end()});
  // The returned store is destroyed at the end of this statement, so the fresh file it made can be
  // overwritten by the next broken one.
  PrefStore::open(store_path());
  write_bytes(store_path(), {second.begin(), second.end()});
  PrefStore::open(store_path());

  std::vector<std::string> contents;
  for (const auto& copy : broken_copies(folder_.path())) {
    const auto bytes = read_bytes(copy);
    contents.emplace_back(bytes.begin(), bytes.end());
  }
  // Folder order is unspecified; sorting puts "first..." before "second..." and makes the
  // comparison stable.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

TEST_F(PrefStoreFile, PathThatCannotHoldAStoreThrowsNamingIt) {
  // Two ways a path can be unusable: a plain file where a parent folder is needed, and a folder
  // where the database file should be.
  const auto blocker = folder_.path() / "blocker";
  write_bytes(blocker, {'x'});
  const auto folder_as_store = folder_.path() / "folder.sqlite";
  std::filesystem::create_directory(folder_as_store);
  for (const auto& path : {blocker / "prefs.sqlite", folder_as_store}) {
    SCOPED_TRACE(path.string());
    try {
      PrefStore::open(path);
      // Does not leave the test as FAIL would, so the second path is still tried.
      ADD_FAILURE() << "no error";
    } catch (const PrefStoreError& error) {
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
  }
  // Neither was taken for a broken store and moved.
  EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
  EXPECT_TRUE(std::filesystem::is_directory(folder_as_store));
}

// Restores one environment variable on destruction. It keeps the name pointer without copying, so
// the name must outlive the object; the literals used here do.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // Copied at once, since a later setenv may invalidate the pointer. An empty optional means the
    // variable was unset, which is kept apart from set but empty.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A null value unsets the variable, while "" sets it to empty; the path cases need both.
  void set(const char* value) {
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(PrefStoreDefaultPath, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An XDG_DATA_HOME that is unset, empty or relative is passed over in favour of HOME plus
  // .local/share. Only the absolute "/data" is used directly.
  const Case cases[] = {
      {"/data", "/home/u", "/data/colony/prefs.sqlite"},
      {nullptr, "/home/u", "/home/u/.local/share/colony/prefs.sqlite"},
      {"", "/home/u", "/home/u/.local/share/colony/prefs.sqlite"},
      {"relative/data", "/home/u", "/home/u/.local/share/colony/prefs.sqlite"},
  };
  ScopedEnv xdg("XDG_DATA_HOME");
  ScopedEnv home("HOME");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    xdg.set(c.xdg);
    home.set(c.home);
    EXPECT_EQ(PrefStore::default_path(), std::filesystem::path(c.expected));
  }
  // With neither variable there is no base folder to build on, so the call must throw instead of
  // returning a relative path.
  xdg.set(nullptr);
  home.set(nullptr);
  EXPECT_THROW(PrefStore::default_path(), PrefStoreError);
}

}  // namespace
}  // namespace colony
