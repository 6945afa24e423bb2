# Sales documents: adding lines and settling.
add_executable(bench_sales ${CMAKE_CURRENT_LIST_DIR}/bench_sales.cpp)
target_link_libraries(bench_sales PRIVATE chengyan_shopgen benchmark::benchmark)
