# Sales documents: the document and settlement, returns, deletion, lists and their windows.
chengyan_db_test(test_sales)
chengyan_db_test(test_sales_services)
chengyan_db_test(test_sales_list_windows chengyan_ui)
