# sources of platform/os
