// dir.h - the directory streams: opendir, readdir and closedir.
//
// A directory stream is a block that opendir allocates: the stream's
// dirent record first, so that the stream's address is also its dirent's,
// then the stream's search of the host layer (host_layer.h). The search
// reads one entry ahead, so each dirent can tell in d_off a hash of the
// name of the entry the next readdir returns.
//
// dirent, 296 bytes, little-endian:
//   d_ino     int32 at 0, always 0
//   d_off     int32 at 4: djb2 hash of the next entry's name with bit 31
//             cleared; 2147483647 when there is no next entry
//   d_reclen  uint16 at 8, 296
//   d_namlen  uint64 at 16, the name's length without its NUL
//   d_type    int32 at 24: 8192 character device, 49152 link, 16384
//             directory, 32768 anything else
//   d_name    261 bytes at 28, the name's bytes and a NUL
// Padding at 10..16 and 289..296 is never written.
//
// The streams opendir answered and closedir has not closed are the live
// ones. readdir and closedir refuse any other address with their error
// result and errno EBADF (0 and -1), so an address that is stale, foreign
// or already closed is never read, written or freed.
#pragma once

#include "runtime/node.h"

Value *bind_opendir(Value *out, Value call);  // path (text)
Value *bind_readdir(Value *out, Value call);  // stream
Value *bind_closedir(Value *out, Value call); // stream

constexpr int DIRENT_SIZE = 296;
constexpr int DIRENT_INO = 0;
constexpr int DIRENT_OFF = 4;
constexpr int DIRENT_RECLEN = 8;
constexpr int DIRENT_NAMLEN = 16;
constexpr int DIRENT_TYPE = 24;
constexpr int DIRENT_NAME = 28;
constexpr int DIRENT_NAME_SIZE = 261;

constexpr int32_t DIRENT_TYPE_DEVICE = 0x2000;
constexpr int32_t DIRENT_TYPE_LINK = 0xC000;
constexpr int32_t DIRENT_TYPE_DIRECTORY = 0x4000;
constexpr int32_t DIRENT_TYPE_REGULAR = 0x8000;
// d_off of the last entry.
constexpr int32_t DIRENT_OFF_LAST = 2147483647;

// d_off of an entry followed by one named name: the djb2 hash (from 5381,
// times 33 plus each byte, modulo 2^32) over the bytes up to the NUL or at
// most 260 of them, bit 31 cleared.
int32_t dirent_next_hash(const char *name);
