# Sink filter and capture graph.
target_sources(vek_local_engine PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/filterlock.h ${CMAKE_CURRENT_LIST_DIR}/filterlock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cdestfilter.h ${CMAKE_CURRENT_LIST_DIR}/cdestfilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cdumpinputpin.h ${CMAKE_CURRENT_LIST_DIR}/cdumpinputpin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dev_enum.h ${CMAKE_CURRENT_LIST_DIR}/dev_enum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cbdagraph.h ${CMAKE_CURRENT_LIST_DIR}/cbdagraph.cpp)
