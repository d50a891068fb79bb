list(APPEND PLATFORM_SOURCES
  os/class_registry.cpp
  os/screen_metrics.cpp
  os/message_box.cpp
  os/module_file.cpp
)
