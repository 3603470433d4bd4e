#pragma once

namespace shell {

// Hands memory that has been freed back to the system. The allocator keeps
// freed pages of every thread's arena for reuse, so after a big folder is
// left the program would go on holding what it took to show it.
void returnFreeMemory();

} // namespace shell
