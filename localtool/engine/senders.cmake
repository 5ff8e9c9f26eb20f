# Transport-stream senders: UDP and RTP over the Windows Sockets stand-in.
target_sources(vek_local_engine PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/buffer.h ${CMAKE_CURRENT_LIST_DIR}/buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/socket.h ${CMAKE_CURRENT_LIST_DIR}/socket.cpp
    ${CMAKE_CURRENT_LIST_DIR}/udp.h ${CMAKE_CURRENT_LIST_DIR}/udp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtp.h ${CMAKE_CURRENT_LIST_DIR}/rtp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/localiplist.h ${CMAKE_CURRENT_LIST_DIR}/localiplist.cpp)
