# The file list reading a large folder, beside `ls -1` of the same folder in the same locale.
vizorel_bench(file_list_bench file_list_bench.cpp)
target_link_libraries(file_list_bench PRIVATE vizorel_list_bench)
