# The command to the photo on a real X server's screen, the viewer beside its peers. Needs the built
# viewer, Xvfb and a window manager, as the end-to-end tests do; not a CTest test.
if(NOT TARGET vizorel_e2e_support)
  include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e_support.cmake)
endif()
find_package(X11 REQUIRED)  # its shared memory extension reads the screen quickly
add_executable(start_latency_bench start_latency_bench.cpp jpeg_photo.h jpeg_photo.cpp)
target_link_libraries(start_latency_bench PRIVATE vizorel_e2e_support X11::Xext JPEG::JPEG PkgConfig::LCMS2)
target_include_directories(start_latency_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(start_latency_bench PRIVATE VIZOREL_EXECUTABLE="$<TARGET_FILE:vizorel>")
add_dependencies(start_latency_bench vizorel)
