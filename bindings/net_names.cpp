// net_names.cpp - name resolution, byte order and descriptor sets.
//
// Lists of getaddrinfo are kept by their first record's address with the
// blocks they consist of, so freeaddrinfo frees only what getaddrinfo made,
// once, whatever the program wrote into the records meanwhile.
#include "bindings/net_names.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unordered_map>
#include <vector>

#include "bindings/convention.h"
#include "bindings/host_layer.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind A = ArgKind::Address;

constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_IA[] = {I, A};
constexpr ArgKind KINDS_IAA[] = {I, A, A};
constexpr ArgKind KINDS_IAAI[] = {I, A, A, I};
constexpr ArgKind KINDS_AAAA[] = {A, A, A, A};
constexpr ArgKind KINDS_AIAIAII[] = {A, I, A, I, A, I, I};

// Built on first use and never destroyed, so a binding called during the
// exit-time teardown still finds it.
std::unordered_map<const void *, std::vector<void *>> &live_lists() {
  static auto *lists = new std::unordered_map<const void *, std::vector<void *>>;
  return *lists;
}

uint16_t gai_message_buffer[GAI_MESSAGE_UNITS];

int32_t load_i32(const unsigned char *p) {
  int32_t x;
  memcpy(&x, p, sizeof x);
  return x;
}

template <typename T> void store(unsigned char *p, T x) { memcpy(p, &x, sizeof x); }

// Frees the blocks of a list.
void free_blocks(std::vector<void *> &blocks) {
  for (void *b : blocks) free(b);
  blocks.clear();
}

// Converts the host's list into published records, one block per record
// holding the record, its socket address and its canonical name; answers
// the first record, or null with *blocks empty when memory ran out.
unsigned char *publish_list(const struct addrinfo *list, std::vector<void *> &blocks) {
  unsigned char *first = nullptr, *previous = nullptr;
  for (const struct addrinfo *a = list; a; a = a->ai_next) {
    size_t addrlen = a->ai_addr ? (size_t)a->ai_addrlen : 0;
    size_t namelen = a->ai_canonname ? strlen(a->ai_canonname) + 1 : 0;
    unsigned char *r = (unsigned char *)calloc(1, ADDRINFO_SIZE + addrlen + namelen);
    if (!r) {
      free_blocks(blocks);
      return nullptr;
    }
    blocks.push_back(r);
    store<int32_t>(r + ADDRINFO_FLAGS, a->ai_flags);
    store<int32_t>(r + ADDRINFO_FAMILY, a->ai_family);
    store<int32_t>(r + ADDRINFO_SOCKTYPE, a->ai_socktype);
    store<int32_t>(r + ADDRINFO_PROTOCOL, a->ai_protocol);
    store<uint64_t>(r + ADDRINFO_ADDRLEN, (uint64_t)addrlen);
    unsigned char *address = addrlen ? r + ADDRINFO_SIZE : nullptr;
    if (address) memcpy(address, a->ai_addr, addrlen);
    unsigned char *name = namelen ? r + ADDRINFO_SIZE + addrlen : nullptr;
    if (name) memcpy(name, a->ai_canonname, namelen);
    store<uint64_t>(r + ADDRINFO_CANONNAME, (uint64_t)(uintptr_t)name);
    store<uint64_t>(r + ADDRINFO_ADDR, (uint64_t)(uintptr_t)address);
    store<uint64_t>(r + ADDRINFO_NEXT, 0);
    if (previous) store<uint64_t>(previous + ADDRINFO_NEXT, (uint64_t)(uintptr_t)r);
    else first = r;
    previous = r;
  }
  return first;
}

// A byte-order binding: f of the argument's low bits, zero-extended.
template <typename F> Value *byte_order(Value *out, Value call, F f) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  uint32_t r = f(binding_uint(bc, 0));
  return finish_binding(bc, out, result_uint(r));
}

} // namespace

// ------------------------------------------------------------ resolution

Value *bind_getaddrinfo(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_AAAA)) return out;
  const char *node = (const char *)binding_pointer(bc, 0);
  const char *service = (const char *)binding_pointer(bc, 1);
  const unsigned char *hints = (const unsigned char *)binding_pointer(bc, 2);
  unsigned char *cell = (unsigned char *)binding_pointer(bc, 3);
  int r;
  if (!cell) {
    errno = EFAULT; // nowhere to store the list
    r = EAI_SYSTEM;
  } else {
    // The host reads only these four fields of its own hints record.
    struct addrinfo host_hints;
    memset(&host_hints, 0, sizeof host_hints);
    if (hints) {
      host_hints.ai_flags = load_i32(hints + ADDRINFO_FLAGS);
      host_hints.ai_family = load_i32(hints + ADDRINFO_FAMILY);
      host_hints.ai_socktype = load_i32(hints + ADDRINFO_SOCKTYPE);
      host_hints.ai_protocol = load_i32(hints + ADDRINFO_PROTOCOL);
    }
    struct addrinfo *list = nullptr;
    r = getaddrinfo(node, service, hints ? &host_hints : nullptr, &list);
    if (r == 0) {
      std::vector<void *> blocks;
      unsigned char *first = publish_list(list, blocks);
      freeaddrinfo(list);
      if (!first && !blocks.empty()) free_blocks(blocks);
      if (list && !first) {
        r = EAI_MEMORY;
      } else {
        if (first) live_lists()[first] = std::move(blocks);
        store<uint64_t>(cell, (uint64_t)(uintptr_t)first);
      }
    }
  }
  return finish_binding(bc, out, result_int(r));
}

