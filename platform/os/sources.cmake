# The OS services the page and the host use. Each service has one header; where the system does the
# work, a backend per system stands beside it (NAME.cpp for ours on Linux, NAME_windows.cpp for the
# real system's call).
list(APPEND PLATFORM_SOURCES
  os/class_registry.cpp
  os/screen_metrics.cpp
  os/message_box.cpp
  os/system_calls.cpp
  os/byte_io.cpp
  os/code_page_tables.cpp
  os/type_library.cpp
  os/version_info.cpp
  os/profile_parser.cpp
  os/profile_cache.cpp
)

if(WIN32)
  list(APPEND PLATFORM_SOURCES
    os/system_services_windows.cpp
    os/append_file_windows.cpp
    os/module_file_windows.cpp
    os/code_page_windows.cpp
    os/regular_file_windows.cpp
    os/profile_reader_windows.cpp
    os/picture_file_windows.cpp
    os/folder_lock_windows.cpp
  )
else()
  list(APPEND PLATFORM_SOURCES
    os/system_services_linux.cpp
    os/append_file_linux.cpp
    os/module_file.cpp
    os/code_page.cpp
    os/regular_file.cpp
    os/profile_reader.cpp
    os/folder_lock.cpp
  )

  # Pictures: the system picture loader's stand-in, decoding with gdk-pixbuf.
  pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
  list(APPEND PLATFORM_SOURCES os/picture.cpp os/picture_loader.cpp os/picture_file.cpp)
  list(APPEND PLATFORM_LIBS PkgConfig::GDKPIXBUF)

  # Libraries by path: the class registry file, loading and class factories, and reading a library
  # file as data (its sections, resources, type library and version block).
  list(APPEND PLATFORM_SOURCES
    os/registry_file.cpp
    os/library_loader.cpp
    os/elf_file.cpp
    os/resource_directory.cpp
  )
endif()
