# Company funds: items, accounts, bookings, transfers, balances and details.
chengyan_db_test(test_funds)
chengyan_db_test(test_funds_windows chengyan_ui)
