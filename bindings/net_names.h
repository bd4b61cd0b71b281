// net_names.h - name resolution, byte order and descriptor sets:
// getaddrinfo, freeaddrinfo, getnameinfo, gai_strerror, inet_pton,
// inet_ntop, htonl, htons, ntohl, ntohs and fd_set.
//
// Every argument is an integer; texts and records are C memory named by
// their address, never a post or zits.
//
// Records programs see:
//   addrinfo, 48 bytes: ai_flags int at 0, ai_family at 4, ai_socktype at
//     8, ai_protocol at 12, ai_addrlen 8 bytes unsigned at 16,
//     ai_canonname at 24, ai_addr at 32, ai_next at 40. getaddrinfo reads
//     the four ints of a hints record and answers a list of such records,
//     each with its socket address record (and the first with its canonical
//     name) in the same block; the list is converted from the host's own
//     records, which lie differently. freeaddrinfo frees exactly the blocks
//     of a list that getaddrinfo answered and that is not freed yet, given
//     its first record; any other address is left alone.
//   descriptor set, 520 bytes: a 32-bit unsigned count at 0, then 64 slots
//     of 8-byte socket handles from offset 8; fd_set adds a handle unless
//     it is there or the set is full (a count above 64 is read as 64).
//   the message buffer of gai_strerror: 1025 16-bit units, one for the
//     process, every call overwriting it and answering its address.
#pragma once

#include <cstdint>

#include "runtime/node.h"

Value *bind_getaddrinfo(Value *out, Value call);  // node, service, hints, result cell
Value *bind_freeaddrinfo(Value *out, Value call); // first record
Value *bind_getnameinfo(Value *out, Value call);  // address, length, host, size, service, size, flags
Value *bind_gai_strerror(Value *out, Value call); // error code
Value *bind_inet_pton(Value *out, Value call);    // family, text, destination
Value *bind_inet_ntop(Value *out, Value call);    // family, binary address, buffer, size
Value *bind_htonl(Value *out, Value call);
Value *bind_htons(Value *out, Value call);
Value *bind_ntohl(Value *out, Value call);
Value *bind_ntohs(Value *out, Value call);
Value *bind_fd_set(Value *out, Value call);       // socket, descriptor set

// Layout of the published records.
constexpr int ADDRINFO_SIZE = 48;
constexpr int ADDRINFO_FLAGS = 0;
constexpr int ADDRINFO_FAMILY = 4;
constexpr int ADDRINFO_SOCKTYPE = 8;
constexpr int ADDRINFO_PROTOCOL = 12;
constexpr int ADDRINFO_ADDRLEN = 16;
constexpr int ADDRINFO_CANONNAME = 24;
constexpr int ADDRINFO_ADDR = 32;
constexpr int ADDRINFO_NEXT = 40;

constexpr int FD_SET_SIZE = 520;
constexpr int FD_SET_SLOTS = 64;
constexpr int FD_SET_FIRST_SLOT = 8;

constexpr int GAI_MESSAGE_UNITS = 1025;
