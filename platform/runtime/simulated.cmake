# sources of platform/runtime
