# Windows only: our stand-ins served to the system (the runtime's early-bound shells, class objects,
# registration), and cabinet_components.dll that registers them with regsvr32.
add_library(platform_servers STATIC
  servers/runtime_servers.cpp
  servers/served_classes.cpp
  servers/control_server.cpp
)
target_link_libraries(platform_servers PUBLIC platform_components platform)

add_library(cabinet_components SHARED
  servers/components_library.cpp
  servers/components.def
  servers/components.rc
)
target_link_libraries(cabinet_components PRIVATE platform_servers)
set_target_properties(cabinet_components PROPERTIES PREFIX "")
# windres finds the type library beside the generated header.
set_source_files_properties(servers/components.rc PROPERTIES
  OBJECT_DEPENDS ${CABINET_GENERATED}/platform/runtime/runtime.tlb)
target_include_directories(cabinet_components PRIVATE ${CABINET_GENERATED}/platform/runtime)
