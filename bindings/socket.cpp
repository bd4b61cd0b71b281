// socket.cpp - the socket bindings, on the socket interface of the host
// layer (host_layer.h).
#include "bindings/socket.h"

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "bindings/convention.h"
#include "bindings/host_layer.h"

namespace {

// Carries socket calls from the program to the host's socket functions and brings their int
// results back as values. Each handler lets begin_binding test the call against a KINDS table and
// returns out at once when that fails; otherwise it reads its arguments from bc, makes the host
// call and ends in finish_binding. Where a socket is taken by descriptor, the handle is resolved
// first, and a refusal yields the same -1 as a failed host call. Nothing is remembered here
// between calls.
constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind A = ArgKind::Address;

// The letters of a name give the argument kinds in order. The count passed to begin_binding must
// match the table's length, six for KINDS_ITIIAI.
constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_II[] = {I, I};
constexpr ArgKind KINDS_III[] = {I, I, I};
constexpr ArgKind KINDS_ITII[] = {I, T, I, I};
constexpr ArgKind KINDS_AI[] = {A, I};
constexpr ArgKind KINDS_IAI[] = {I, A, I};
constexpr ArgKind KINDS_IAA[] = {I, A, A};
constexpr ArgKind KINDS_IAII[] = {I, A, I, I};
constexpr ArgKind KINDS_ITIIAI[] = {I, T, I, I, A, I};
constexpr ArgKind KINDS_IAIIAA[] = {I, A, I, I, A, A};
constexpr ArgKind KINDS_IIIAI[] = {I, I, I, A, I};

// The descriptor of the socket argument i (all 64 bits), or -1 with errno
// ENOTSOCK.
int socket_argument(const BindingCall &bc, int i) {
  // Reading 64 bits matters: 2^32 + 5 is looked up as that number, not as 5.
  return host_socket_descriptor(binding_u64(bc, i));
}

// A binding of a socket, a record address and an integer (its length,
// KINDS_IAI) or a length cell (KINDS_IAA) answering an int.
template <typename Call>
Value *socket_record_int(Value *out, Value call, const ArgKind *kinds, Call c) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, kinds)) return out;
  int fd = socket_argument(bc, 0);
  void *record = binding_pointer(bc, 1);
  // c runs only with a usable descriptor and reads the third argument itself, because that is a
  // number for bind and connect but an address for getpeername.
  int r = fd < 0 ? -1 : c(fd, record, bc);
  return finish_binding(bc, out, result_int(r));
}

} // namespace

Value *bind_socket(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_III)) return out;
  // The three numbers pass unchanged, so they must be the host's own constants.
  int fd = socket(binding_int(bc, 0), binding_int(bc, 1), binding_int(bc, 2));
  // The whole handle, read as signed: the invalid socket gives -1.
  return finish_binding(bc, out, result_i64((int64_t)host_socket_handle(fd)));
}

Value *bind_bind(Value *out, Value call) {
  return socket_record_int(out, call, KINDS_IAI, [](int fd, void *record, const BindingCall &bc) {
    // A negative length is not refused here; the cast to socklen_t hands it on and the host judges
    // it.
    return bind(fd, (const struct sockaddr *)record, (socklen_t)binding_int(bc, 2));
  });
}

Value *bind_listen(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_II)) return out;
  int fd = socket_argument(bc, 0);
  int r = fd < 0 ? -1 : listen(fd, binding_int(bc, 1));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_accept(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_IAA)) return out;
  int fd = socket_argument(bc, 0);
  // A refused handle and a failed accept both leave -1, which then takes the same way through
  // host_socket_handle as a new descriptor.
  int r = -1;
  if (fd >= 0)
    r = accept(fd, (struct sockaddr *)binding_pointer(bc, 1),
               (socklen_t *)binding_pointer(bc, 2));
  // Only the low 32 bits of the new handle, sign-extended.
  uint64_t handle = host_socket_handle(r);
  // The invalid handle, all ones in 64 bits, is still -1 after narrowing.
  return finish_binding(bc, out, result_int(narrow_to_int((int64_t)handle)));
}

