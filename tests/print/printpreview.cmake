# The preview and its decisions, without the web engine.
lims_add_test(tst_printpreviewrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreviewrules.cpp
    LIBS QuorLims_print)
lims_add_test(tst_printpreview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreview.cpp
    LIBS QuorLims_print)
# The page list on its own, once more at a device pixel ratio of 2, where large pages are tiled.
lims_add_test(tst_printpreviewpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printpreviewpages.cpp
    LIBS QuorLims_print QuorLims_skin)
add_test(NAME tst_printpreviewpages_dpr2 COMMAND tst_printpreviewpages)
set_tests_properties(tst_printpreviewpages_dpr2 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
