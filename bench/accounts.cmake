# Customer accounts: the fund status window and the customer statement on a
# busy shop with a customer ledger.
add_library(chengyan_shopgen_accounts STATIC shop_generator_accounts.cpp)
target_link_libraries(chengyan_shopgen_accounts PUBLIC chengyan_shopgen)

add_executable(bench_accounts bench_accounts.cpp)
target_link_libraries(bench_accounts PRIVATE chengyan_shopgen_accounts chengyan_ui benchmark::benchmark)
