// The page's resources, laid out at build time (make_page_resources), carried in a section of their
// own so that tools read them from the file without loading it.
#ifndef CABINET_RESOURCE_FILE
#error "CABINET_RESOURCE_FILE names the laid-out resources"
#endif

__asm__(
    ".pushsection .cabinet.rsrc,\"a\",@progbits\n"
    ".balign 16\n"
    ".incbin \"" CABINET_RESOURCE_FILE
    "\"\n"
    ".popsection\n");
