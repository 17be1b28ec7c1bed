# A 24 MP photo with restart markers decoded in bands on 1 to 8 threads, beside a bare single-core
# decode. Linked with the picture library alone.
add_executable(jpeg_bands_bench jpeg_bands_bench.cpp jpeg_photo.h jpeg_photo.cpp jpeg_reference.h jpeg_reference.cpp)
target_link_libraries(jpeg_bands_bench PRIVATE vizorel_picture benchmark::benchmark JPEG::JPEG)
target_include_directories(jpeg_bands_bench PRIVATE ${PROJECT_SOURCE_DIR})
