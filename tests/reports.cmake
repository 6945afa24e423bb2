# Statistics and reports.
chengyan_db_test(test_reports chengyan_ui)
# The same rows through the command line: the test runs chengyan-admin.
target_compile_definitions(test_reports PRIVATE CHENGYAN_ADMIN="$<TARGET_FILE:chengyan-admin>")
add_dependencies(test_reports chengyan-admin)
chengyan_db_test(test_report_windows chengyan_ui)
