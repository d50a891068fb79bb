# the runtime's interfaces are header-only
