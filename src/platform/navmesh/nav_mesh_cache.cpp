/*
 * Keeps built navigation meshes on disk so that a scene with unchanged input loads its mesh
 * instead of building it. A key hashed from the builder version, settings and geometry goes into
 * both the file name and the header, so changed input leads to another file. load_or_build tries
 * that file first and decodes it with checks; on failure it builds, stores the result and then
 * removes the scene's older files. A cache problem costs a warning and a build, while only a
 * failed build leaves the result without a mesh.
 */
#include "platform/navmesh/nav_mesh_cache.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>
#include <system_error>

namespace colony {
namespace {

constexpr std::array<char, 8> kMark = {'C', 'O', 'L', 'O', 'N', 'Y', 'N', 'M'};
// Raise this when the header or what follows it changes: decode_baked_mesh refuses other numbers,
// and the mesh is then built again.
constexpr uint32_t kFormat = 1;
constexpr const char* kExtension = ".navmesh";
// Far above any level's mesh; a longer file is not ours.
constexpr std::uintmax_t kMaxFileSize = 256u << 20;

// The fields add up to 8 + 4 + 4 + 8 + 8 = 32 bytes, so there is no padding to write out. Numbers
// are stored in the machine's own byte order.
struct FileHeader {
  std::array<char, 8> mark;
  uint32_t format;
  uint32_t data_size;
  uint64_t key;
  uint64_t checksum;
};
static_assert(sizeof(FileHeader) == 32, "the header is written as it is laid out");

// FNV-1a: simple, and enough to tell one input from another and a whole file from a damaged one.
class Hash {
 public:
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  // Takes the low byte first whatever the machine's byte order: 0x01020304 goes in as 04, 03, 02,
  // 01.
  void add_word(uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) value_ = (value_ ^ ((word >> shift) & 0xffu)) * 0x100000001b3ull;
  }
  void add_text(std::string_view text) {
    for (const char c : text) value_ = (value_ ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  }
  template <class T>
  void add_all(const std::vector<T>& items) {
    // The count goes in ahead of the items to mark where each list starts; without it, bytes moved
    // from the end of one list to the start of the next would hash the same. Items are hashed as
    // raw memory, so T must have no padding or pointers.
    const uint64_t count = items.size();
    add(&count, sizeof count);
    if (!items.empty()) add(items.data(), items.size() * sizeof(T));
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

uint64_t checksum_of(const uint8_t* data, size_t size) {
  Hash hash;
  hash.add(data, size);
  return hash.value();
}

// Works byte by byte: "Level 1/a" becomes "Level_1_a". Replacing separators and dots keeps the
// name a single file inside the cache folder.
std::string file_stem(std::string_view scene) {
  std::string stem(scene);
  for (char& c : stem) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return stem.empty() ? "scene" : stem;
}

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& problem) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    problem = "cannot be read (" + ec.message() + ")";
    return false;
  }
  // Checked before the resize below, so a huge file cannot make the loader allocate its full size.
  if (size > kMaxFileSize) {
    problem = "is " + std::to_string(size) + " bytes, far more than a mesh";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.resize(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    problem = "cannot be read";
    return false;
  }
  return true;
}

// Whole or not at all: a temporary file in the same folder, renamed over the old one.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& problem) {
  // With the process id, this gives each write its own temporary name, so threads or processes
  // storing the same mesh do not write into one another's file.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    problem = "cannot make the folder (" + ec.message() + ")";
    return false;
  }
  std::filesystem::path temporary = path;
  // The suffix comes after the extension, so other_files does not take an unfinished file for a
  // baked one.
  temporary += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes out buffered bytes now, so a full disk shows in the test below rather than after the
    // rename.
    out.flush();
    if (!out) {
      problem = "cannot be written";
      out.close();
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The message is taken before the clean-up, which overwrites ec.
    problem = "cannot be put in place (" + ec.message() + ")";
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// Baked files of the scene other than `keep`: older geometry, settings or builders.
std::vector<std::filesystem::path> other_files(const std::filesystem::path& folder, const std::string& stem,
                                               const std::filesystem::path& keep) {
  // A folder that is missing or cannot be listed gives an empty list, which load_or_build reports
  // as Missing.
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    const std::string name = path.filename().string();
    // The exact length keeps scenes with a common prefix apart. For "cave" a name has 4 + 1 + 16 +
    // 8 = 29 characters; a file of "cave-2" also starts with "cave-" but has 31, so it is not
    // removed as an old "cave" file.
    if (path != keep && name.starts_with(stem + "-") && name.ends_with(kExtension) &&
        name.size() == stem.size() + 1 + 16 + std::strlen(kExtension)) {
      found.push_back(path);
    }
  }
  return found;
}

}  // namespace

// Any change in what is hashed here, or in its order, gives new keys and makes the files already
// stored stale.
uint64_t nav_mesh_key(const NavGeometry& geometry, const NavMeshSettings& settings) {
  Hash hash;
  const std::string builder = NavMesh::builder_version();
  hash.add_text(builder);
  const float fields[] = {settings.agent_radius,    settings.agent_height, settings.agent_max_climb,
                          settings.agent_max_slope, settings.cell_size,    settings.cell_height};
  // Hashes the exact bits, so even the smallest change of a setting gives another key.
  for (float field : fields) hash.add_word(std::bit_cast<uint32_t>(field));
  hash.add_all(geometry.vertices);
  hash.add_all(geometry.indices);
  hash.add_all(geometry.areas);
  return hash.value();
}

