# Keys and clicks to the picture on a real X server's screen, beside the viewer's own latency log.
# Need the built viewer, Xvfb and a window manager, as the end-to-end tests do; not CTest tests.
if(NOT TARGET vizorel_e2e_support)
  include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e_support.cmake)
endif()
add_library(vizorel_viewer_on_screen STATIC viewer_on_screen.h viewer_on_screen.cpp latency_pictures.h latency_pictures.cpp)
target_link_libraries(vizorel_viewer_on_screen PUBLIC vizorel_e2e_support JPEG::JPEG)
target_include_directories(vizorel_viewer_on_screen PUBLIC ${PROJECT_SOURCE_DIR})
add_dependencies(vizorel_viewer_on_screen vizorel)

add_executable(screen_latency_bench screen_latency_bench.cpp)
target_link_libraries(screen_latency_bench PRIVATE vizorel_viewer_on_screen)
add_executable(cold_picture_bench cold_picture_bench.cpp)
target_link_libraries(cold_picture_bench PRIVATE vizorel_viewer_on_screen)
add_executable(start_beside_peers start_beside_peers.cpp)
target_link_libraries(start_beside_peers PRIVATE vizorel_viewer_on_screen)
target_compile_definitions(start_beside_peers PRIVATE VIZOREL_EXECUTABLE="$<TARGET_FILE:vizorel>")
