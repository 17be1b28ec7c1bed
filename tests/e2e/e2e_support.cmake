# The built program on a desktop of its own, driven and read back: for the end-to-end tests and for
# the benchmarks that time what a user sees.
find_package(X11 REQUIRED)
find_package(GTest REQUIRED)
if(NOT TARGET vizorel_test_files)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()

set(here ${PROJECT_SOURCE_DIR}/tests/e2e)
add_library(vizorel_e2e_support STATIC
  ${here}/child_process.h ${here}/child_process.cpp
  ${here}/fake_input.h ${here}/fake_input.cpp
  ${here}/main_window_places.h
  ${here}/pictures.h ${here}/pictures.cpp
  ${here}/screen_pixels.h ${here}/screen_pixels.cpp
  ${here}/taskbar_dock.h ${here}/taskbar_dock.cpp
  ${here}/viewer_run.h ${here}/viewer_run.cpp
  ${here}/virtual_desktop.h ${here}/virtual_desktop.cpp
  ${here}/wait_until.h
  ${here}/x_windows.h ${here}/x_windows.cpp
)
target_include_directories(vizorel_e2e_support PUBLIC ${here})
# A run that ends in a failed test leaves the viewer's output and the screen behind.
target_link_libraries(vizorel_e2e_support PUBLIC vizorel_test_files X11::X11 X11::Xtst PRIVATE GTest::gtest)
target_compile_definitions(vizorel_e2e_support PRIVATE VIZOREL_EXECUTABLE="$<TARGET_FILE:vizorel>")
