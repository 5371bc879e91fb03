// Allocator.cpp: global operator new and delete on mimalloc.
//
// Only the release configuration uses it: the sanitizer build keeps the system heap so that
// AddressSanitizer sees every allocation. Memory from malloc/free stays on the run-time heap.
#ifdef PLASTIVOX_USE_MIMALLOC
#include <mimalloc-new-delete.h>
#endif
