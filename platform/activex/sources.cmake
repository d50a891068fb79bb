# Windows only: the page as an ActiveX control, its window, and the container of its children.
list(APPEND PLATFORM_SOURCES
  activex/page_host.cpp
  activex/page_control.cpp
  activex/child_site.cpp
)
