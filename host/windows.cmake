# The Windows host's parts: a station that serves our stand-ins to the system, the container that
# creates, sites and drives a page through its ActiveX interfaces, and an operator's stop of a run.
add_library(host_windows STATIC
  host/windows/page_container.cpp
  host/windows/windows_station.cpp
  host/stop_requests.cpp
)
target_link_libraries(host_windows PUBLIC platform_servers platform_components platform)
target_include_directories(host_windows PUBLIC ${PROJECT_SOURCE_DIR})

# What makes a program a station: the libraries it loads share its probe and its UI loop.
add_library(station_exports OBJECT platform/automation/station_exports_windows.cpp)
target_include_directories(station_exports PUBLIC ${PROJECT_SOURCE_DIR})

# cabinet.exe: scenarios run against the page library as a station loads it. The JSON and command-line
# libraries are header-only; their Debian headers are reached through a folder of their own, so that
# none of the build machine's other headers can stand in for the system's.
set(host_windows_includes ${CMAKE_CURRENT_BINARY_DIR}/host-includes)
file(MAKE_DIRECTORY ${host_windows_includes})
foreach(library nlohmann CLI)
  if(NOT EXISTS ${host_windows_includes}/${library})
    file(CREATE_LINK /usr/include/${library} ${host_windows_includes}/${library} SYMBOLIC)
  endif()
endforeach()
add_executable(cabinet
  host/command_line.cpp
  host/install_layout.cpp
  host/json_fields.cpp
  host/project.cpp
  host/project_check.cpp
  host/project_check_command.cpp
  host/project_check_run.cpp
  host/run_command.cpp
  host/text_table.cpp
  host/windows/project_check_process_windows.cpp
  host/scenario.cpp
  host/scenario_runner.cpp
  host/settings.cpp
  host/trace.cpp
  host/windows/commands_windows.cpp
  host/windows/main_windows.cpp
  host/windows/scenario_station_windows.cpp
  $<TARGET_OBJECTS:station_exports>
)
target_include_directories(cabinet SYSTEM PRIVATE ${host_windows_includes})
target_link_libraries(cabinet PRIVATE host_windows cabinet_version ole32 oleaut32 uuid shell32)
set_target_properties(cabinet PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/host)
# Beside its program the page library and the demo line lie as in the build folder of the Linux host.
set_property(SOURCE host/install_layout.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  CABINET_INSTALLED_LIBRARIES="." CABINET_BUILT_LIBRARIES="../packaging"
  CABINET_INSTALLED_DATA="." CABINET_BUILT_DATA="../share/cabinet")
