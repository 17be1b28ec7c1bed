# The conversion of a 24 MP photo's rows from Adobe RGB to the screen, in each form of the
# matrix-shaper path beside LittleCMS's own transform. The picture library alone is linked.
add_executable(colour_bench colour_transform_bench.cpp)
target_link_libraries(colour_bench PRIVATE vizorel_picture benchmark::benchmark PkgConfig::LCMS2)
target_include_directories(colour_bench PRIVATE ${PROJECT_SOURCE_DIR})
