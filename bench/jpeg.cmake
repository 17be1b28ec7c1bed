# JPEG load, first-draw decode, repaint and peak memory of a 24 MP photo, beside bare references.
# Linked with the picture library alone: no windows are needed to measure it.
add_executable(jpeg_bench jpeg_bench.cpp jpeg_photo.h jpeg_photo.cpp jpeg_reference.h jpeg_reference.cpp)
target_link_libraries(jpeg_bench PRIVATE vizorel_picture benchmark::benchmark JPEG::JPEG PkgConfig::LCMS2)
target_include_directories(jpeg_bench PRIVATE ${PROJECT_SOURCE_DIR})
