# Customer accounts: payments, refunds, the lists and the statement.
chengyan_db_test(test_customer_funds)
chengyan_db_test(test_customer_funds_windows chengyan_ui)
