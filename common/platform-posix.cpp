// Large-file support on 32-bit systems: open and fstat then take files
// past 2 GiB. A feature-test macro, the program's own to define, before
// any system header.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform.h"

namespace {

FileId id_of(const struct stat& file) {
  const FileId::Kind kind = S_ISREG(file.st_mode) ? FileId::Kind::regular
                            : S_ISCHR(file.st_mode) || S_ISSOCK(file.st_mode) ? FileId::Kind::stream
                                                                              : FileId::Kind::other;
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino), kind};
}

// The name at path, up to its NUL or most bytes, whichever comes first.
// Names are read within such bounds, by a loop of their own: strlen()
// would be one more import that every run resolves at its start.
std::string_view name_within(const char* path, std::size_t most) {
  std::size_t size = 0;
  while (size < most && path[size] != '\0') ++size;
  return {path, size};
}

// Why path, which the last call failed on, leads to no file: nothing is
// there, or something may be that cannot be reached. A name too long in
// one component (or a link's) names no file; a whole name of PATH_MAX
// bytes or more may name one that the system cannot take at once.
FoundFile::Kind failure_of(int error, const char* path) {
  const bool too_long = error == ENAMETOOLONG && name_within(path, PATH_MAX).size() < PATH_MAX;
  const bool none = error == ENOENT || error == ENOTDIR || error == ELOOP || too_long;
  return none ? FoundFile::Kind::none : FoundFile::Kind::unknown;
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

// Opens path as a path only (flags adds to O_PATH), a relative one from
// directory (AT_FDCWD for the current one), resolved without the
// system's links to open descriptors and to a process's directories
// (/proc/PID/fd/N, /proc/PID/cwd, ...); -1 when that fails, with errno
// ENOSYS where the system cannot (Linux before 5.6, qemu-user).
int open_path_without_magic_links([[maybe_unused]] int directory, [[maybe_unused]] const char* path,
                                  [[maybe_unused]] int flags) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<std::uint64_t>(O_PATH | O_CLOEXEC | flags);
  how.resolve = RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, directory, path, &how, sizeof how));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Whether descriptor is open on the proc file system, whose fd
// directories hold the system's own links to open descriptors.
bool on_procfs([[maybe_unused]] int descriptor) {
#ifdef __linux__
  struct statfs system {};
  return fstatfs(descriptor, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
#else
  return false;
#endif
}

// Descriptors are looked for at least this far where the system cannot
// list them: a parent may leave one open above a limit lowered after.
constexpr rlim_t kDescriptorsAtLeast = 65536;

// The calls below, which few runs make, go through syscall() where the
// system has it, as the listing does: a C library function for each would
// be one more import that every run resolves at its start.

// The soft limit on descriptors; 0 where it cannot be had.
rlim_t descriptor_limit() {
  rlimit limit{};
#ifdef SYS_prlimit64
  // The 64-bit fields of the large-file rlimit are the system's own.
  static_assert(sizeof limit.rlim_cur == 8);
  if (syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &limit) != 0) return 0;
#else
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
#endif
  return limit.rlim_cur;
}

// pipe(): 0, or -1 when it fails.
int open_pipe(int ends[2]) {
#ifdef SYS_pipe2
  return static_cast<int>(syscall(SYS_pipe2, ends, 0));
#else
  return pipe(ends);
#endif
}

// Opens name in directory as a path only, as openat() does.
int open_path_in(int directory, const char* name) {
#ifdef SYS_openat
  return static_cast<int>(syscall(SYS_openat, directory, name, O_PATH | O_CLOEXEC));
#else
  return openat(directory, name, O_PATH | O_CLOEXEC);
#endif
}

// Reads the link name in directory into buffer, as readlinkat() does: the
// size of its target, not ended by a NUL, or -1 for no link.
long read_link_in(int directory, const char* name, char* buffer, std::size_t size) {
#ifdef SYS_readlinkat
  return syscall(SYS_readlinkat, directory, name, buffer, size);
#else
  return readlinkat(directory, name, buffer, size);
#endif
}

// Whether the files that two stat buffers describe are one.
bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two open files are one.
bool same_file(int a, int b) {
  struct stat first;
  struct stat second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && same_inode(first, second);
}

// Whether directory, one of the proc file system's, is this process's own
// directory of descriptors: /proc/self/fd or /proc/thread-self/fd of the
// mount of /proc that it is in, whose root lies two levels up from the
// one and four from the other (/proc/PID/task/TID/fd). Each mount of
// /proc may be a file system of its own, so the directory is compared
// with those of its own mount.
bool own_descriptor_directory(int directory) {
  constexpr const char* kOwn[] = {"../../self/fd", "../../thread-self/fd", "../../../../self/fd",
                                  "../../../../thread-self/fd"};
  return std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* name) {
    const int own = open_path_in(directory, name);
    const bool same = own >= 0 && same_file(own, directory);
    if (own >= 0) close(own);
    return same;
  });
}

