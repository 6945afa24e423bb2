# Books that always balance: random sequences against a model, kills in the
# middle of saves, several tills at once. All share the small shop in shop_sim.
add_library(chengyan_shop_sim STATIC shop_sim.cpp)
target_link_libraries(chengyan_shop_sim PUBLIC chengyan_testsupport)

chengyan_db_test(test_random_model chengyan_shop_sim)
