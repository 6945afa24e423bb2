# Price tags: layouts, shop codes, stale tags; the pages decoded by ZXing.
chengyan_db_test(test_labels)
find_program(ZXING_READER_EXECUTABLE ZXingReader REQUIRED)
find_program(PDFTOPPM_EXECUTABLE pdftoppm REQUIRED)
find_program(PDFTOTEXT_EXECUTABLE pdftotext REQUIRED)
chengyan_db_test(test_label_printing chengyan_ui)
target_compile_definitions(test_label_printing PRIVATE
  CHENGYAN_ADMIN="$<TARGET_FILE:chengyan-admin>"
  ZXING_READER="${ZXING_READER_EXECUTABLE}"
  PDFTOPPM="${PDFTOPPM_EXECUTABLE}"
  PDFTOTEXT="${PDFTOTEXT_EXECUTABLE}")
add_dependencies(test_label_printing chengyan-admin)
chengyan_db_test(test_label_windows chengyan_ui)
