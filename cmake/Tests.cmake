# The one way a test program is registered:
#
#   duvanto_test(<name> <room> [GTEST [OWN_MAIN] | QTEST] [SOURCES <file>...] [LINK <target>...]
#                [ARGS <arg>...] [LABELS <label>...] [TIMEOUT <seconds>]
#                [ENVIRONMENT <var=value>...])
#
# builds <name> from SOURCES (by default <name>.cpp in the calling folder) and links LINK.
#   GTEST  a GoogleTest program: each case is a CTest of its own, <room>.<Suite>.<Case>, found by
#          running the program before the tests run (a parameterised case is named by its
#          suite's name generator alone: the printed parameter would otherwise be appended to
#          the name, as raw bytes that change from build to build). Linked with GoogleTest's main
#          unless OWN_MAIN. Label unit and no time limit unless given.
#   QTEST  a Qt Test program (moc runs on it): one CTest, <room>.<name>. Label window and 300 s
#          unless given.
#   else   a program whose exit status is the verdict, run with ARGS: one CTest, <room>.<name>.
# Every test runs offscreen; a program other than GoogleTest's never goes through a proxy the
# environment names (the servers the tests start are local), keeps its data in the build folder,
# and ENVIRONMENT adds to that.
function(duvanto_test name room)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GTEST;OWN_MAIN;QTEST" "TIMEOUT"
                        "SOURCES;LINK;ARGS;LABELS;ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "duvanto_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${name}.cpp)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  # Tests include their helpers and the tools' servers by their paths in the tree.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(timeout)
  if(arg_TIMEOUT)
    set(timeout TIMEOUT ${arg_TIMEOUT})
  endif()

  if(arg_GTEST)
    if(NOT arg_LABELS)
      set(arg_LABELS unit)
    endif()
    # One variable only: the discovery script would split a list of them.
    if(arg_ENVIRONMENT OR arg_ARGS)
      message(FATAL_ERROR "duvanto_test(${name}): ENVIRONMENT and ARGS are not for GoogleTest")
    endif()
    if(arg_OWN_MAIN)
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_PREFIX "${room}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${arg_LABELS}" ${timeout})
    return()
  endif()

  if(arg_QTEST)
    if(NOT arg_LABELS)
      set(arg_LABELS window)
    endif()
    if(NOT timeout)
      set(timeout TIMEOUT 300)
    endif()
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  add_test(NAME ${room}.${name} COMMAND ${name} ${arg_ARGS})
  # The program's data folder (the index of stocks it has shown) is the build's, not the user's.
  set(environment QT_QPA_PLATFORM=offscreen no_proxy=127.0.0.1,localhost
                  NO_PROXY=127.0.0.1,localhost XDG_DATA_HOME=${PROJECT_BINARY_DIR}/test-data
                  ${arg_ENVIRONMENT})
  set_tests_properties(${room}.${name} PROPERTIES ENVIRONMENT "${environment}" ${timeout})
  if(arg_LABELS)
    set_tests_properties(${room}.${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
