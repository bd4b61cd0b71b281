// host_layer.h - the host layer under the socket, name-resolution and
// directory bindings: the small socket-layer, message-table and
// directory-search interfaces that the bindings are written against,
// built here on this host's POSIX calls. Nothing outside this file and
// host_layer.cpp knows how the host really does these things.
//
// Sockets. A socket handle is a 64-bit value; all ones is the invalid
// socket. On this host a handle is a file descriptor of a socket; a handle
// that is not (out of the descriptor range, or a descriptor of something
// else) is refused with errno ENOTSOCK, so a program can never close or
// shut its standard streams or files through the socket bindings. Sends
// never raise SIGPIPE: a send on a connection the peer has closed fails
// with EPIPE, as the socket layer reports it, instead of ending the
// process. The socket layer needs no start; host_socket_startup exists so
// the process entry has one place to call, and always succeeds.
//
// Message table. host_format_message writes the message of an error code
// as 16-bit code units ending with a 0 unit, on one line, without inserts.
//
// Directory search. A search is opened on a directory path and yields one
// HostFindData per entry, first entry at the open; entries come in the
// host's order, "." and ".." included. Attributes use the bits below.
#pragma once

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------ sockets

using HostSocket = uint64_t;
constexpr HostSocket HOST_INVALID_SOCKET = ~(HostSocket)0;

// Starts the socket layer (nothing to do here); answers 0.
int host_socket_startup();

// The descriptor of handle s, or -1 with errno ENOTSOCK when s is not an
// open socket of this process.
int host_socket_descriptor(HostSocket s);

// The handle of a descriptor that socket or accept answered: -1 gives
// HOST_INVALID_SOCKET.
HostSocket host_socket_handle(int fd);

// Closes socket s: 0, or -1 with errno ENOTSOCK (not a socket) or the
// close's own errno.
int host_closesocket(HostSocket s);

// The flags a send passes to the host: the program's flags with signals
// on a broken connection suppressed.
int host_send_flags(int flags);

// A byte count given as a C int: the same count as a size_t, or false with
// errno EFAULT for a negative one (which the socket layer refuses).
bool host_buffer_length(int length, size_t *out);

// ------------------------------------------------------------ messages

// Writes the message text of code into buffer as 16-bit units, at most
// size units including the closing 0 unit; answers the units written
// without the 0 (0 when size is 0).
uint32_t host_format_message(uint32_t code, uint16_t *buffer, uint32_t size);

// ------------------------------------------------------------ directory search

constexpr uint32_t HOST_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t HOST_ATTRIBUTE_DEVICE = 0x40;
constexpr uint32_t HOST_ATTRIBUTE_REPARSE_POINT = 0x400;

// The longest name a find record holds, without its NUL.
constexpr int HOST_FIND_NAME_MAX = 260;

// One entry of a search: attribute bits, the name as the host's bytes
// (NUL-terminated) and the short alternate name (empty on this host).
struct HostFindData {
  uint32_t attributes;
  char name[HOST_FIND_NAME_MAX + 1];
  char alternate_name[14 + 1];
};

// An open search; null for none.
struct HostSearch;

// Opens a search of the directory at path (NUL-terminated, not empty) and
// fills *data with its first entry. Answers the search, or null with
// *error set to the host's reason (errno numbering: ENOENT, EACCES,
// ENOTDIR, ...); errno itself is left as it was.
HostSearch *host_find_first(const char *path, HostFindData *data, int *error);

// Fills *data with the next entry of search; false at the end of the
// directory (errno left as it was).
bool host_find_next(HostSearch *search, HostFindData *data);

// Ends a search and frees it.
void host_find_close(HostSearch *search);
