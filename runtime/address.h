// address.h - addresses that no object of the process can have.
//
// Raw addresses travel as integers, and the builtins that read or write
// through them leave a valid address to the program. Some numbers are
// never valid on this host, whatever the program did: the lowest 64 KiB
// are never mapped (so small integers passed by mistake, 1 to 65535, land
// there), and user space ends below 2^47. Such an address is refused
// before any memory is touched, as an argument of the wrong kind is.
// Whether 0 (null) is refused is up to each caller.
#pragma once

#include <cstdint>

// The first address above the unmapped low pages, and the end of user
// space.
constexpr uint64_t LOWEST_MAPPABLE_ADDRESS = uint64_t(1) << 16;
constexpr uint64_t USER_SPACE_END = uint64_t(1) << 47;

// 1 to 65535, or 2^47 and above; 0 is not counted here.
inline bool address_is_impossible(uint64_t a) {
  return (a != 0 && a < LOWEST_MAPPABLE_ADDRESS) || a >= USER_SPACE_END;
}
