# The build's own tooling: the package check names a package the list lacks.
add_test(NAME check_packages_names_a_missing_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_check_packages.sh
                 ${PROJECT_SOURCE_DIR}/scripts/check_packages.sh
                 ${PROJECT_SOURCE_DIR}/scripts/packages.txt
                 ${CMAKE_BINARY_DIR}/CMakeCache.txt)
# The layers of src/: no folder includes one above it or beside it.
add_test(NAME source_layers_hold
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_check_layers.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/check_layers.sh
                 ${PROJECT_SOURCE_DIR}/src)

# The Debian package: built from this tree by CPack, checked, and run. A
# sanitizer build is never packaged.
if(NOT CHENGYAN_SANITIZE)
  add_test(NAME debian_package
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_package.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/scripts/packages.txt)
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()

# The log beside the data.
chengyan_db_test(test_app_log chengyan_ui)
# A till idle while its server restarts works at once (a server of its own).
add_test(NAME pg_server_restart
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_pg_restart.sh
                 ${PROJECT_SOURCE_DIR}/scripts/pg_cluster.sh $<TARGET_FILE:test_database>)
set_tests_properties(pg_server_restart PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