// The system follows at most this many links in one name.
constexpr std::size_t kMostLinks = 40;

// Whether directory, one of the proc file system's, holds the links to a
// process's or a thread's descriptors: it is its parent's fd.
bool descriptor_directory(int directory) {
  const int fd = open_path_in(directory, "../fd");
  const bool same = fd >= 0 && same_file(fd, directory);
  if (fd >= 0) close(fd);
  return same;
}

// Where a chain of links ends: in a descriptor's own link, an entry of a
// directory of descriptors named by a descriptor number; and which
// descriptor, where that directory is this process's own.
struct Reached {
  bool descriptor;
  std::optional<int> number;
};

// Where the link name in directory leads: name and the chain of ordinary
// links that it starts are followed, each link's directory part resolved
// without magic links (a relative one from the link's directory), until
// the chain reaches a directory of the proc file system, whose links may
// be magic ones, whose text is no name to follow. No descriptor's link
// where the chain ends elsewhere or cannot be followed without magic
// links (through a process's directory, such as /proc/self/cwd); where
// told is false, the system cannot resolve so, and only the first
// directory is looked at.
Reached descriptor_reached(int directory, const char* name, bool told) {
  std::array<std::array<char, PATH_MAX + 1>, 2> links;
  std::array<char, PATH_MAX + 1> link_directory;
  int at = directory;
  int held = -1;  // at, where it is the walk's own
  Reached reached{false, std::nullopt};
  for (std::size_t step = 0;; ++step) {
    if (on_procfs(at)) {
      const std::optional<int> number = descriptor_number(name_within(name, kMostDigits + 1));
      if (number && descriptor_directory(at)) {
        reached = {true, own_descriptor_directory(at) ? number : std::nullopt};
      }
      break;
    }
    if (!told || step == kMostLinks) break;
    char* link = links[step % 2].data();
    const long size = read_link_in(at, name, link, PATH_MAX);
    if (size <= 0 || size >= PATH_MAX) break;
    const auto length = static_cast<std::size_t>(size);
    link[length] = '\0';
    const std::size_t slash = std::string_view(link, length).rfind('/');
    if (slash == std::string_view::npos) {
      name = link;  // in the same directory
      continue;
    }
    name = link + slash + 1;
    // The directory part, with its own NUL: "/" for the root.
    const std::size_t directory_size = std::max<std::size_t>(slash, 1);
    std::memcpy(link_directory.data(), link, directory_size);
    link_directory[directory_size] = '\0';
    const int next = open_path_without_magic_links(at, link_directory.data(), O_DIRECTORY);
    if (held >= 0) close(held);
    held = next;
    at = next;
    if (next < 0) break;
  }
  if (held >= 0) close(held);
  return reached;
}

// Calls visit with each descriptor the process holds, until it returns
// true: those that the proc file system lists, or, where that listing
// cannot be had (no /proc, another file system there, too many
// descriptors open already), each open one below the limit on
// descriptors or kDescriptorsAtLeast, whichever is higher.
template <typename Visit>
void each_open_descriptor(Visit visit) {
#ifdef SYS_getdents64
  const int listing = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool listed = listing >= 0 && on_procfs(listing);
  if (listing >= 0 && !listed) close(listing);
  if (listed) {
    // Each entry: an 8-byte inode, an 8-byte offset, a 2-byte length, a
    // type byte, then the name and its NUL.
    constexpr std::size_t kLengthAt = 16;
    constexpr std::size_t kNameAt = 19;
    std::array<char, 1024> entries;
    bool done = false;
    for (long size;
         !done && (size = syscall(SYS_getdents64, listing, entries.data(), entries.size())) > 0;) {
      for (std::size_t at = 0; !done && at + kNameAt < static_cast<std::size_t>(size);) {
        std::uint16_t length = 0;
        std::memcpy(&length, entries.data() + at + kLengthAt, sizeof length);
        const std::optional<int> number =
            descriptor_number(name_within(entries.data() + at + kNameAt, kMostDigits + 1));
        done = number && *number != listing && visit(*number);
        at += std::max<std::size_t>(length, kNameAt + 1);
      }
    }
    close(listing);
    return;
  }
#endif
  const rlim_t bound = std::max(descriptor_limit(), kDescriptorsAtLeast);
  const int most = static_cast<int>(std::min<rlim_t>(bound, INT_MAX));
  for (int number = 0; number < most; ++number) {
    if (fcntl(number, F_GETFD) >= 0 && visit(number)) return;
  }
}

