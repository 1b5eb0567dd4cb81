// The look at a name: what the whole name leads to, as the system resolves
// it, and whether its end is the system's link to an open descriptor.
//
// Worked example, `/proc/self/root/dev/stdin`: the whole name opens as a
// path only, to standard input's file. Its directory part opens as the
// system resolves it (/proc/self/root/dev is /dev); in it, stdin is a
// link whose text is /proc/self/fd/0, whose directory part opens to a
// directory of the proc file system that is its parent's fd, and whose
// last component, 0, is a descriptor's number there: this process's own
// descriptor 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>

#include "identity-posix.h"
#include "platform.h"

namespace {

using Via = NameLook::Via;

// The name at path, up to its NUL or most bytes, whichever comes first.
// Names are read within such bounds, by a loop of their own: strlen()
// would be one more import that every run resolves at its start.
std::string_view name_within(const char* path, std::size_t most) {
  std::size_t size = 0;
  while (size < most && path[size] != '\0') ++size;
  return {path, size};
}

// What path, which the last call failed on with error, leads to: nothing
// is there, or something may be that cannot be reached. A name too long
// in one component (or a link's) names no file; a whole name of PATH_MAX
// bytes or more may name one that the system cannot take at once.
Target failure_of(int error, const char* path) {
  const bool too_long = error == ENAMETOOLONG && name_within(path, PATH_MAX).size() < PATH_MAX;
  const bool none = error == ENOENT || error == ENOTDIR || error == ELOOP || too_long;
  return none ? kNoFile : kDoubt;
}

// Copies name into to, which has room for it, by a loop of its own: the C
// library's memmove() and checked memcpy() would be imports that every run
// resolves at its start.
void copy_name(std::string_view name, char* to) {
  for (std::size_t i = 0; i < name.size(); ++i) to[i] = name[i];
}

// Ten digits hold every descriptor number, and never overflow 64 bits.
constexpr std::size_t kMostDigits = 10;

// The decimal number that name is, as the system writes descriptor
// numbers: no sign, no leading zero, and fitting an int.
std::optional<int> descriptor_number(std::string_view name) {
  if (name.empty() || name.size() > kMostDigits || (name[0] == '0' && name.size() > 1)) {
    return std::nullopt;
  }
  std::int64_t number = 0;
  for (const char digit : name) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number > INT_MAX) return std::nullopt;
  return static_cast<int>(number);
}

// The names that the shell and awk take for open descriptors, as written:
// where they lead nowhere, as on a system without /proc, the only ones.
int literal_descriptor(const char* path) {
  constexpr std::string_view kNumbered = "/dev/fd/";
  // Long enough to tell a name longer than any of these.
  const std::string_view name = name_within(path, kNumbered.size() + kMostDigits + 1);
  constexpr std::string_view kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (name == kStandard[descriptor]) return descriptor;
  }
  if (!name.starts_with(kNumbered)) return -1;
  // No substr(), whose range check would bring in the C++ runtime's
  // exceptions.
  std::string_view number = name;
  number.remove_prefix(kNumbered.size());
  return descriptor_number(number).value_or(-1);
}

// Opens name in directory as a path only, as openat() does. The calls
// below go through syscall() where the system has it: a C library
// function for each would be one more import that every run resolves at
// its start.
int open_path_in(int directory, const char* name, int flags = 0) {
#ifdef SYS_openat
  return static_cast<int>(syscall(SYS_openat, directory, name, O_PATH | O_CLOEXEC | flags));
#else
  return openat(directory, name, O_PATH | O_CLOEXEC | flags);
#endif
}

// Reads the link name in directory into buffer, as readlinkat() does: the
// size of its target, not ended by a NUL, or -1.
long read_link_in(int directory, const char* name, char* buffer, std::size_t size) {
#ifdef SYS_readlinkat
  return syscall(SYS_readlinkat, directory, name, buffer, size);
#else
  return readlinkat(directory, name, buffer, size);
#endif
}

// Whether name in directory is the file that file describes (the entry
// itself, not what it links to, with AT_SYMLINK_NOFOLLOW); empty when that
// cannot be told.
std::optional<bool> is_in(int directory, const char* name, const struct stat& file, int flags = 0) {
  struct stat entry;
  if (fstatat(directory, name, &entry, flags) != 0) return std::nullopt;
  return entry.st_dev == file.st_dev && entry.st_ino == file.st_ino;
}

// Whether directory, one of the proc file system's, holds the links to a
// process's or a thread's descriptors (it is its parent's fd), and whether
// they are this process's own: /proc/self/fd or /proc/thread-self/fd of
// the mount of /proc that it is in, whose root lies two levels up from the
// one and four from the other (/proc/PID/task/TID/fd).
std::optional<Via> descriptors_of(int directory) {
  struct stat self;
  if (fstat(directory, &self) != 0) return std::nullopt;
  const std::optional<bool> descriptors = is_in(directory, "../fd", self);
  if (!descriptors) return std::nullopt;
  if (!*descriptors) return Via::name;
  constexpr const char* kOwn[] = {"../../self/fd", "../../thread-self/fd", "../../../../self/fd",
                                  "../../../../thread-self/fd"};
  // A name that is not there (no thread-self, too few levels) is not it.
  const bool own = std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* name) {
    return is_in(directory, name, self).value_or(false);
  });
  return own ? Via::own_descriptor : Via::other_descriptor;
}

