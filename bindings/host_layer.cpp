// host_layer.cpp - the socket, message-table and directory-search host
// layer on this host's POSIX calls.
#include "bindings/host_layer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/assertion.h"

// ------------------------------------------------------------ sockets

int host_socket_startup() { return 0; }

int host_socket_descriptor(HostSocket s) {
  struct stat st;
  if (s <= (HostSocket)INT_MAX && fstat((int)s, &st) == 0 && S_ISSOCK(st.st_mode))
    return (int)s;
  errno = ENOTSOCK;
  return -1;
}

HostSocket host_socket_handle(int fd) {
  return fd < 0 ? HOST_INVALID_SOCKET : (HostSocket)fd;
}

int host_closesocket(HostSocket s) {
  int fd = host_socket_descriptor(s);
  if (fd < 0) return -1;
  return close(fd);
}

int host_send_flags(int flags) { return flags | MSG_NOSIGNAL; }

bool host_buffer_length(int length, size_t *out) {
  brem_assert(out != nullptr);
  if (length < 0) {
    errno = EFAULT;
    return false;
  }
  *out = (size_t)length;
  return true;
}

// ------------------------------------------------------------ messages

uint32_t host_format_message(uint32_t code, uint16_t *buffer, uint32_t size) {
  brem_assert(buffer != nullptr);
  if (size == 0) return 0;
  int saved = errno;
  // Resolution errors are negative on this host and the system's error
  // numbers positive; each has its own table.
  int32_t c = (int32_t)code;
  const char *text = c <= 0 ? gai_strerror(c) : strerror(c);
  if (!text) text = "";
  uint32_t n = 0;
  // Line breaks are dropped and every byte becomes one unit.
  for (const unsigned char *p = (const unsigned char *)text; *p && n + 1 < size; p++)
    if (*p != '\n' && *p != '\r') buffer[n++] = *p;
  buffer[n] = 0;
  errno = saved;
  return n;
}

// ------------------------------------------------------------ directory search

struct HostSearch {
  DIR *dir;
};

namespace {

// The attribute bits of entry e of dir.
uint32_t entry_attributes(DIR *dir, const struct dirent *e) {
  unsigned char type = e->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISLNK(st.st_mode)) type = DT_LNK;
    else if (S_ISDIR(st.st_mode)) type = DT_DIR;
    else if (S_ISCHR(st.st_mode)) type = DT_CHR;
  }
  switch (type) {
  case DT_LNK:
    return HOST_ATTRIBUTE_REPARSE_POINT;
  case DT_DIR:
    return HOST_ATTRIBUTE_DIRECTORY;
  case DT_CHR:
    return HOST_ATTRIBUTE_DEVICE;
  default:
    return 0;
  }
}

// Reads the next entry of dir into *data; false at the end.
bool read_entry(DIR *dir, HostFindData *data) {
  int saved = errno;
  struct dirent *e = readdir(dir);
  if (!e) {
    errno = saved;
    return false;
  }
  data->attributes = entry_attributes(dir, e);
  size_t n = strnlen(e->d_name, HOST_FIND_NAME_MAX);
  memcpy(data->name, e->d_name, n);
  data->name[n] = '\0';
  data->alternate_name[0] = '\0';
  errno = saved;
  return true;
}

} // namespace

HostSearch *host_find_first(const char *path, HostFindData *data, int *error) {
  brem_assert(path != nullptr && path[0] != '\0');
  brem_assert(data != nullptr && error != nullptr);
  int saved = errno;
  DIR *dir = opendir(path);
  if (!dir) {
    *error = errno;
    errno = saved;
    return nullptr;
  }
  if (!read_entry(dir, data)) {
    // A directory without even "." (removed while open) has nothing to
    // search.
    closedir(dir);
    *error = ENOENT;
    errno = saved;
    return nullptr;
  }
  HostSearch *s = (HostSearch *)malloc(sizeof(HostSearch));
  if (!s) {
    closedir(dir);
    *error = ENOMEM;
    errno = saved;
    return nullptr;
  }
  s->dir = dir;
  errno = saved;
  return s;
}

bool host_find_next(HostSearch *search, HostFindData *data) {
  brem_assert(search != nullptr && data != nullptr);
  return read_entry(search->dir, data);
}

void host_find_close(HostSearch *search) {
  brem_assert(search != nullptr);
  int saved = errno;
  closedir(search->dir);
  free(search);
  errno = saved;
}
