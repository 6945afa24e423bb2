# Books that always balance: random sequences against a model, kills in the
# middle of saves, several tills at once. All share the small shop in shop_sim.
add_library(chengyan_shop_sim STATIC shop_sim.cpp)
target_link_libraries(chengyan_shop_sim PUBLIC chengyan_testsupport)

chengyan_db_test(test_random_model chengyan_shop_sim)

# Kills in the middle of saves. More on demand:
#   build/tests/shop_crash sqlite:/tmp/crash/data.db 2000 [seed]
#   build/tests/shop_crash pg 500          (the CHENGYAN_TEST_PG_* server)
add_executable(shop_crash shop_crash.cpp)
target_link_libraries(shop_crash PRIVATE chengyan_shop_sim)
add_test(NAME shop_crash_sqlite COMMAND shop_crash sqlite:${CMAKE_CURRENT_BINARY_DIR}/shop_crash_data/data.db 150)
add_test(NAME shop_crash_postgres COMMAND shop_crash pg 60)
set_tests_properties(shop_crash_sqlite shop_crash_postgres PROPERTIES TIMEOUT 300)
set_tests_properties(shop_crash_postgres PROPERTIES SKIP_RETURN_CODE 77)

# Several tills at once, first one alone for the comparison. Longer on demand:
#   build/tests/shop_tills sqlite:/tmp/tills/data.db 4 60
#   build/tests/shop_tills pg 8 60
add_executable(shop_tills shop_tills.cpp)
target_link_libraries(shop_tills PRIVATE chengyan_shop_sim)
add_test(NAME shop_tills_sqlite COMMAND shop_tills sqlite:${CMAKE_CURRENT_BINARY_DIR}/shop_tills_data/data.db 3 4)
add_test(NAME shop_tills_postgres COMMAND shop_tills pg 3 4)
set_tests_properties(shop_tills_sqlite shop_tills_postgres PROPERTIES TIMEOUT 300)
set_tests_properties(shop_tills_postgres PROPERTIES SKIP_RETURN_CODE 77)
