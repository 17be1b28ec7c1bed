vizorel_bench(navigation_bench navigation_bench.cpp jpeg_photo.h jpeg_photo.cpp grain_photos.h grain_photos.cpp)
target_link_libraries(navigation_bench PRIVATE JPEG::JPEG PkgConfig::LCMS2)
vizorel_bench(walk_bench walk_bench.cpp jpeg_reference.h jpeg_reference.cpp grain_photos.h grain_photos.cpp)
target_link_libraries(walk_bench PRIVATE JPEG::JPEG)
