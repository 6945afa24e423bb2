# Counter sale: scan and checkout on 100,000 products.
add_executable(bench_pos bench_pos.cpp)
target_link_libraries(bench_pos PRIVATE chengyan_core benchmark::benchmark)
target_include_directories(bench_pos PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
