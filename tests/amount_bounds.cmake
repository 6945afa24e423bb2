# Bounds on amounts and quantities at every service, on both engines.
chengyan_db_test(test_amount_bounds)
