vizorel_bench(navigation_bench navigation_bench.cpp jpeg_photo.h jpeg_photo.cpp)
target_link_libraries(navigation_bench PRIVATE JPEG::JPEG PkgConfig::LCMS2)
