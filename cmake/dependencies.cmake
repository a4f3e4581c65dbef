# Every library comes from a Debian package (see ./run for the package names).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(Bullet REQUIRED)
if(COLONY_TESTS)
  find_package(GTest REQUIRED)
endif()
if(COLONY_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Bullet's config gives include dirs and library names, not targets.
add_library(colony_bullet INTERFACE)
target_include_directories(colony_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(colony_bullet INTERFACE BulletDynamics BulletCollision LinearMath)

# Recast, Detour and DetourCrowd have no CMake package.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(colony_recast INTERFACE)
target_include_directories(colony_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(colony_recast INTERFACE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})

# Debian builds cpp-httplib as a library with OpenSSL, zlib and brotli; only its
# pkg-config file carries the matching compile switches.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(colony_httplib INTERFACE)
target_link_libraries(colony_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

if(COLONY_DESKTOP)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  find_package(OpenGL REQUIRED)
endif()
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
