#pragma once

namespace shell {

// Hands memory that has been freed back to the system. The allocator keeps
// freed pages of every thread's arena for reuse, so after a big folder is
// left the program would go on holding what it took to show it.
void returnFreeMemory();

// Has big blocks mapped on their own and free memory above a small mark
// handed back as soon as it is freed. By default the allocator raises both
// marks after the first big block is freed (to the size of the biggest one
// so far), and then keeps tens of megabytes of every thread's arena for
// good after a big folder was read. Called once, before the first read.
void keepMemoryLean();

} // namespace shell
