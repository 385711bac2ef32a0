lims_add_test(tst_printrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printrules.cpp LIBS QuorLims_print)
