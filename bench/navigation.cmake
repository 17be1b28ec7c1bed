vizorel_bench(bench_navigation navigation_bench.cpp)
target_link_libraries(bench_navigation PRIVATE JPEG::JPEG)
