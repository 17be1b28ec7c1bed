# Loading a large bitmap, into fresh and into warm memory, beside a bare read of its pixel array into
# fresh huge pages. The picture library alone is linked.
add_executable(bitmap_bench bitmap_load_bench.cpp)
target_link_libraries(bitmap_bench PRIVATE vizorel_picture vizorel_test_files benchmark::benchmark)
target_include_directories(bitmap_bench PRIVATE ${PROJECT_SOURCE_DIR})
