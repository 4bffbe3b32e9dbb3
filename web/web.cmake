# The browser build (emcmake cmake, see tools/web.sh): the program's own
# sources compiled by Debian's emscripten against the wasm libraries of
# tools/web-deps.sh, with no fontconfig, tests or benchmarks.
#
#   WEB_DEPS_PREFIX            the prefix tools/web-deps.sh printed
#   SPRITE_DEMO_BITMAP_MAKER   make_sample_bitmaps built for this machine (the
#                              page's bitmaps are painted at build time)
#   SPRITE_DEMO_ICON_MAKER     make_icons built for this machine (the site's
#                              favicon); by default beside the bitmap maker
set(WEB_DEPS_PREFIX "" CACHE PATH "the prefix printed by tools/web-deps.sh")
set(SPRITE_DEMO_BITMAP_MAKER "" CACHE FILEPATH "make_sample_bitmaps built for the build machine")
if(NOT IS_DIRECTORY "${WEB_DEPS_PREFIX}/lib/pkgconfig")
  message(FATAL_ERROR "WEB_DEPS_PREFIX must name the prefix of tools/web-deps.sh (tools/web.sh passes it)")
endif()
if(NOT EXISTS "${SPRITE_DEMO_BITMAP_MAKER}")
  message(FATAL_ERROR "SPRITE_DEMO_BITMAP_MAKER must name make_sample_bitmaps built for this machine "
                      "(tools/web.sh builds it in build/)")
endif()
get_filename_component(host_assets "${SPRITE_DEMO_BITMAP_MAKER}" DIRECTORY)
set(SPRITE_DEMO_ICON_MAKER "${host_assets}/make_icons" CACHE FILEPATH "make_icons built for the build machine")
set(SPRITE_DEMO_TESTS OFF CACHE BOOL "" FORCE)
set(SPRITE_DEMO_BENCH OFF CACHE BOOL "" FORCE)

# Emscripten's toolchain file lets find_* look only under its sysroot; the
# prefix becomes a second root. pkg-config reads the prefix's .pc files alone,
# so that the machine's /usr/include/SDL2 never comes in. Not
# find_package(SDL2): the sysroot's own SDL2 config asks for emscripten's SDL
# port, which downloads.
list(APPEND CMAKE_FIND_ROOT_PATH "${WEB_DEPS_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${WEB_DEPS_PREFIX}/lib/pkgconfig")
find_package(PkgConfig REQUIRED)
# pkg_check_modules keeps what it found in the cache and does not ask again;
# with a new prefix (the libraries were built anew) it must.
if(NOT "${WEB_DEPS_PREFIX}" STREQUAL "${SPRITE_DEMO_WEB_DEPS_FOUND}")
  get_property(cached DIRECTORY PROPERTY CACHE_VARIABLES)
  foreach(variable IN LISTS cached)
    if(variable MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)SDL2")
      unset(${variable} CACHE)
    endif()
  endforeach()
  set(SPRITE_DEMO_WEB_DEPS_FOUND "${WEB_DEPS_PREFIX}" CACHE INTERNAL "the prefix the libraries were found in")
endif()
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)

# -sUSE_SDL=0: none of emscripten's own SDL (its SDL 1 headers are otherwise
# on the include path). -fexceptions: the runtime reports failures as C++
# exceptions, which emscripten otherwise turns into aborts.
add_compile_options(-sUSE_SDL=0 -fexceptions)
add_link_options(-sUSE_SDL=0 -fexceptions)

# wasm SIMD: the raster kernels' plain loops vectorise with it, two to three
# times faster for 9 KB more (bench/web_cost.sh measures both). Every browser
# of the last three years has it.
option(SPRITE_DEMO_WEB_SIMD "Compile the program's code for wasm SIMD (-msimd128)" ON)
option(SPRITE_DEMO_WEB_BENCH "Build bench/web's timing program for node" OFF)
if(SPRITE_DEMO_WEB_SIMD)
  add_compile_options(-msimd128)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/caption_face.cmake)

# Makes `target` the page's program: <target>.js, .wasm and .data, and the
# site around it in site/ (web/make_site.py): index.html (web/page.html),
# the program's files, the favicon and the licences. The .data is the
# program's file system: the sample bitmaps in /sprite-demo, the program's
# folder, and the caption face as /fonts/caption-face.ttf.
function(sprite_demo_page target)
  set(files ${CMAKE_BINARY_DIR}/page-files)
  set(bitmaps ${files}/sprite-demo/world.bmp ${files}/sprite-demo/ship01.bmp)
  set(face ${files}/fonts/caption-face.ttf)
  add_custom_command(
    OUTPUT ${bitmaps}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${files}/sprite-demo
    COMMAND ${SPRITE_DEMO_BITMAP_MAKER} ${files}/sprite-demo
    DEPENDS ${SPRITE_DEMO_BITMAP_MAKER}
    COMMENT "Painting the sample bitmaps for the page"
    VERBATIM)
  file(MAKE_DIRECTORY ${files}/fonts)
  add_caption_face(${face})
  add_custom_target(${target}_files DEPENDS ${bitmaps} ${face})
  add_dependencies(${target} ${target}_files)

  # Built for size but for the code each tick runs through, the kernels
  # (raster) and the canvas (display). Not MinSizeRel: an -Os anywhere on the
  # line keeps emcc 3.1.6 from optimising a file for speed, whatever -O comes
  # after it, and the kernels then run at a fifth of their speed.
  foreach(library platform_core platform_picture platform_text platform_forms sprites app_form)
    target_compile_options(${library} PRIVATE -Os)
  endforeach()
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # Linked for size (-Oz), with emscripten's small allocator: the program
  # allocates its bitmaps at start-up and little after.
  target_link_options(${target} PRIVATE
    -Oz
    -sMALLOC=emmalloc
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    "--preload-file=${files}@/")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${bitmaps} ${face})

  set(icons ${CMAKE_BINARY_DIR}/page-icons)
  add_custom_command(
    OUTPUT ${icons}/sprite-demo-48.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
    COMMAND ${SPRITE_DEMO_ICON_MAKER} ${icons} ${icons}/window_icon.h
    DEPENDS ${SPRITE_DEMO_ICON_MAKER}
    COMMENT "Making the page's icon"
    VERBATIM)
  set(program $<TARGET_FILE_DIR:${target}>/${target})
  set(site ${CMAKE_BINARY_DIR}/site)
  add_custom_command(
    OUTPUT ${site}/index.html
    COMMAND ${SPRITE_DEMO_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/web/make_site.py --out ${site}
      --page ${PROJECT_SOURCE_DIR}/web/page.html --program ${program} --icon ${icons}/sprite-demo-48.png
      --licence ${PROJECT_SOURCE_DIR}/LICENSE --versions ${WEB_DEPS_PREFIX}/versions.txt
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/make_site.py
      ${icons}/sprite-demo-48.png ${PROJECT_SOURCE_DIR}/LICENSE ${WEB_DEPS_PREFIX}/versions.txt
    COMMENT "Writing the site: ${site}"
    VERBATIM)
  add_custom_target(site ALL DEPENDS ${site}/index.html)
endfunction()
