lims_add_test(tst_printchoice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printchoice.cpp LIBS QuorLims_print)
