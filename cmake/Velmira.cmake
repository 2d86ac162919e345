# Shared build rules: warnings, sanitizers, and the one-library-per-folder convention.

set(VELMIRA_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror=return-type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VELMIRA_WARNINGS -Wshadow=local)
else()
  list(APPEND VELMIRA_WARNINGS -Wshadow-uncaptured-local)
endif()

# Fuzzing instruments every library for coverage; the fuzz programs add the
# libFuzzer main themselves.
if(VELMIRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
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
  target_compile_options(${target} PRIVATE ${VELMIRA_WARNINGS})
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
  gtest_discover_tests(${target}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "VELMIRA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()
