// socket.h - the socket bindings: socket, bind, listen, accept, connect,
// send, sendto, recv, recvfrom, shutdown, closesocket, setsockopt,
// getpeername and gethostname.
//
// A socket travels as an integer holding the socket handle, all 64 bits,
// -1 for the invalid socket; address records, buffers, option values and
// length cells (4-byte signed ints) are C memory named by their address.
// Only send and sendto also take a text value (post, zits or hint) as
// their buffer. Handles pass in all 64 bits except into closesocket, which
// takes the low 32 bits sign-extended; socket answers the whole handle,
// accept its low 32 bits sign-extended; every other binding its int
// result. A handle that is not an open socket, and a negative byte count,
// give the error result -1 (errno ENOTSOCK, EFAULT) without reaching the
// host. Everything else, errno included, is the socket layer's own.
//
// Every handler follows the six binding steps of convention.h.
#pragma once

#include "runtime/node.h"

Value *bind_socket(Value *out, Value call);      // family, type, protocol
Value *bind_bind(Value *out, Value call);        // socket, address, length
Value *bind_listen(Value *out, Value call);      // socket, backlog
Value *bind_accept(Value *out, Value call);      // socket, address, length cell
Value *bind_connect(Value *out, Value call);     // socket, address, length
Value *bind_send(Value *out, Value call);        // socket, buffer (text), length, flags
Value *bind_sendto(Value *out, Value call);      // ... flags, destination, its length
Value *bind_recv(Value *out, Value call);        // socket, buffer, length, flags
Value *bind_recvfrom(Value *out, Value call);    // ... flags, source, length cell
Value *bind_shutdown(Value *out, Value call);    // socket, how
Value *bind_closesocket(Value *out, Value call); // socket (low 32 bits)
Value *bind_setsockopt(Value *out, Value call);  // socket, level, name, value, length
Value *bind_getpeername(Value *out, Value call); // socket, address, length cell
Value *bind_gethostname(Value *out, Value call); // buffer, length
