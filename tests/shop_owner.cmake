# What a shop owner meets around the rules: Chinese boxes under any locale.
chengyan_test(test_chinese_texts chengyan_ui)
set_tests_properties(test_chinese_texts PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C;LC_ALL=C")
