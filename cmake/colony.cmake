# Helpers that keep each folder's CMakeLists.txt to a line or two.

set(COLONY_WARNINGS -Wall -Wextra -Wpedantic -Werror)
set(COLONY_SANITIZER_FLAGS)
if(COLONY_SANITIZE)
  set(COLONY_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(COLONY_FUZZ)
  list(APPEND COLONY_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined)
endif()

function(colony_apply_flags target)
  target_compile_options(${target} PRIVATE ${COLONY_WARNINGS} ${COLONY_SANITIZER_FLAGS})
  target_link_options(${target} PRIVATE ${COLONY_SANITIZER_FLAGS})
endfunction()

# colony_library(NAME [DEPS ...] [PRIVATE_DEPS ...])
# Every .cpp of the calling folder goes into the library; headers are included as
# "platform/scene/scene.h" etc. from src/.
function(colony_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # Headers only (or a folder being written): nothing to compile yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  colony_apply_flags(${name})
  set_property(GLOBAL APPEND PROPERTY COLONY_LIBRARIES ${name})
endfunction()

# Component types register themselves from static initialisers in their own files,
# so the libraries that hold them are linked whole into programs and tests.
# (Whole archives go in as link options; the ordinary link line keeps the order of
# their own dependencies.)
function(colony_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endif()
  endforeach()
endfunction()

# colony_test(NAME DEPS ...): one GoogleTest program from every .cpp of the calling folder.
function(colony_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources AND NOT ARG_EXTRA_SOURCES)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  colony_link_whole(${name} ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE COLONY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             COLONY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  colony_apply_flags(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A test program that runs the colony program (tests/app/run_program.h) and reads its
# trace. Nothing is made where the program is not built.
function(colony_program_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TARGET colony)
    return()
  endif()
  colony_test(${name} DEPS ${ARG_DEPS} EXTRA_SOURCES ${PROJECT_SOURCE_DIR}/tests/app/run_program.cpp)
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(${name} PRIVATE COLONY_PROGRAM="$<TARGET_FILE:colony>")
    add_dependencies(${name} colony)
  endif()
endfunction()
