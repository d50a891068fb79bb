# sources of platform/controls
