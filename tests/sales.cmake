# Sales and repair documents.
chengyan_db_test(test_sales)
chengyan_db_test(test_sales_windows chengyan_ui)
