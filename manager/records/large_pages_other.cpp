#include "large_pages.h"

// No advice to give here: the system's own pages serve.
void PreferLargePages(void*, std::size_t) {}
