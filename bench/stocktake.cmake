# Stock-taking on the big shop: start, scan, posting 10,000 differences.
add_executable(bench_stocktake ${CMAKE_CURRENT_LIST_DIR}/bench_stocktake.cpp)
target_link_libraries(bench_stocktake PRIVATE chengyan_shopgen benchmark::benchmark)
