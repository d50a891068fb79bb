# Text: UTF-8, the letter-case rules, blanks and hex digits. Below everything else of the platform.
list(APPEND PLATFORM_SOURCES
  text/utf8.cpp
  text/letter_case.cpp
  text/hex.cpp
)
