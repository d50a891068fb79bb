list(APPEND COMPONENT_SOURCES errorlog/error_log.cpp)
