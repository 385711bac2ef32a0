# PrintSubmitter against a CUPS daemon the test starts itself (as root; skipped otherwise).
add_library(print_system STATIC ${CMAKE_CURRENT_LIST_DIR}/printsystem.h ${CMAKE_CURRENT_LIST_DIR}/printsystem.cpp)
target_link_libraries(print_system PUBLIC QuorLims_settings Qt6::Test Qt6::Core)
target_include_directories(print_system PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(print_system PRIVATE LIMS_TEST_PPD_DIR="${CMAKE_CURRENT_LIST_DIR}")
lims_add_test(tst_printsubmitter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printsubmitter.cpp
    LIBS QuorLims_print print_system)

# bench/printraster/run's program: built with the tests, never run by ctest.
add_executable(bench_printraster ${PROJECT_SOURCE_DIR}/bench/printraster/printraster.cpp)
target_link_libraries(bench_printraster PRIVATE QuorLims_settings QuorLims_print print_system Qt6::Widgets)