// Fills descriptor, the lowest that is closed, with the null device, if
// /dev/null is one: a character device, not a file that would take what
// is written.
bool fill_with_null_device(int descriptor) {
  const int opened = open("/dev/null", O_RDWR);
  if (opened < 0) return false;
  struct stat device;
  if (opened == descriptor && fstat(opened, &device) == 0 && S_ISCHR(device.st_mode)) return true;
  close(opened);
  return false;
}

// Fills descriptor, the lowest that is closed, with an end of a new pipe
// whose other end is closed: standard input reads its end at once, and
// standard output or error write into a pipe that nobody reads.
bool fill_with_pipe(int descriptor) {
  int ends[2] = {-1, -1};
  if (open_pipe(ends) != 0) return false;
  if (descriptor == 0) return ends[0] == 0 && close(ends[1]) == 0;
  close(ends[0]);
  const bool moved = fcntl(ends[1], F_DUPFD, descriptor) == descriptor;
  close(ends[1]);
  return moved;
}

}  // namespace

Arguments arguments(int argc, char* argv[]) {
  return {{argv + (argc > 0 ? 1 : 0), argv + argc}, nullptr};
}

std::optional<FileId> file_id(int descriptor) {
  struct stat file;
  if (fstat(descriptor, &file) != 0) return std::nullopt;
  return id_of(file);
}

