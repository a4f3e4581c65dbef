# The web build's pages: a program as WebAssembly on WebGL 2 in build/web/site, with
# the files it reads packed beside it. Included from src/app/CMakeLists.txt in the web
# build only.
set(web_dir ${CMAKE_CURRENT_LIST_DIR})
set(COLONY_WEB_SITE ${PROJECT_BINARY_DIR}/site)
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${web_font})
  message(FATAL_ERROR "${web_font} is missing (Debian package fonts-dejavu-core)")
endif()

# colony_web_page(TARGET PAGE ARGUMENTS [PRELOAD dir@mount ...]): TARGET.js and its
# files in the site, opened by the page PAGE (an .html file) with the program's
# command line ARGUMENTS (a JavaScript array expression).
function(colony_web_page target page arguments)
  cmake_parse_arguments(ARG "" "" "PRELOAD" ${ARGN})
  target_sources(${target} PRIVATE ${web_dir}/web_frame.cpp ${web_dir}/stb_image_write.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${target} SYSTEM PRIVATE ${STB_INCLUDE_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COLONY_WEB_SITE})
  set(preloads "SHELL:--preload-file ${web_font}@${web_font}")
  foreach(p ${ARG_PRELOAD})
    list(APPEND preloads "SHELL:--preload-file ${p}")
  endforeach()
  target_link_options(${target} PRIVATE
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # The loop runs as on the desktop and yields to the browser once a frame.
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
    -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=4
    -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker -sFORCE_FILESYSTEM=1 -lidbfs.js
    # What Debian's SDL calls on the page's side (emscripten's own SDL port asks for it).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_functions.json
    "SHELL:--pre-js ${web_dir}/pre.js" ${preloads})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)
  file(READ ${web_dir}/index.html html)
  string(REPLACE "@PROGRAM@" "${target}.js" html "${html}")
  string(REPLACE "@ARGUMENTS@" "${arguments}" html "${html}")
  file(GENERATE OUTPUT ${COLONY_WEB_SITE}/${page} CONTENT "${html}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_dir}/index.html)
endfunction()

set(web_size "'--width', String(Math.max(64, innerWidth)), '--height', String(Math.max(64, innerHeight))")
# The game, where every library it links was built (see cmake/web_dependencies.cmake).
if(COLONY_WEB_GAME)
  colony_web_page(colony index.html "['--assets', '/assets', '--prefs', '/prefs/prefs.db', ${web_size}]"
                  PRELOAD ${PROJECT_SOURCE_DIR}/assets@/assets)
endif()
# The renderer's own scene, for looking at WebGL 2 and timing it (?bench=N).
if(TARGET render_demo)
  colony_web_page(render_demo render_demo.html
                  "[${web_size}].concat(new URLSearchParams(location.search).has('bench') ? ['--bench', new URLSearchParams(location.search).get('bench')] : [])")
endif()
