# Orm_Cabinet.ocx for Windows, as a station loads it: the page and our platform's few wrappers of
# the system inside, the four entry points outside, its resources from their one description (the
# same the Linux library carries), its type library made by widl.
find_program(CABINET_PAGE_RESOURCE_TOOL make_page_resources
  HINTS ${CABINET_HOST_TOOLS}/packaging NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
set(windows_resources ${CMAKE_CURRENT_BINARY_DIR}/windows)
file(MAKE_DIRECTORY ${windows_resources})
add_custom_command(
  OUTPUT ${windows_resources}/Orm_Cabinet.idl ${windows_resources}/Orm_Cabinet.rc ${windows_resources}/toolbox.bmp
         ${windows_resources}/iid.bin ${windows_resources}/srciid.bin
  COMMAND ${CABINET_PAGE_RESOURCE_TOOL} --windows ${windows_resources}
  DEPENDS ${CABINET_PAGE_RESOURCE_TOOL}
  COMMENT "The page's type library and resources, from their one description"
  VERBATIM)
add_custom_command(
  OUTPUT ${windows_resources}/Orm_Cabinet.tlb
  COMMAND ${CABINET_WIDL} -I${CABINET_IDL_INCLUDE} -L${CABINET_STDOLE_DIR} --win32 -t
          -T ${windows_resources}/Orm_Cabinet.tlb ${windows_resources}/Orm_Cabinet.idl
  COMMAND ${CABINET_PAGE_RESOURCE_TOOL} --settle-tlb ${windows_resources}/Orm_Cabinet.tlb
  DEPENDS ${windows_resources}/Orm_Cabinet.idl
  COMMENT "widl Orm_Cabinet.idl"
  VERBATIM)
set_source_files_properties(${windows_resources}/Orm_Cabinet.rc PROPERTIES GENERATED TRUE
  OBJECT_DEPENDS "${windows_resources}/Orm_Cabinet.tlb;${windows_resources}/toolbox.bmp;${windows_resources}/iid.bin;${windows_resources}/srciid.bin")

add_library(Orm_Cabinet MODULE
  library_exports_windows.cpp
  self_registration_windows.cpp
  orm_cabinet.def
  ${windows_resources}/Orm_Cabinet.rc
)
target_link_libraries(Orm_Cabinet PRIVATE packaging)
target_include_directories(Orm_Cabinet PRIVATE ${windows_resources})
set_target_properties(Orm_Cabinet PROPERTIES PREFIX "" SUFFIX ".ocx" OUTPUT_NAME Orm_Cabinet)
