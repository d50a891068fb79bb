# The Windows host's parts: a station that serves our stand-ins to the system, and the container
# that creates, sites and drives a page through its ActiveX interfaces.
add_library(host_windows STATIC
  host/windows/page_container.cpp
  host/windows/windows_station.cpp
)
target_link_libraries(host_windows PUBLIC platform_servers platform_components platform)
target_include_directories(host_windows PUBLIC ${PROJECT_SOURCE_DIR})

# What makes a program a station: the libraries it loads share its probe and its UI loop.
add_library(station_exports OBJECT platform/automation/station_exports_windows.cpp)
target_include_directories(station_exports PUBLIC ${PROJECT_SOURCE_DIR})
