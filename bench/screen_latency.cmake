# Key and click to the picture on a real X server's screen, beside the viewer's own latency log.
# Needs the built viewer, Xvfb and a window manager, as the end-to-end tests do; not a CTest test.
if(NOT TARGET vizorel_e2e_support)
  include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e_support.cmake)
endif()
add_executable(screen_latency_bench screen_latency_bench.cpp latency_pictures.h latency_pictures.cpp)
target_link_libraries(screen_latency_bench PRIVATE vizorel_e2e_support JPEG::JPEG)
target_include_directories(screen_latency_bench PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(screen_latency_bench vizorel)
