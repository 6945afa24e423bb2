# Statistics on 1,000,000 sales lines beside the sqlite3 shell.
add_executable(bench_reports bench_reports.cpp)
target_link_libraries(bench_reports PRIVATE chengyan_shopgen benchmark::benchmark)
