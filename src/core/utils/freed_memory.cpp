#include "core/utils/freed_memory.h"

// Any header of the C library says which library it is: __GLIBC__ is not known before one.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
