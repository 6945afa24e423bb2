# Counter sale: rules, checkout on both engines, receipt printers, windows.
chengyan_test(test_pos_rules)
chengyan_db_test(test_pos_checkout)
chengyan_test(test_pos_printer)
chengyan_db_test(test_pos_windows chengyan_ui)
