# Customer accounts: payments, refunds, the lists and the statement.
chengyan_db_test(test_customer_funds)
