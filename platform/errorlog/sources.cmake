# sources of platform/errorlog
