# sources of platform/framework
