list(APPEND COMPONENT_SOURCES
  runtime/simulated_runtime.cpp
  runtime/variables_file.cpp
)
