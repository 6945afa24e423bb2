# Inputs the fuzz targets (fuzz/) found mishandled, as plain cases.
chengyan_db_test(test_hostile_input)
