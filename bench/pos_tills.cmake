# Two counter tills on one PostgreSQL server at once, beside one alone.
add_executable(bench_pos_tills ${CMAKE_CURRENT_LIST_DIR}/bench_pos_tills.cpp)
target_link_libraries(bench_pos_tills PRIVATE chengyan_core)
