# Windows only: where our automation meets the system's (VARIANT, BSTR, IDispatch, EXCEPINFO), and
# the system's class registry behind ours.
list(APPEND PLATFORM_SOURCES
  com/wide.cpp
  com/variant_bridge.cpp
  com/com_dispatch.cpp
  com/dispatch_server.cpp
  com/runtime_client.cpp
  com/system_classes.cpp
  com/server_objects.cpp
  com/error_info_bridge.cpp
  com/registry_keys.cpp
  com/connection_point.cpp
  com/class_object.cpp
)

# The runtime's interfaces, declared once in IDL: widl makes their C++ header and type library.
find_program(CABINET_WIDL NAMES x86_64-w64-mingw32-widl widl REQUIRED)
set(CABINET_IDL_INCLUDE /usr/include/wine/wine/windows CACHE PATH "the system's IDL files (from Wine's development package)")
set(CABINET_STDOLE_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "where stdole2.tlb is")
set(CABINET_GENERATED ${PROJECT_BINARY_DIR}/generated)
# widl makes the header, the identities (NAME_i.c beside the header) and the type library.
function(cabinet_idl idl header tlb)
  string(REGEX REPLACE "\\.h$" "_i.c" identities ${header})
  add_custom_command(
    OUTPUT ${header} ${identities} ${tlb}
    COMMAND ${CABINET_WIDL} -I${CABINET_IDL_INCLUDE} -L${CABINET_STDOLE_DIR} --win64 -h -H ${header}
            -u -U ${identities} -t -T ${tlb} ${idl}
    DEPENDS ${idl}
    COMMENT "widl ${idl}"
    VERBATIM)
endfunction()
file(MAKE_DIRECTORY ${CABINET_GENERATED}/platform/runtime)
cabinet_idl(${CMAKE_CURRENT_SOURCE_DIR}/runtime/runtime.idl
  ${CABINET_GENERATED}/platform/runtime/runtime_idl.h ${CABINET_GENERATED}/platform/runtime/runtime.tlb)
list(APPEND PLATFORM_SOURCES ${CABINET_GENERATED}/platform/runtime/runtime_idl.h
  ${CABINET_GENERATED}/platform/runtime/runtime_idl_i.c)
