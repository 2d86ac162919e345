# Shared build rules: warnings, sanitizers, and the one-library-per-folder convention.

set(VELMIRA_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror=return-type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's optimiser takes TObject's destroying delete, which frees the block
  # the whole object begins, for a delete that does not match the object's
  # allocation, or for a free of a part's address. Real mismatches are the
  # sanitizer build's to find, at run time.
  list(APPEND VELMIRA_WARNINGS -Wshadow=local -Wno-mismatched-new-delete -Wno-free-nonheap-object)
else()
  list(APPEND VELMIRA_WARNINGS -Wshadow-uncaptured-local)
endif()

# Fuzzing instruments every library for coverage; the fuzz programs add the
# libFuzzer main themselves. A build that builds the fuzz programs only to
# replay their seeds (CI's) runs no campaign, so it leaves the coverage
# instrumentation out: it slows every compile by a sixth.
option(VELMIRA_FUZZ_COVERAGE "Instrument every unit for the fuzzers' coverage" ON)
if(VELMIRA_FUZZ)
  set(sanitizers address,undefined)
  if(VELMIRA_FUZZ_COVERAGE)
    set(sanitizers fuzzer-no-link,${sanitizers})
  endif()
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A build that only checks what the compiler says of every unit: nothing is
# generated, so scripts/check-syntax.py runs each unit's command instead of
# building (scripts/test.sh runs GCC so over the tree the clang build
# compiles for real). try_compile does not see directory options, so the
# compiler checks at configure time still link.
option(VELMIRA_SYNTAX_ONLY "Only check every unit's syntax and warnings" OFF)
if(VELMIRA_SYNTAX_ONLY)
  add_compile_options(-fsyntax-only)
endif()

# -O1, as AddressSanitizer advises: the tests run several times faster than
# unoptimised, and a member template or inline function that only one unit
# defines fails to link here as it does in the release build.
if(VELMIRA_SANITIZE)
  add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velmira_library(<target> [DEPS <targets>...] [QT <components>...])
# Builds every .cpp of the calling folder into one static library. The include
# root is the source tree, so units are included as "platform/rtl/Unit.h".
function(velmira_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;QT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose units are all inline is an interface library.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VELMIRA_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(${target} PUBLIC Qt6::${component})
  endforeach()
endfunction()

# A test program starts once per case, thousands of times a run. Linked at a
# fixed address, it has none of the relocations a position-independent
# executable of this size makes the loader apply (and page in) at each start:
# the sanitizer build's report foundation tests have 1.7 million, and one
# case's start took 1.22 s as such a program against 0.83 s at a fixed
# address (100 starts each, side by side on a loaded machine).
function(velmira_test_executable target)
  target_compile_options(${target} PRIVATE ${VELMIRA_WARNINGS})
  # The tests' own code is compiled unoptimised and with AddressSanitizer
  # alone: the work a test checks runs in the libraries, which stay at -O1
  # with both sanitizers, while the undefined-behaviour checks of the tests'
  # assertions doubled the time their batches took to compile, and their
  # optimisation doubled it again.
  if(VELMIRA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# velmira_test(<target> LIBS <targets>... [GUI] [REGISTER <function>])
# One GoogleTest executable from every .cpp of the calling folder. GUI tests get
# a QApplication on the offscreen platform; the others a QCoreApplication.
# REGISTER names the library's registration function (RegisterModelClasses),
# which the test main then calls before the tests run.
function(velmira_test target)
  cmake_parse_arguments(ARG "GUI" "REGISTER" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_REGISTER)
    # The executable's own copy of the shared main, calling the registration.
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  endif()
  add_executable(${target} ${sources})
  velmira_test_executable(${target})
  if(ARG_REGISTER)
    target_compile_definitions(${target} PRIVATE VELMIRA_TEST_REGISTER=${ARG_REGISTER})
    if(ARG_GUI)
      target_compile_definitions(${target} PRIVATE VELMIRA_TEST_GUI=1)
    endif()
  endif()
  if(ARG_GUI)
    target_link_libraries(${target} PRIVATE velmira_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE velmira_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  # A parameterised test is named by its case's name or index, not by the
  # parameter's printed bytes, which hold addresses that change every build.
  # Each case is a ctest test of its own, labelled "case": CI runs each
  # program whole instead (scripts/test.sh), the label leaves them out there.
  gtest_discover_tests(${target}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "VELMIRA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" LABELS case
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmira_input_test(<target> <test name> <source> LIB <library> [REGISTER <function>])
# A program driven by real input: ctest starts it on an X server of its own
# (xvfb-run -a), so that no other test's input mixes with it, on Qt's xcb
# platform, where xdotool drives it. Without xvfb-run or xdotool it skips.
function(velmira_input_test target name source)
  cmake_parse_arguments(ARG "" "LIB;REGISTER" "" ${ARGN})
  add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  velmira_test_executable(${target})
  target_compile_definitions(${target} PRIVATE VELMIRA_TEST_GUI=1 VELMIRA_TEST_XCB=1)
  if(ARG_REGISTER)
    target_compile_definitions(${target} PRIVATE VELMIRA_TEST_REGISTER=${ARG_REGISTER})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIB} velmira_test_ui)
  find_program(VELMIRA_XVFB_RUN xvfb-run)
  if(VELMIRA_XVFB_RUN)
    add_test(NAME ${name} COMMAND ${VELMIRA_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>)
  else()
    # Never the desktop's own display: the program skips without one.
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY $<TARGET_FILE:${target}>)
  endif()
  set(suppressions ${PROJECT_SOURCE_DIR}/tests/report/toolbar/input/lsan.supp)
  # Labelled "program": the tally judges it by its GoogleTest report, case by case.
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS program
                       ENVIRONMENT "VELMIRA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0")
endfunction()