std::vector<uint8_t> encode_baked_mesh(const NavMesh& mesh, uint64_t key) {
  const std::vector<uint8_t> data = mesh.detour_bytes();
  FileHeader header{kMark, kFormat, static_cast<uint32_t>(data.size()), key, checksum_of(data.data(), data.size())};
  std::vector<uint8_t> bytes(sizeof header + data.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!data.empty()) std::memcpy(bytes.data() + sizeof header, data.data(), data.size());
  return bytes;
}

// The order of the checks matters: the length before the header is copied, the stored size before
// the checksum reads that many bytes, and the mesh's own checks last, on bytes known to match what
// was written.
std::unique_ptr<NavMesh> decode_baked_mesh(const uint8_t* data, size_t size, uint64_t key,
                                           const NavMeshSettings& settings, std::string* problem) {
  const auto bad = [&](std::string what) -> std::unique_ptr<NavMesh> {
    if (problem) *problem = std::move(what);
    return nullptr;
  };
  FileHeader header;
  if (size < sizeof header) return bad("is shorter than its header");
  // Copied rather than cast, since data need not be aligned for FileHeader.
  std::memcpy(&header, data, sizeof header);
  if (header.mark != kMark) return bad("is not a baked navigation mesh");
  if (header.format != kFormat) return bad("is of another format (" + std::to_string(header.format) + ")");
  if (header.key != key) return bad("was baked from other geometry, settings or builder");
  // Cannot wrap, as size is at least the header's 32 bytes by now. A file of 1032 bytes must state
  // 1000.
  if (header.data_size != size - sizeof header) {
    return bad("holds " + std::to_string(size - sizeof header) + " bytes of mesh, expected " +
               std::to_string(header.data_size));
  }
  const uint8_t* mesh_data = data + sizeof header;
  if (checksum_of(mesh_data, header.data_size) != header.checksum) return bad("is damaged (its checksum differs)");
  std::string error;
  auto mesh = NavMesh::from_detour_bytes(settings, mesh_data, header.data_size, &error);
  if (!mesh) return bad("holds a mesh that fails its checks (" + error + ")");
  return mesh;
}

NavMeshCache::NavMeshCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path NavMeshCache::file_for(std::string_view scene, uint64_t key) const {
  // Sixteen digits and the terminator. Zero padding keeps the length fixed, which other_files
  // relies on: key 0x1f gives 000000000000001f.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
  return folder_ / (file_stem(scene) + "-" + hex + kExtension);
}

NavBakeResult NavMeshCache::load_or_build(std::string_view scene, const NavGeometry& geometry,
                                          const NavMeshSettings& settings) const {
  NavBakeResult result;
  const auto build = [&] {
    result.mesh = NavMesh::build(geometry, settings, &result.error);
    return result.mesh != nullptr;
  };
  // An empty folder path turns the cache off: no key is computed and no file is touched.
  if (folder_.empty()) {
    build();
    return result;
  }
  const uint64_t key = nav_mesh_key(geometry, settings);
  const std::filesystem::path path = file_for(scene, key);
  const std::string stem = file_stem(scene);
  std::error_code ec;
  std::string problem;
  if (std::filesystem::exists(path, ec)) {
    std::vector<uint8_t> bytes;
    if (read_file(path, bytes, problem)) {
      result.mesh = decode_baked_mesh(bytes.data(), bytes.size(), key, settings, &problem);
      if (result.mesh) {
        result.how = NavBake::Loaded;
        return result;
      }
    }
    // Reached when the file cannot be read as well as when decoding refuses it. The new mesh has
    // the same key and so replaces this file.
    result.how = NavBake::Damaged;
    spdlog::warn("navigation mesh cache: {} {}; building the mesh again", path.string(), problem);
  } else if (!other_files(folder_, stem, path).empty()) {
    result.how = NavBake::Stale;
    spdlog::warn(
        "navigation mesh cache: the baked mesh of {} in {} is of other geometry, settings or builder; "
        "building the mesh again",
        stem, folder_.string());
  } else {
    result.how = NavBake::Missing;
    spdlog::warn("navigation mesh cache: no baked mesh of {} in {}; building it once", stem, folder_.string());
  }
  // On failure the caller gets a null mesh with the reason in result.error, and the older files
  // stay.
  if (!build()) return result;
  if (!write_file(path, encode_baked_mesh(*result.mesh, key), problem)) {
    spdlog::warn("navigation mesh cache: {} {}; the mesh is built on every load until it can be stored", path.string(),
                 problem);
    return result;
  }
  // Runs only once the new file is in place, so a failed write costs no stored mesh. Errors are
  // ignored; a file left behind is tried again at the next store.
  for (const std::filesystem::path& old : other_files(folder_, stem, path)) std::filesystem::remove(old, ec);
  return result;
}

}  // namespace colony
