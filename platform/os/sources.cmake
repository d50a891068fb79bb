# sources of platform/os

# Pictures: the system picture loader's stand-in, decoding with gdk-pixbuf.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
list(APPEND PLATFORM_SOURCES
  os/picture.cpp
  os/picture_loader.cpp
)
list(APPEND PLATFORM_LIBS PkgConfig::GDKPIXBUF)
