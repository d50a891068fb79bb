# sources of platform/os
list(APPEND PLATFORM_SOURCES
  os/utf8.cpp
  os/letter_case.cpp
  os/code_page.cpp
  os/regular_file.cpp
  os/profile_parser.cpp
  os/profile_cache.cpp
  os/profile_reader.cpp
)
