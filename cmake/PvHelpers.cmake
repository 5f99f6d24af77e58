# pv_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable per folder's tests; each test runs against its own
# temporary settings store (PLOTVANE_HOME) set by the test fixture code.
function(pv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT
            "PV_BUILD_LIB_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY};PV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;LANG=en_US.UTF-8;ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0")
endfunction()
