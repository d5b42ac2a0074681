# The tests of the installer's language run once per user language. Wine takes
# a process tree's UI language from LC_ALL or LANG as it starts (the
# environment block a Windows program passes on does not change it), so ctest
# starts the test program with LC_ALL set, and the UserLanguage tests pick
# their cases by it. The locales come from tools/bootstrap.
foreach(locale de_DE de_AT en_US es_ES fr_FR it_IT nl_NL)
  add_test(NAME e2e.user_language.${locale}
           COMMAND sfx_e2e_tests --gtest_filter=UserLanguage.*)
  set_tests_properties(e2e.user_language.${locale} PROPERTIES
                       ENVIRONMENT "LC_ALL=${locale}.UTF-8;LANG=${locale}.UTF-8"
                       LABELS e2e)
endforeach()
foreach(locale de_DE es_ES it_IT)
  add_test(NAME gui.user_language.${locale}
           COMMAND sfx_gui_tests --gtest_filter=UserLanguageGui.*)
  # Alone on the display, so that its screenshots show its own windows.
  set_tests_properties(gui.user_language.${locale} PROPERTIES
                       ENVIRONMENT "LC_ALL=${locale}.UTF-8;LANG=${locale}.UTF-8"
                       LABELS gui RUN_SERIAL TRUE)
endforeach()
# Paths and names once more under a system whose ANSI code page is 1251, not
# the 1252 of the names packed with --codepage 1252.
add_test(NAME e2e.code_page.ru_RU
         COMMAND sfx_e2e_tests --gtest_filter=NameCodePage.*:Paths.*)
set_tests_properties(e2e.code_page.ru_RU PROPERTIES
                     ENVIRONMENT "LC_ALL=ru_RU.UTF-8;LANG=ru_RU.UTF-8" LABELS e2e)
