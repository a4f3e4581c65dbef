# The web build (emscripten): the same targets as dependencies.cmake, made from the
# prefix that tools/web/build_deps.sh filled with Debian's libraries built for the
# browser (COLONY_WEB_PREFIX). Header-only libraries are Debian's own headers, linked
# into that prefix as they are.
if(NOT COLONY_WEB_PREFIX OR NOT EXISTS ${COLONY_WEB_PREFIX}/include)
  message(FATAL_ERROR "COLONY_WEB_PREFIX must name the prefix of tools/web/build_deps.sh (got \"${COLONY_WEB_PREFIX}\")")
endif()
set(web_include ${COLONY_WEB_PREFIX}/include)
set(web_lib ${COLONY_WEB_PREFIX}/lib)

# What Emscripten 3.1.6's libc++ 13 lacks of C++20, in front of its own headers.
add_compile_options("SHELL:-isystem ${PROJECT_SOURCE_DIR}/tools/web/compat")
# Clang 14 takes the coroutine types from std::experimental (see compat/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Every object of the program shares one threaded memory, like the libraries' objects.
add_compile_options(-pthread)
add_link_options(-pthread)
# Errors are C++ exceptions that the program catches and reports, as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(colony_web_library name)
  cmake_parse_arguments(ARG "OPTIONAL" "" "INCLUDES;LIBS;DEPS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  foreach(lib ${ARG_LIBS})
    if(NOT EXISTS ${web_lib}/lib${lib}.a)
      if(ARG_OPTIONAL)
        # What needs it cannot link; the rest still builds.
        message(WARNING "${web_lib}/lib${lib}.a is missing: the game cannot link without it")
        set(COLONY_WEB_GAME OFF PARENT_SCOPE)
        return()
      endif()
      message(FATAL_ERROR "${web_lib}/lib${lib}.a is missing: run tools/web/build_deps.sh")
    endif()
    target_link_libraries(${name} INTERFACE ${web_lib}/lib${lib}.a)
  endforeach()
  target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
colony_web_library(nlohmann_json::nlohmann_json INCLUDES ${web_include})
colony_web_library(glm::glm INCLUDES ${web_include})
colony_web_library(CLI11::CLI11 INCLUDES ${web_include})
colony_web_library(fmt::fmt INCLUDES ${web_include} LIBS fmt)
colony_web_library(spdlog::spdlog INCLUDES ${web_include} LIBS spdlog DEPS fmt::fmt
                   DEFINES SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL)
colony_web_library(SQLite::SQLite3 INCLUDES ${web_include} LIBS sqlite3)
colony_web_library(colony_bullet INCLUDES ${web_include}/bullet LIBS BulletDynamics BulletCollision LinearMath)
set(COLONY_WEB_GAME ON)
colony_web_library(colony_recast OPTIONAL INCLUDES ${web_include}/recastnavigation LIBS DetourCrowd Detour Recast)
# Remote settings over plain HTTP; in a page the request goes through the browser's sockets.
colony_web_library(colony_httplib INCLUDES ${web_include})
colony_web_library(PkgConfig::SDL2 INCLUDES ${web_include}/SDL2 LIBS SDL2)
colony_web_library(PkgConfig::SDL2_MIXER INCLUDES ${web_include}/SDL2 LIBS SDL2_mixer DEPS PkgConfig::SDL2)
colony_web_library(PkgConfig::IMGUI INCLUDES ${web_include}/imgui LIBS imgui DEPS PkgConfig::SDL2)
# WebGL 2 through emscripten's GL library, chosen at link time.
colony_web_library(OpenGL::GL)
set(STB_INCLUDE_DIR ${web_include}/stb)
