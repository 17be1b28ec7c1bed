# The folder list building a folder of 10,000 subfolders, beside `ls -1` of it in the same locale.
vizorel_bench(folder_list_bench folder_list_bench.cpp)
target_link_libraries(folder_list_bench PRIVATE vizorel_list_bench)
