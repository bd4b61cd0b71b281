// constants.h - the constant builtins: record sizes, socket constants, the
// bound of rand and the error numbers.
//
// Each is an arity-0 handler that releases its call node (the builtin's
// name atom) and answers the same integer on every call. The error numbers
// are this host's own, so that they always agree with errno and strerror;
// the record sizes agree with the structure layout table.
#pragma once

#include "runtime/node.h"

Value *bind_addrinfo(Value *out, Value call);    // 48
Value *bind_dirent(Value *out, Value call);      // 296
Value *bind_time_t(Value *out, Value call);      // 8
Value *bind_af_unspec(Value *out, Value call);   // 0
// AI_PASSIVE and SOCK_STREAM are both 1: one handler serves ai_passive and
// sock_stream.
Value *bind_ai_passive(Value *out, Value call);
Value *bind_rand_max(Value *out, Value call);    // 32767
Value *bind_eintr(Value *out, Value call);
Value *bind_eio(Value *out, Value call);
Value *bind_enxio(Value *out, Value call);
Value *bind_ebadf(Value *out, Value call);
Value *bind_enomem(Value *out, Value call);
Value *bind_eacces(Value *out, Value call);
Value *bind_efault(Value *out, Value call);
Value *bind_enodev(Value *out, Value call);
Value *bind_einval(Value *out, Value call);
Value *bind_enfile(Value *out, Value call);
Value *bind_emfile(Value *out, Value call);
Value *bind_econnaborted(Value *out, Value call);
Value *bind_enotsock(Value *out, Value call);
Value *bind_eopnotsupp(Value *out, Value call);
Value *bind_eoverflow(Value *out, Value call);
Value *bind_ewouldblock(Value *out, Value call);
