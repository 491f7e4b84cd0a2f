# The terminal machine (ncursesw, SDL2), the `gurdo` program on it, and its
# tests. Included from the top-level CMakeLists.txt when the sources exist.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

add_library(gurdo_terminal STATIC ${TERMINAL_SOURCES})
target_include_directories(gurdo_terminal PUBLIC src)
target_compile_definitions(gurdo_terminal PRIVATE NCURSES_WIDECHAR=1)
target_link_libraries(gurdo_terminal PUBLIC gurdo_machine PkgConfig::NCURSESW PkgConfig::SDL2)

add_executable(gurdo src/shell/main_terminal.cpp)
target_link_libraries(gurdo PRIVATE gurdo_program gurdo_terminal)

# A small program on the terminal machine for the tests and the benchmark:
# plays a sound effect, or shows blinking cells and echoes keys.
add_executable(gurdo_terminal_probe tests/terminal/probe/terminal_probe.cpp)
target_link_libraries(gurdo_terminal_probe PRIVATE gurdo_program gurdo_terminal)

# The benchmark's pseudo-terminal harness; built by `make bench` only.
add_executable(gurdo_pty_bench EXCLUDE_FROM_ALL bench/pty_bench.cpp)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB TERMINAL_TEST_SOURCES CONFIGURE_DEPENDS tests/terminal/*.cpp)
add_executable(gurdo_terminal_tests ${TERMINAL_TEST_SOURCES})
target_include_directories(gurdo_terminal_tests PRIVATE tests)
target_compile_definitions(gurdo_terminal_tests PRIVATE
  NCURSES_WIDECHAR=1
  GURDO_PATH="$<TARGET_FILE:gurdo>"
  GURDO_PROBE_PATH="$<TARGET_FILE:gurdo_terminal_probe>")
target_link_libraries(gurdo_terminal_tests PRIVATE gurdo_terminal GTest::gtest_main util)
add_dependencies(gurdo_terminal_tests gurdo gurdo_terminal_probe)
gtest_discover_tests(gurdo_terminal_tests DISCOVERY_MODE PRE_TEST)
