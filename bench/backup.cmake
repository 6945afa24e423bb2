# The daily backup on 1,000,000 sales lines beside the sqlite3 shell, and the
# first start of a day beside a later one (runs startup_to_login).
add_executable(bench_backup ${CMAKE_CURRENT_LIST_DIR}/bench_backup.cpp)
target_link_libraries(bench_backup PRIVATE chengyan_shopgen benchmark::benchmark)
add_dependencies(bench_backup startup_to_login)
