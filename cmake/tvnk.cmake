include(GoogleTest)

# tvnk_test(<name> LABELS <label>... SOURCES <file>... [LIBS <lib>...])
# One GoogleTest executable registered test by test with ctest. Every test carries
# the given labels; tests of suites whose name ends in "Threads" also carry `threads`, and
# tests of suites whose name holds "Fixes" (StringsFixes, ExitFixesThreads) also carry `fixes`.
function(tvnk_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/sanitizer_defaults.cpp)
  target_link_libraries(${name} PRIVATE tvnk tvnk_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name} TEST_FILTER "-*Threads.*" TEST_LIST ${name}_plain DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${name} TEST_FILTER "*Threads.*" TEST_LIST ${name}_threads DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests cannot pass a list property, so the labels are set by a
  # file that ctest reads after the discovered tests.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
    "foreach(t IN LISTS ${name}_plain)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endforeach()\n"
    "foreach(t IN LISTS ${name}_threads)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS};threads\")\n"
    "endforeach()\n"
    "foreach(t IN LISTS ${name}_plain)\n"
    "  if(t MATCHES \"^[A-Za-z0-9_/]*Fixes[A-Za-z0-9_]*[.]\")\n"
    "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS};fixes\")\n"
    "  endif()\n"
    "endforeach()\n"
    "foreach(t IN LISTS ${name}_threads)\n"
    "  if(t MATCHES \"^[A-Za-z0-9_/]*Fixes[A-Za-z0-9_]*[.]\")\n"
    "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS};threads;fixes\")\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# tvnk_bench(<name> SOURCES <file>...)
function(tvnk_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE tvnk tvnk_testsupport benchmark::benchmark benchmark::benchmark_main ${B_LIBS})
endfunction()

# Adds every direct sub-folder of the current folder that holds a CMakeLists.txt.
function(tvnk_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
