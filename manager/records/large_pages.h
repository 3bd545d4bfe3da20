#ifndef ZEFO_MANAGER_LARGE_PAGES_H
#define ZEFO_MANAGER_LARGE_PAGES_H

#include <cstddef>

// Asks the system to back a large block of memory, reserved but not yet
// written, with large pages where it can. A column of a million rows
// written one small page at a time takes a page fault every few thousand
// bytes, and on a virtual machine those faults cost more than the writing.
// Only advice: the contents and the program's behaviour stay the same.
void PreferLargePages(void* data, std::size_t bytes);

#endif
