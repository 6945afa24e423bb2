# Sales lists on 1,000,000 sales lines: the list's first screen, deleting a
# document and the real-sales summary.
add_executable(bench_sales_lists ${CMAKE_CURRENT_LIST_DIR}/bench_sales_lists.cpp)
target_link_libraries(bench_sales_lists PRIVATE chengyan_shopgen chengyan_ui benchmark::benchmark)
