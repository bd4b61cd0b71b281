// dir.cpp - the directory streams, on the directory search of the host
// layer.
#include "bindings/dir.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "bindings/convention.h"
#include "bindings/host_layer.h"

namespace {

constexpr ArgKind KINDS_T[] = {ArgKind::Text};
constexpr ArgKind KINDS_I[] = {ArgKind::Integer};

// The longest path opendir takes, in bytes without the NUL.
constexpr size_t DIRECTORY_PATH_MAX = 260;

struct DirectorySearch {
  HostFindData find_data; // the last entry the host gave
  int32_t cached;         // find_data holds an entry not yet returned
  int32_t invalid;        // the search never started: no entries
  HostSearch *find_handle; // null for none
};

struct DirectoryStream {
  unsigned char entry[DIRENT_SIZE]; // first: the stream's address is its dirent's
  DirectorySearch *search;          // null only in a damaged stream
};

static_assert(offsetof(DirectoryStream, entry) == 0, "the dirent leads the stream");

// Built on first use and never destroyed, so a binding called during the
// exit-time teardown still finds it.
std::unordered_set<const void *> &live_streams() {
  static auto *set = new std::unordered_set<const void *>;
  return *set;
}

// The live stream at address a, or null with errno EBADF.
DirectoryStream *live_stream(void *a) {
  if (a && live_streams().count(a)) return (DirectoryStream *)a;
  errno = EBADF;
  return nullptr;
}

template <typename T> void store(unsigned char *p, T x) { memcpy(p, &x, sizeof x); }

// Opens the search of a directory: the search, or null with errno ENOENT,
// EACCES or ENOTDIR (from the host's reason).
DirectorySearch *open_directory_stream(const char *path) {
  if (!path || !path[0]) {
    errno = ENOENT;
    return nullptr;
  }
  DirectorySearch *s = (DirectorySearch *)malloc(sizeof(DirectorySearch));
  if (!s) return nullptr;
  s->find_handle = nullptr;
  s->cached = 0;
  s->invalid = 0;
  int error = 0;
  s->find_handle = host_find_first(path, &s->find_data, &error);
  if (s->find_handle) {
    s->cached = 1; // the first entry is waiting
    return s;
  }
  s->invalid = 1;
  errno = error == EACCES ? EACCES : error == ENOTDIR ? ENOTDIR : ENOENT;
  free(s);
  return nullptr;
}

// Fills dirent with the next entry of stream and answers it, or null at
// the end of the directory (errno unchanged).
unsigned char *read_directory_entry(DirectoryStream *stream, unsigned char *dirent) {
  brem_assert(stream != nullptr && dirent != nullptr);
  DirectorySearch *s = stream->search;
  if (!s || s->invalid) return nullptr;
  // The current entry: the one read ahead, or the host's next.
  if (s->cached) s->cached = 0;
  else if (!host_find_next(s->find_handle, &s->find_data)) return nullptr;
  // The host's name bytes; a find record never holds more than fit.
  size_t n = strnlen(s->find_data.name, HOST_FIND_NAME_MAX);
  memcpy(dirent + DIRENT_NAME, s->find_data.name, n);
  dirent[DIRENT_NAME + n] = '\0';
  store<uint64_t>(dirent + DIRENT_NAMLEN, (uint64_t)n);
  uint32_t a = s->find_data.attributes;
  int32_t type = (a & HOST_ATTRIBUTE_DEVICE)          ? DIRENT_TYPE_DEVICE
                 : (a & HOST_ATTRIBUTE_REPARSE_POINT) ? DIRENT_TYPE_LINK
                 : (a & HOST_ATTRIBUTE_DIRECTORY)     ? DIRENT_TYPE_DIRECTORY
                                                      : DIRENT_TYPE_REGULAR;
  store<int32_t>(dirent + DIRENT_TYPE, type);
  // Read ahead, so d_off can name the entry that follows.
  int32_t off = DIRENT_OFF_LAST;
  if (host_find_next(s->find_handle, &s->find_data)) {
    off = dirent_next_hash(s->find_data.name);
    s->cached = 1;
  }
  store<int32_t>(dirent + DIRENT_OFF, off);
  store<int32_t>(dirent + DIRENT_INO, 0);
  store<uint16_t>(dirent + DIRENT_RECLEN, (uint16_t)DIRENT_SIZE);
  return dirent;
}

} // namespace

int32_t dirent_next_hash(const char *name) {
  brem_assert(name != nullptr);
  uint32_t h = 5381;
  for (int i = 0; i < HOST_FIND_NAME_MAX && name[i]; i++)
    h = h * 33 + (unsigned char)name[i];
  return (int32_t)(h & 0x7fffffffu);
}

Value *bind_opendir(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *path = binding_text(bc, 0);
  DirectoryStream *stream = nullptr;
  if (!path || !path[0]) {
    errno = ENOENT;
  } else if (strnlen(path, DIRECTORY_PATH_MAX + 1) > DIRECTORY_PATH_MAX) {
    errno = ENAMETOOLONG;
  } else if ((stream = (DirectoryStream *)calloc(1, sizeof(DirectoryStream)))) {
    stream->search = open_directory_stream(path);
    if (stream->search) {
      live_streams().insert(stream);
    } else {
      free(stream);
      stream = nullptr;
    }
  }
  return finish_binding(bc, out, result_address(stream));
}

Value *bind_readdir(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  DirectoryStream *stream = live_stream(binding_pointer(bc, 0));
  unsigned char *entry = stream ? read_directory_entry(stream, stream->entry) : nullptr;
  return finish_binding(bc, out, result_address(entry));
}

Value *bind_closedir(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  DirectoryStream *stream = live_stream(binding_pointer(bc, 0));
  int r = -1;
  if (stream) {
    live_streams().erase(stream);
    DirectorySearch *s = stream->search;
    if (s) {
      if (s->find_handle) host_find_close(s->find_handle);
      free(s);
      r = 0;
    } else {
      errno = EBADF; // a damaged stream
    }
    stream->search = nullptr;
    free(stream);
  }
  return finish_binding(bc, out, result_int(r));
}
