#pragma once

// Hands the memory the process has freed but the allocator still holds back to the system, so
// that what a screen let go of stops counting against the process. Walks the heap: call it once
// after a large release (a long list's layouts dropped at rest), never per frame. Does nothing
// where the C library offers no way to do it.
void returnFreedMemory();

// Whether a list cut to a fraction of what it held (a long thread that let go of its older
// pages) holds enough unused room to be worth giving it back (squeeze, shrink_to_fit).
template <class List>
bool mostlyUnused(const List& list) {
  return list.capacity() > 4 * list.size() + 64;
}
