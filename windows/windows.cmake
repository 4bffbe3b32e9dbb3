# The Windows program as Windows users get it: a GUI-subsystem .exe with its
# icon, version information and manifest as resources, the caption face
# beside it, and a zip and an installer made by CPack (cpack -G ZIP, cpack -G
# NSIS in the build folder). Included by the top-level CMakeLists.txt for
# Windows builds (windows/toolchain.cmake).
find_program(SPRITE_DEMO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The icon: the desktop's six sizes (16 to 256 pixels), as PNG images in
# one .ico, so that Windows scales none of them for the title bar, the task
# bar, Explorer's views and the Start menu at any density.
set(SPRITE_DEMO_ICO ${CMAKE_BINARY_DIR}/windows/sprite-demo.ico)
set(SPRITE_DEMO_MANIFEST ${CMAKE_BINARY_DIR}/windows/sprite-demo.manifest)
set(ico_images)
foreach(side IN LISTS SPRITE_DEMO_ICON_SIDES)
  list(APPEND ico_images ${SPRITE_DEMO_ICON_DIR}/sprite-demo-${side}.png)
endforeach()
add_custom_command(
  OUTPUT ${SPRITE_DEMO_ICO}
  COMMAND ${SPRITE_DEMO_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/windows/make_ico.py ${SPRITE_DEMO_ICO} ${ico_images}
  DEPENDS icons ${PROJECT_SOURCE_DIR}/windows/make_ico.py
  COMMENT "Making the program's .ico"
  VERBATIM)
add_custom_target(windows_icon DEPENDS ${SPRITE_DEMO_ICO})
configure_file(${PROJECT_SOURCE_DIR}/windows/sprite-demo.manifest ${SPRITE_DEMO_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/windows/sprite-demo.rc.in ${CMAKE_BINARY_DIR}/windows/sprite-demo.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/windows/sprite-demo.rc PROPERTIES
  OBJECT_DEPENDS "${SPRITE_DEMO_ICO};${SPRITE_DEMO_MANIFEST}")
target_sources(sprite-demo PRIVATE ${CMAKE_BINARY_DIR}/windows/sprite-demo.rc)
add_dependencies(sprite-demo windows_icon)
# MinGW-w64 has POSIX's localtime_r (for the window picture's name) where
# this asks for it.
target_compile_definitions(app_window_picture PRIVATE _POSIX_THREAD_SAFE_FUNCTIONS)
# No console window of its own (a console it is started from gets its
# output, see platform/display/program_start_windows.cpp).
set_target_properties(sprite-demo PROPERTIES WIN32_EXECUTABLE ON)

# The caption face, beside the program, as the web page carries it.
include(${PROJECT_SOURCE_DIR}/web/caption_face.cmake)
add_caption_face(${CMAKE_BINARY_DIR}/caption-face.ttf)
add_custom_target(caption_face ALL DEPENDS ${CMAKE_BINARY_DIR}/caption-face.ttf)

# Everything in one folder, as a Windows program is laid out: the program,
# its bitmaps and face, the README and every licence.
set(windows_deps_licences ${WINDOWS_DEPS_PREFIX}/licences)
install(TARGETS sprite-demo RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/world.bmp ${CMAKE_BINARY_DIR}/ship01.bmp ${CMAKE_BINARY_DIR}/caption-face.ttf
  DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licences RENAME sprite-demo.txt)
install(FILES ${windows_deps_licences}/SDL2.txt ${windows_deps_licences}/FreeType.txt
  ${windows_deps_licences}/libpng.txt ${windows_deps_licences}/HarfBuzz.txt ${windows_deps_licences}/SDL2_ttf.txt
  ${windows_deps_licences}/zlib.txt ${windows_deps_licences}/SDL2_image.txt ${windows_deps_licences}/libwebp.txt
  ${windows_deps_licences}/libtiff.txt ${windows_deps_licences}/giflib.txt DESTINATION licences)
install(FILES /usr/share/doc/fonts-arphic-uming/copyright DESTINATION licences RENAME "AR PL UMing.txt")

set(CPACK_PACKAGE_NAME sprite-demo)
set(CPACK_PACKAGE_VENDOR "Sprite demo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME sprite-demo-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Sprite demo")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP NSIS)
# The program's files are stripped of their symbols.
set(CPACK_STRIP_FILES ON)
# The installer, from the program's own template (windows/NSIS.template.in):
# per user, into the user's own programs folder, without administrator
# rights; a Start-menu entry with the icon, and an uninstaller listed among
# the user's programs.
set(CPACK_NSIS_PACKAGE_NAME "Sprite demo")
set(CPACK_NSIS_DISPLAY_NAME "Sprite demo ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${SPRITE_DEMO_ICO})
set(CPACK_NSIS_MUI_UNIICON ${SPRITE_DEMO_ICO})
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/windows)
include(CPack)
