# Helpers that give every room, test binary and benchmark the same flags.

# -Wno-restrict: g++ 12 reports false overlaps inside libstdc++ string code at -O3.
set(CHOMPTON_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# chompton_room(<target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A room is a static library; its include root is the repository root, so
# code includes "platform/core/core.h", never a relative path.
function(chompton_room target)
  cmake_parse_arguments(ROOM "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ROOM_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${CHOMPTON_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ROOM_PUBLIC_DEPS} PRIVATE ${ROOM_PRIVATE_DEPS})
endfunction()

# chompton_tests(<target> SOURCES ... DEPS ...)
# One GoogleTest binary per room; every test case becomes its own ctest entry.
function(chompton_tests target)
  cmake_parse_arguments(TST "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${TST_SOURCES})
  target_compile_options(${target} PRIVATE ${CHOMPTON_WARNINGS})
  target_link_libraries(${target} PRIVATE ${TST_DEPS} GTest::gmock GTest::gtest_main)
  # Only one variable fits through the discovery script's property list; tests that need an
  # SDL driver pick it themselves.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "CHOMPTON_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# chompton_bench(<room> SOURCES ... DEPS ...) -> bin/chompton-bench-<room>
function(chompton_bench room)
  cmake_parse_arguments(BN "" "" "SOURCES;DEPS" ${ARGN})
  set(target chompton-bench-${room})
  add_executable(${target} ${BN_SOURCES})
  target_compile_options(${target} PRIVATE ${CHOMPTON_WARNINGS})
  target_link_libraries(${target} PRIVATE ${BN_DEPS} benchmark::benchmark)
endfunction()
