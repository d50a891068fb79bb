list(APPEND COMPONENT_SOURCES
  controls/font.cpp
  controls/hosted_control.cpp
  controls/footer.cpp
  controls/header.cpp
  controls/caption.cpp
  controls/caption_stream.cpp
  controls/alarm_info.cpp
  controls/alarm_info_stream.cpp
  controls/alarm_strip_layout.cpp
  controls/register_controls.cpp
)
