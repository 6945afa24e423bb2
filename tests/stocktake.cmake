# Stock-taking: starting, counting, posting and deleting, on both engines.
chengyan_db_test(test_stocktake)
chengyan_db_test(test_stocktake_windows chengyan_ui)