// Opened as a path only, which any name of an existing file allows, the
// name is resolved as the system resolves it (every link counted) and no
// FIFO is waited for. Resolved first without the system's magic links,
// which only /proc holds; a name that needs one is a descriptor's where
// its directory part resolves without one and its last component, in that
// directory, is a descriptor's own link (/dev/fd/3, /proc/self/fd/3) or
// starts a chain of links that ends in one, each resolved without magic
// links (a link into /proc/self/cwd leads to no descriptor). Where the
// system cannot tell, only a descriptor number in a directory of the proc
// file system is a descriptor's link, and so are the names that the shell
// takes for descriptors, where they lead to that descriptor's file. Such a
// look at the two parts apart only tells whether the name is a
// descriptor's, and which: what the name leads to is found by resolving
// it whole, so that a chain of links that the system refuses as a whole
// leads nowhere.
std::optional<FoundFile> find_file(const char* path) {
  int found = open_path_without_magic_links(AT_FDCWD, path, 0);
  bool by_descriptor = false;
  struct stat by_link {};  // what the last component leads to, opened in its directory
  std::optional<int> number;
  bool by_literal = false;
  if (found < 0) {
    const bool told = errno != ENOSYS;
    // A name of PATH_MAX bytes or more is opened as it is, which fails.
    const std::string_view name = name_within(path, PATH_MAX);
    const bool whole = name.size() < PATH_MAX;
    const std::size_t slash = whole ? name.rfind('/') : std::string_view::npos;
    const char* last = slash == std::string_view::npos ? path : path + slash + 1;
    // The directory part, with its own NUL: "." for none, "/" for the root.
    // Only what is written is read: a run need not clear PATH_MAX bytes.
    std::array<char, PATH_MAX> directory;
    directory[0] = '.';
    directory[1] = '\0';
    if (slash != std::string_view::npos) {
      const std::size_t size = std::max<std::size_t>(slash, 1);
      std::memcpy(directory.data(), path, size);
      directory[size] = '\0';
    }
    const std::string_view last_name(last, static_cast<std::size_t>(name.end() - last));
    // Where the system cannot tell, a name that the shell takes for a
    // descriptor is one where it leads to that descriptor's file.
    number = told ? std::nullopt : descriptor_named(path);
    by_literal = number.has_value();
    const bool named =
        !by_literal && whole && !last_name.empty() && (told || descriptor_number(last_name));
    const int in = !named ? -1
                   : told ? open_path_without_magic_links(AT_FDCWD, directory.data(), O_DIRECTORY)
                          : open(directory.data(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (in >= 0 && (told || on_procfs(in))) {
      const int last_found = open_path_in(in, last);
      by_descriptor = last_found >= 0 && fstat(last_found, &by_link) == 0;
      if (last_found >= 0) close(last_found);
      const Reached reached =
          by_descriptor ? descriptor_reached(in, last, told) : Reached{false, std::nullopt};
      // Where the system cannot tell, a number in a directory of the proc
      // file system is taken for a descriptor's link, as it is written.
      by_descriptor = by_descriptor && (reached.descriptor || !told);
      number = reached.number;
    }
    if (in >= 0) close(in);
    // None of the look's own descriptors is open any more: the whole name
    // cannot lead to one of them.
    found = open(path, O_PATH | O_CLOEXEC);
  }
  if (found < 0) return FoundFile{failure_of(errno, path), {}, false, {}};
  struct stat file;
  const bool identified = fstat(found, &file) == 0;
  // Both looks lead to one file, unless the names changed between them;
  // and the descriptor is the one whose link it is only while its file is
  // still the one found.
  by_descriptor = by_literal ? identified && same_file(found, *number)
                             : by_descriptor && identified && same_inode(file, by_link);
  if (!by_descriptor || !number || !same_file(found, *number)) number.reset();
  close(found);
  if (!identified) return FoundFile{FoundFile::Kind::unknown, {}, false, {}};
  return FoundFile{FoundFile::Kind::file, id_of(file), by_descriptor, number};
}

// The names that the shell and awk take for open descriptors, as written:
// where they lead nowhere, as on a system without /proc, the only ones.
std::optional<int> descriptor_named(const char* path) {
  constexpr std::string_view kNumbered = "/dev/fd/";
  // Long enough to tell a name longer than any of these.
  const std::string_view name = name_within(path, kNumbered.size() + kMostDigits + 1);
  constexpr std::string_view kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (name == kStandard[descriptor]) return descriptor;
  }
  if (!name.starts_with(kNumbered)) return std::nullopt;
  // No substr(), whose range check would bring in the C++ runtime's
  // exceptions.
  std::string_view number = name;
  number.remove_prefix(kNumbered.size());
  return descriptor_number(number);
}

std::optional<GivenDescriptor> given_descriptor(int number, std::span<const int> own) {
  if (std::find(own.begin(), own.end(), number) != own.end()) return std::nullopt;
  const int flags = fcntl(number, F_GETFL);
  if (flags < 0) return std::nullopt;
  const int access = (flags & O_PATH) != 0 ? -1 : flags & O_ACCMODE;
  return GivenDescriptor{number, access == O_RDONLY || access == O_RDWR,
                         access == O_WRONLY || access == O_RDWR};
}

std::optional<GivenDescriptor> given_descriptor_of(const FileId& id, bool readable,
                                                   std::span<const int> own) {
  std::optional<GivenDescriptor> usable;
  std::optional<GivenDescriptor> other;
  each_open_descriptor([&](int number) {
    const std::optional<FileId> file = file_id(number);
    if (!file || !same_object(*file, id)) return false;
    // The run's own descriptors, among them, are none that it was given.
    const std::optional<GivenDescriptor> given = given_descriptor(number, own);
    if (given && (readable ? given->readable : given->writable)) usable = given;
    if (given && !other) other = given;
    return usable.has_value();
  });
  return usable ? usable : other;
}

void move_back(int descriptor, std::size_t count) {
  if (count > 0) lseek(descriptor, -static_cast<off_t>(count), SEEK_CUR);
}

Opened open_input(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  return {descriptor, descriptor < 0 ? failure_of(errno, path) : FoundFile::Kind::file};
}

Opened open_output(const char* path) {
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  return {descriptor, descriptor < 0 ? failure_of(errno, path) : FoundFile::Kind::file};
}

bool empty_file(int descriptor) { return ftruncate(descriptor, 0) == 0; }

bool close_descriptor(int descriptor) { return close(descriptor) == 0; }

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::optional<FilledStreams> set_up_process() {
  FilledStreams filled{-1, -1, -1};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one.
    if (!fill_with_null_device(descriptor) && !fill_with_pipe(descriptor)) return std::nullopt;
    filled[static_cast<std::size_t>(descriptor)] = descriptor;
  }
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    return std::nullopt;
  }
  return filled;
}

// Under the address sanitizer, the buffers come from malloc(), whose
// bounds it checks; elsewhere they are pages of their own.
#if defined(__SANITIZE_ADDRESS__)
#define BITMAP_TOOLS_CHECKED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BITMAP_TOOLS_CHECKED_MEMORY 1
#endif
#endif

char* take_memory(std::size_t size) {
#ifdef BITMAP_TOOLS_CHECKED_MEMORY
  return static_cast<char*>(std::malloc(size));
#else
  void* const pages = mmap(nullptr, std::max<std::size_t>(size, 1), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
#endif
}

void give_back_memory(char* memory, std::size_t size) {
#ifdef BITMAP_TOOLS_CHECKED_MEMORY
  static_cast<void>(size);
  std::free(memory);
#else
  if (memory != nullptr) munmap(memory, std::max<std::size_t>(size, 1));
#endif
}
