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
