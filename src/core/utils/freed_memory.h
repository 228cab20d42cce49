#pragma once

// Hands the memory the process has freed but the allocator still holds back to the system, so
// that what a screen let go of stops counting against the process. Walks the heap: call it once
// after a large release (a long list's layouts dropped at rest), never per frame. Does nothing
// where the C library offers no way to do it.
void returnFreedMemory();
