// out_of_memory.h - the one way the process ends when memory runs out.
//
// Every allocation of the interpreter that fails, and every size that is
// known in advance never to fit (a power or a repetition whose result has
// more bytes than an address space can map), comes here: the C streams are
// flushed where that is still possible, one line goes to the error stream
// and the process exits with the failure status 128. No exit-time function
// runs: the tables are not destroyed and no finaliser is evaluated, since
// that would need memory again.
#pragma once

#include <cstdint>

// Nothing of 2^47 bytes or more can be mapped in a user address space.
constexpr uint64_t MAX_BLOCK_BYTES = uint64_t(1) << 47;

// True when a block of n bytes could never be held: n is MAX_BLOCK_BYTES or
// more, or more than the machine's memory and swap together. The
// allocating functions ask this before they call the allocator, so that
// such a size ends the process at once instead of being tried.
bool large_block_never_fits(uint64_t n);
inline bool block_never_fits(uint64_t n) {
  // Blocks below 1 GiB are simply tried: most allocations never look
  // further than this comparison.
  return n >= (uint64_t(1) << 30) && large_block_never_fits(n);
}

// Flushes the C streams, writes "Out of memory.\n" to descriptor 2 and
// exits with status 128. Never returns; safe to call from any thread.
[[noreturn]] void out_of_memory();

// Makes the C++ allocator (the containers' storage) end the process
// through out_of_memory when it fails. Called once at the process entry.
void install_out_of_memory_handler();
