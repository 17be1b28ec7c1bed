# The folder list building a folder of 10,000 subfolders, beside `ls -1` of it in the same locale.
vizorel_bench(folder_list_bench folder_list_bench.cpp)