Value *bind_freeaddrinfo(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  auto &lists = live_lists();
  auto it = lists.find(binding_pointer(bc, 0));
  if (it != lists.end()) {
    free_blocks(it->second);
    lists.erase(it);
  }
  return finish_binding(bc, out, result_unit());
}

Value *bind_getnameinfo(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 7, KINDS_AIAIAII)) return out;
  int r = getnameinfo((const struct sockaddr *)binding_pointer(bc, 0),
                      (socklen_t)binding_int(bc, 1), (char *)binding_pointer(bc, 2),
                      (socklen_t)binding_uint(bc, 3), (char *)binding_pointer(bc, 4),
                      (socklen_t)binding_uint(bc, 5), binding_int(bc, 6));
  return finish_binding(bc, out, result_int(r));
}

Value *bind_gai_strerror(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  // At most 1024 units with the closing 0; the last unit stays 0.
  host_format_message(binding_uint(bc, 0), gai_message_buffer, GAI_MESSAGE_UNITS - 1);
  return finish_binding(bc, out, result_address(gai_message_buffer));
}

// ------------------------------------------------------------ address texts

Value *bind_inet_pton(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_IAA)) return out;
  const char *text = (const char *)binding_pointer(bc, 1);
  void *destination = binding_pointer(bc, 2);
  int r;
  if (!text || !destination) {
    errno = EFAULT; // the host would read or write through null
    r = -1;
  } else {
    r = inet_pton(binding_int(bc, 0), text, destination);
  }
  return finish_binding(bc, out, result_int(r));
}

Value *bind_inet_ntop(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_IAAI)) return out;
  const void *address = binding_pointer(bc, 1);
  char *buffer = (char *)binding_pointer(bc, 2);
  uint64_t size = binding_u64(bc, 3);
  const char *r = nullptr;
  if (!address || !buffer) {
    errno = EFAULT; // the host would read or write through null
  } else {
    // The host counts in 32 bits; no address text needs more.
    socklen_t n = size > UINT32_MAX ? (socklen_t)UINT32_MAX : (socklen_t)size;
    r = inet_ntop(binding_int(bc, 0), address, buffer, n);
  }
  return finish_binding(bc, out, result_address(r));
}

// ------------------------------------------------------------ byte order

Value *bind_htonl(Value *out, Value call) {
  return byte_order(out, call, [](uint32_t x) { return (uint32_t)htonl(x); });
}

Value *bind_ntohl(Value *out, Value call) {
  return byte_order(out, call, [](uint32_t x) { return (uint32_t)ntohl(x); });
}

Value *bind_htons(Value *out, Value call) {
  return byte_order(out, call, [](uint32_t x) { return (uint32_t)htons((uint16_t)x); });
}

Value *bind_ntohs(Value *out, Value call) {
  return byte_order(out, call, [](uint32_t x) { return (uint32_t)ntohs((uint16_t)x); });
}

// ------------------------------------------------------------ descriptor sets

Value *bind_fd_set(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_IA)) return out;
  uint64_t socket = binding_u64(bc, 0);
  unsigned char *set = (unsigned char *)binding_pointer(bc, 1);
  if (set) {
    uint32_t count;
    memcpy(&count, set, sizeof count);
    // The scan stays inside the record even when the count is damaged.
    uint32_t used = count > FD_SET_SLOTS ? (uint32_t)FD_SET_SLOTS : count;
    uint32_t i = 0;
    while (i < used) {
      uint64_t slot;
      memcpy(&slot, set + FD_SET_FIRST_SLOT + 8 * (size_t)i, sizeof slot);
      if (slot == socket) break;
      i++;
    }
    if (i == count && count < FD_SET_SLOTS) {
      memcpy(set + FD_SET_FIRST_SLOT + 8 * (size_t)i, &socket, sizeof socket);
      count++;
      memcpy(set, &count, sizeof count);
    }
  }
  return finish_binding(bc, out, result_unit());
}