Value *bind_connect(Value *out, Value call) {
  return socket_record_int(out, call, KINDS_IAI, [](int fd, void *record, const BindingCall &bc) {
    return connect(fd, (const struct sockaddr *)record, (socklen_t)binding_int(bc, 2));
  });
}

Value *bind_send(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_ITII)) return out;
  int fd = socket_argument(bc, 0);
  const char *buffer = binding_text(bc, 1);
  size_t length = 0;
  int r = -1;
  // The handle is tested first, so when handle and length are both bad, errno tells of the handle.
  if (fd >= 0 && host_buffer_length(binding_int(bc, 2), &length))
    r = (int)send(fd, buffer, length, host_send_flags(binding_int(bc, 3)));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_sendto(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 6, KINDS_ITIIAI)) return out;
  int fd = socket_argument(bc, 0);
  const char *buffer = binding_text(bc, 1);
  size_t length = 0;
  int r = -1;
  // On a connected socket, a null destination with length 0 makes this act like send.
  if (fd >= 0 && host_buffer_length(binding_int(bc, 2), &length))
    r = (int)sendto(fd, buffer, length, host_send_flags(binding_int(bc, 3)),
                    (const struct sockaddr *)binding_pointer(bc, 4),
                    (socklen_t)binding_int(bc, 5));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_recv(Value *out, Value call) {
  BindingCall bc;
  // The buffer is an address, not a text, because the host writes into it.
  if (!begin_binding(bc, out, call, 4, KINDS_IAII)) return out;
  int fd = socket_argument(bc, 0);
  size_t length = 0;
  int r = -1;
  // The flags go to the host as given, without the host_send_flags step of the sending side. On a
  // stream, 0 for a non-zero length means the peer has finished sending.
  if (fd >= 0 && host_buffer_length(binding_int(bc, 2), &length))
    r = (int)recv(fd, binding_pointer(bc, 1), length, binding_int(bc, 3));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_recvfrom(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 6, KINDS_IAIIAA)) return out;
  int fd = socket_argument(bc, 0);
  size_t length = 0;
  int r = -1;
  // When a source address is wanted, the length cell must hold the room in its record before the
  // call; the host overwrites it with the address's length.
  if (fd >= 0 && host_buffer_length(binding_int(bc, 2), &length))
    r = (int)recvfrom(fd, binding_pointer(bc, 1), length, binding_int(bc, 3),
                      (struct sockaddr *)binding_pointer(bc, 4),
                      (socklen_t *)binding_pointer(bc, 5));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_shutdown(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_II)) return out;
  int fd = socket_argument(bc, 0);
  // Shutting down ends traffic but does not release the descriptor; closesocket is still needed.
  int r = fd < 0 ? -1 : shutdown(fd, binding_int(bc, 1));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_closesocket(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  // The low 32 bits, sign-extended: 2^32 + 5 closes the handle 5.
  int64_t handle = (int64_t)binding_int(bc, 0);
  // Takes a handle, not a descriptor, so socket_argument is not used here.
  int r = host_closesocket((HostSocket)handle);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_setsockopt(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 5, KINDS_IIIAI)) return out;
  int fd = socket_argument(bc, 0);
  int r = -1;
  // Level, name and the bytes of the value reach the host untranslated, so they must follow its
  // numbering and layout.
  if (fd >= 0)
    r = setsockopt(fd, binding_int(bc, 1), binding_int(bc, 2), binding_pointer(bc, 3),
                   (socklen_t)binding_int(bc, 4));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_getpeername(Value *out, Value call) {
  return socket_record_int(out, call, KINDS_IAA, [](int fd, void *record, const BindingCall &bc) {
    // The cell is read as the room in the record and then rewritten, as in recvfrom.
    return getpeername(fd, (struct sockaddr *)record, (socklen_t *)binding_pointer(bc, 2));
  });
}

Value *bind_gethostname(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AI)) return out;
  char *buffer = (char *)binding_pointer(bc, 0);
  size_t length = 0;
  int r = -1;
  // The null test comes first, so a null buffer fails even with length 0.
  if (!buffer)
    errno = EFAULT; // the host would write through the null pointer
  else if (host_buffer_length(binding_int(bc, 1), &length))
    r = gethostname(buffer, length);
  return finish_binding(bc, out, result_int(r));
}
