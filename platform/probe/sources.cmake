list(APPEND PLATFORM_SOURCES probe/probe.cpp)
