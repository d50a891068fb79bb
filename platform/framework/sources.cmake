list(APPEND PLATFORM_SOURCES
  framework/ui_loop.cpp
  framework/events.cpp
  framework/timer.cpp
  framework/standard_controls.cpp
  framework/user_control.cpp
)
if(WIN32)
  list(APPEND PLATFORM_SOURCES framework/ui_loop_system_windows.cpp framework/window_size_windows.cpp)
else()
  list(APPEND PLATFORM_SOURCES framework/ui_loop_system_linux.cpp framework/control_host_linux.cpp)
endif()
