# A progressive 24 MP photo, its rows in view decoded first on the band pool, beside the decode
# without the pool and a bare single-core decode. Linked with the picture library alone.
add_executable(progressive_view_bench progressive_view_bench.cpp jpeg_photo.h jpeg_photo.cpp jpeg_reference.h jpeg_reference.cpp)
target_link_libraries(progressive_view_bench PRIVATE vizorel_picture benchmark::benchmark JPEG::JPEG PkgConfig::LCMS2)
target_include_directories(progressive_view_bench PRIVATE ${PROJECT_SOURCE_DIR})
