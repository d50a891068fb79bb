list(APPEND PLATFORM_SOURCES
  os/class_registry.cpp
  os/screen_metrics.cpp
  os/message_box.cpp
  os/module_file.cpp
  os/byte_io.cpp
)

# The profile (INI) reader
list(APPEND PLATFORM_SOURCES
  os/code_page.cpp
  os/regular_file.cpp
  os/profile_parser.cpp
  os/profile_cache.cpp
  os/profile_reader.cpp
)

# Pictures: the system picture loader's stand-in, decoding with gdk-pixbuf.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
list(APPEND PLATFORM_SOURCES
  os/picture.cpp
  os/picture_loader.cpp
)
list(APPEND PLATFORM_LIBS PkgConfig::GDKPIXBUF)

# Libraries by path: the class registry file, loading and class factories, and reading a library
# file as data (its sections, resources, type library and version block).
list(APPEND PLATFORM_SOURCES
  os/registry_file.cpp
  os/library_loader.cpp
  os/elf_file.cpp
  os/resource_directory.cpp
  os/type_library.cpp
  os/version_info.cpp
)
