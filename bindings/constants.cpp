// constants.cpp - the constant builtins.
#include "bindings/constants.h"

#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>

#include "kinds/hint.h"

namespace {

// The record sizes that the structure layout table publishes.
constexpr int64_t ADDRINFO_SIZE = 48;
// A fixed number instead of sizeof(struct dirent), because it has to match the published layout
// table and not the host's own record.
constexpr int64_t DIRENT_SIZE = 296;
constexpr int64_t TIME_T_SIZE = 8;
// The largest value that the builtin rand answers.
constexpr int64_t BINDING_RAND_MAX = 32767;

// bind_ai_passive answers for both names, so a host where the two values differ must fail to build
// instead of giving sock_stream a wrong number. AF_UNSPEC is checked too, as the header promises
// 0.
static_assert(AF_UNSPEC == 0 && AI_PASSIVE == 1 && SOCK_STREAM == 1,
              "ai_passive and sock_stream share one handler");

// Consumes call, which for arity 0 is the bare name atom; an application node here fails the
// assertion. Stores one new reference in *out and returns out, as finish_binding does, but without
// a BindingCall since there are no arguments to hold.
Value *constant(Value *out, Value call, int64_t value) {
  brem_assert(call != nullptr && is_atom(call));
  release_value(call);
  *out = make_hint(value);
  return out;
}

} // namespace

Value *bind_addrinfo(Value *out, Value call) { return constant(out, call, ADDRINFO_SIZE); }
Value *bind_dirent(Value *out, Value call) { return constant(out, call, DIRENT_SIZE); }
Value *bind_time_t(Value *out, Value call) { return constant(out, call, TIME_T_SIZE); }
Value *bind_af_unspec(Value *out, Value call) { return constant(out, call, AF_UNSPEC); }
Value *bind_ai_passive(Value *out, Value call) { return constant(out, call, AI_PASSIVE); }
// Answers the binding's own bound, not the host's RAND_MAX, which may be larger.
Value *bind_rand_max(Value *out, Value call) { return constant(out, call, BINDING_RAND_MAX); }
// From here on the values come from the host's errno macros, so a program can compare them
// directly with the errno that a failed call left behind.
Value *bind_eintr(Value *out, Value call) { return constant(out, call, EINTR); }
Value *bind_eio(Value *out, Value call) { return constant(out, call, EIO); }
Value *bind_enxio(Value *out, Value call) { return constant(out, call, ENXIO); }
Value *bind_ebadf(Value *out, Value call) { return constant(out, call, EBADF); }
Value *bind_enomem(Value *out, Value call) { return constant(out, call, ENOMEM); }
Value *bind_eacces(Value *out, Value call) { return constant(out, call, EACCES); }
Value *bind_efault(Value *out, Value call) { return constant(out, call, EFAULT); }
Value *bind_enodev(Value *out, Value call) { return constant(out, call, ENODEV); }
Value *bind_einval(Value *out, Value call) { return constant(out, call, EINVAL); }
Value *bind_enfile(Value *out, Value call) { return constant(out, call, ENFILE); }
Value *bind_emfile(Value *out, Value call) { return constant(out, call, EMFILE); }
Value *bind_econnaborted(Value *out, Value call) { return constant(out, call, ECONNABORTED); }
Value *bind_enotsock(Value *out, Value call) { return constant(out, call, ENOTSOCK); }
Value *bind_eopnotsupp(Value *out, Value call) { return constant(out, call, EOPNOTSUPP); }
Value *bind_eoverflow(Value *out, Value call) { return constant(out, call, EOVERFLOW); }
// On Linux this is the same number as EAGAIN, so a program cannot tell the two conditions apart.
Value *bind_ewouldblock(Value *out, Value call) { return constant(out, call, EWOULDBLOCK); }
