list(APPEND PLATFORM_SOURCES
  automation/guid.cpp
  automation/unknown.cpp
  automation/failure.cpp
  automation/variant.cpp
  automation/conversion.cpp
  automation/error_info.cpp
  automation/late_binding.cpp
  automation/probe.cpp
  automation/references.cpp
  automation/table_dispatch.cpp
)
if(WIN32)
  list(APPEND PLATFORM_SOURCES automation/station_link_windows.cpp)
else()
  list(APPEND PLATFORM_SOURCES automation/station_link_linux.cpp)
endif()