// The system follows at most this many links in one name.
constexpr std::size_t kMostLinks = 40;

// How a name ends: its directory part is opened as the system resolves
// it, and its last component, there, is followed through each ordinary
// link's text (a relative one from that link's directory) until it is a
// number in a directory of descriptors of the proc file system, or an
// entry that is no link, which must be found, the file that the whole name
// led to: a name that changes between the two is a doubt.
struct Walked {
  Via via;
  int descriptor;
};
constexpr Walked kDoubtful{Via::doubt, -1};

// Opens the directory part of name ("." for none, "/" for the root) from
// at, the last link's directory, which it closes: the new directory, or
// -1. An absolute one needs no directory to start from: the last is closed
// first, so that the walk holds one descriptor where it can.
int open_directory_part(int at, std::string_view name, char* directory) {
  const std::size_t slash = name.rfind('/');
  const std::size_t size = slash == std::string_view::npos ? 0 : std::max<std::size_t>(slash, 1);
  if (size == 0) {
    directory[0] = '.';
    directory[1] = '\0';
  } else {
    copy_name(name.substr(0, size), directory);
    directory[size] = '\0';
  }
  if (directory[0] == '/' && at >= 0) {
    close(at);
    at = -1;
  }
  const int opened = open_path_in(at < 0 ? AT_FDCWD : at, directory, O_DIRECTORY);
  if (at >= 0) close(at);
  return opened;
}

// What the last component of a name is: where the walk ends, or a link
// whose text, of link_size bytes, is followed.
struct Step {
  bool ends;
  Walked walked;
  std::size_t link_size;
};

// What last is in directory at: a descriptor's link, an entry that is no
// link, a doubt, or a link, whose text it reads into link.
Step look_at(int at, const char* last, std::string_view last_name, const struct stat& found,
             char* link) {
  if (last_name.empty() || last_name == "." || last_name == "..") return {true, {Via::name, -1}, 0};
  const std::optional<bool> proc = on_procfs(at);
  if (!proc) return {true, kDoubtful, 0};
  if (const std::optional<int> number = *proc ? descriptor_number(last_name) : std::nullopt) {
    const std::optional<Via> via = descriptors_of(at);
    if (!via) return {true, kDoubtful, 0};
    if (*via != Via::name) return {true, {*via, *via == Via::own_descriptor ? *number : -1}, 0};
  }
  const long size = read_link_in(at, last, link, PATH_MAX);
  // No link: an entry of its own, which must be what the whole name led
  // to; where it is not, the name changed between the two looks.
  if (size < 0 && errno == EINVAL) {
    const bool same = is_in(at, last, found, AT_SYMLINK_NOFOLLOW).value_or(false);
    return {true, same ? Walked{Via::name, -1} : kDoubtful, 0};
  }
  if (size <= 0 || size >= PATH_MAX) return {true, kDoubtful, 0};
  link[size] = '\0';
  return {false, kDoubtful, static_cast<std::size_t>(size)};
}

Walked walk(std::string_view path, const struct stat& found) {
  if (path.size() > PATH_MAX) return kDoubtful;
  // The name being followed and the next link's text, each ended by a
  // NUL, and a directory part.
  std::array<std::array<char, PATH_MAX + 1>, 3> buffers;
  copy_name(path, buffers[0].data());
  buffers[0][path.size()] = '\0';
  std::string_view name(buffers[0].data(), path.size());
  int at = -1;
  Walked walked = kDoubtful;
  for (std::size_t step = 0; step <= kMostLinks; ++step) {
    at = open_directory_part(at, name, buffers[2].data());
    if (at < 0) break;
    const std::size_t slash = name.rfind('/');
    const char* last = slash == std::string_view::npos ? name.data() : name.data() + slash + 1;
    const std::string_view last_name(last, static_cast<std::size_t>(name.end() - last));
    char* link = buffers[(step + 1) % 2].data();
    const Step seen = look_at(at, last, last_name, found, link);
    if (seen.ends) {
      walked = seen.walked;
      break;
    }
    name = std::string_view(link, seen.link_size);
  }
  if (at >= 0) close(at);
  return walked;
}

}  // namespace

NameLook look_up(const char* path) {
  NameLook look;
  look.literal = literal_descriptor(path);
  const int found = open_path_in(AT_FDCWD, path);
  if (found < 0) {
    look.target = failure_of(errno, path);
    // Nothing is there by any link.
    if (look.target.is == Target::Is::nothing) look.via = Via::name;
    return look;
  }
  struct stat file;
  const bool identified = fstat(found, &file) == 0;
  if (identified) look.target = file_target(id_of(found, file));
  close(found);
  if (!identified) return look;
  const Walked walked = walk(name_within(path, PATH_MAX + 1), file);
  look.via = walked.via;
  look.descriptor = walked.descriptor;
  return look;
}
