# The preview and its decisions, without the web engine.
lims_add_test(tst_printpreviewrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreviewrules.cpp
    LIBS QuorLims_print)
lims_add_test(tst_printpreview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreview.cpp
    LIBS QuorLims_print)
lims_add_test(tst_printpreviewpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreviewpages.cpp
    LIBS QuorLims_print QuorLims_skin)
