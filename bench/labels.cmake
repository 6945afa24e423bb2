# Price tags: 1,000 products on A4 sheets to PDF, beside the same pages and texts without barcodes.
add_executable(bench_labels bench_labels.cpp)
target_link_libraries(bench_labels PRIVATE chengyan_ui benchmark::benchmark)
