# Inputs the fuzz targets (fuzz/) found mishandled, as plain cases; money
# and quantity fields typed into by keys.
chengyan_db_test(test_hostile_input)
chengyan_db_test(test_typed_amounts chengyan_ui)
