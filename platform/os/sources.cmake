# sources of platform/os
list(APPEND PLATFORM_SOURCES
  os/utf8.cpp
  os/letter_case.cpp
  os/code_page.cpp
)
