# Sales and repair documents.
chengyan_db_test(test_sales)
