# The program on Windows (vextrel.exe): the window code of this folder over
# platform/windows, its form made at build time from Unit1.ui, the same
# description the Qt build reads (cmake/UiToWindows.cmake), and the icon and
# manifest linked in as resources.
add_library(vextrel_conversion STATIC Conversion.cpp Conversion.h FolderLock_windows.cpp FolderLock.h
  WorkFiles.cpp WorkFiles.h Messages.h)
target_include_directories(vextrel_conversion PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vextrel_conversion PUBLIC vextrel_base vextrel_text vextrel_runner vextrel_toolcalls)
vextrel_target_defaults(vextrel_conversion)

add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ui_Unit1.h
  COMMAND ${CMAKE_COMMAND} -DUI=${CMAKE_CURRENT_SOURCE_DIR}/Unit1.ui -DOUT=${CMAKE_CURRENT_BINARY_DIR}/ui_Unit1.h
          -P ${PROJECT_SOURCE_DIR}/cmake/UiToWindows.cmake
  DEPENDS Unit1.ui ${PROJECT_SOURCE_DIR}/cmake/UiToWindows.cmake
  COMMENT "Making the Windows form code from Unit1.ui")
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vextrel.ico
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/make-ico ${CMAKE_CURRENT_SOURCE_DIR}/MAINICON.png
          ${CMAKE_CURRENT_BINARY_DIR}/vextrel.ico
  DEPENDS MAINICON.png make-ico)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vextrel.rc CONTENT
"MAINICON ICON \"${CMAKE_CURRENT_BINARY_DIR}/vextrel.ico\"
1 24 \"${CMAKE_CURRENT_SOURCE_DIR}/vextrel.manifest\"
")
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/vextrel.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/vextrel.ico;${CMAKE_CURRENT_SOURCE_DIR}/vextrel.manifest")

add_executable(vextrel WIN32
  main_windows.cpp LaunchOptions.cpp LaunchOptions.h FirstWindowState.h
  Unit1.cpp Unit1.h ${CMAKE_CURRENT_BINARY_DIR}/ui_Unit1.h
  Unit1Runner.cpp
  Unit1Commands.cpp
  Unit1Passphrase.cpp
  PassphraseRules.cpp PassphraseRules.h PassphraseControls.h
  ApplicationRunHost.cpp ApplicationRunHost.h
  ${CMAKE_CURRENT_BINARY_DIR}/vextrel.rc
  ${CMAKE_CURRENT_BINARY_DIR}/vextrel.ico
)
target_include_directories(vextrel PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(vextrel PRIVATE vextrel_platform vextrel_conversion vextrel_text vextrel_runner
  vextrel_passphrase_rule)
vextrel_target_defaults(vextrel)
