# The main every test program links (cmake/PvHelpers.cmake defines it before any folder):
# each test runs against its own temporary settings store (PLOTVANE_HOME), seeded with the
# build tree's registrations (PV_BUILD_STORE) so registered libraries are found.
set(PV_BUILD_STORE ${CMAKE_BINARY_DIR}/plotvane-home)
# The leak checker's suppressions: a source of every test program (nothing calls it, so it
# cannot come from the archive), and of a sanitizer build of a program the tests run.
set(PV_LEAK_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/host/registry/testing/LeakSuppressions.cpp)
if(PV_BUILD_TESTS AND NOT TARGET pv_test_main)
    add_library(pv_test_main STATIC ${CMAKE_SOURCE_DIR}/host/registry/testing/TestMain.cpp)
    target_include_directories(pv_test_main PUBLIC ${CMAKE_SOURCE_DIR})
    target_sources(pv_test_main INTERFACE ${PV_LEAK_SUPPRESSIONS})
    target_link_libraries(pv_test_main PUBLIC GTest::gtest)
    target_compile_definitions(pv_test_main PRIVATE
        PV_TEST_BUILD_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
        PV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PV_TEST_BUILD_STORE="${PV_BUILD_STORE}")
endif()

# pv_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable per folder's tests. pv_test_main sets PV_BUILD_LIB_DIR,
# PV_SOURCE_DIR, PV_BUILD_STORE, QT_QPA_PLATFORM=offscreen and LANG=en_US.UTF-8; the
# environment below holds one variable only, as gtest_discover_tests splits a list
# (scripts/test.sh says why detect_odr_violation is off).
function(pv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} pv_test_main GTest::gtest)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT
            "ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0")
endfunction()

# pv_register_server(target)
# After the server library builds, registers it into the build tree's own settings store, so
# tests and the host find its classes without touching the user's settings.
function(pv_register_server target)
    add_dependencies(${target} pvregsvr)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env PLOTVANE_HOME=${PV_BUILD_STORE}
                ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0
                $<TARGET_FILE:pvregsvr> $<TARGET_FILE:${target}>
        COMMENT "Registering ${target} in ${PV_BUILD_STORE}"
        VERBATIM)
endfunction()

# pv_server_library(target): an in-process component server. Only the four entry points
# leave the library; it is registered in the build tree's store after each build.
function(pv_server_library target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/ServerExports.map)
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/ServerExports.map)
    pv_register_server(${target})
endfunction()
