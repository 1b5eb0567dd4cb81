// The descriptors the process holds: one as it stands, and those on one
// file, from the proc file system's listing or, where that cannot be had,
// by looking at every number that may be open.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "identity-posix.h"
#include "pipe-posix.h"
#include "platform.h"

namespace {

// Descriptors are looked for at least this far where the system cannot
// list them: a parent may leave one open above a limit lowered after.
constexpr rlim_t kDescriptorsAtLeast = 65536;

// The soft limit on descriptors; 0 where it cannot be had. Through
// syscall() where the system has it: a C library function would be one
// more import that every run resolves at its start.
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

// The number that a listed name is, as the system writes them.
std::optional<int> listed_number(const char* name) {
  std::int64_t number = 0;
  std::size_t digits = 0;
  for (; name[digits] >= '0' && name[digits] <= '9' && digits < 10; ++digits) {
    number = number * 10 + (name[digits] - '0');
  }
  if (digits == 0 || name[digits] != '\0' || number > INT_MAX) return std::nullopt;
  return static_cast<int>(number);
}

// Whether the entry name of listing leads to the file that descriptor
// number holds, as the entries of this process's own directory of
// descriptors do.
bool leads_to(int listing, const char* name, int number) {
  struct stat entry;
  struct stat held;
  return fstatat(listing, name, &entry, 0) == 0 && fstat(number, &held) == 0 &&
         entry.st_dev == held.st_dev && entry.st_ino == held.st_ino;
}

// The two ends of a new pipe, which no other process holds: a listing
// that holds them is this process's own. -1 for each where there is none.
std::array<int, 2> witnesses() {
  std::array<int, 2> ends{-1, -1};
  if (!open_pipe(ends, O_CLOEXEC)) ends = {-1, -1};
  return ends;
}

// Calls visit with each number that the proc file system lists as open;
// false where the listing could not be had whole, or is not this
// process's own, whatever is mounted where: each entry leads to its
// descriptor's file, and 0, 1, 2, the listing's own and the two ends of a
// pipe made for the look are among them.
template <typename Visit>
bool each_listed([[maybe_unused]] Visit visit) {
#ifdef SYS_getdents64
  const std::array<int, 2> witness = witnesses();
  if (witness[0] < 0) return false;
  const int listing = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const auto done = [&](bool listed) {
    close(witness[0]);
    close(witness[1]);
    if (listing >= 0) close(listing);
    return listed;
  };
  if (listing < 0 || !on_procfs(listing).value_or(false)) return done(false);
  // Each entry: an 8-byte inode, an 8-byte offset, a 2-byte length, a
  // type byte, then the name and its NUL.
  constexpr std::size_t kLengthAt = 16;
  constexpr std::size_t kNameAt = 19;
  std::array<char, 1024> entries;
  long size = 0;
  bool own = true;
  int seen = 0;  // of 0, 1, 2 and the look's own three
  while (own && (size = syscall(SYS_getdents64, listing, entries.data(), entries.size())) > 0) {
    for (std::size_t at = 0; own && at + kNameAt < static_cast<std::size_t>(size);) {
      std::uint16_t length = 0;
      std::memcpy(&length, entries.data() + at + kLengthAt, sizeof length);
      // The name ends in a NUL within the entry.
      entries[std::min<std::size_t>(at + length, entries.size()) - 1] = '\0';
      const char* name = entries.data() + at + kNameAt;
      if (const std::optional<int> number = listed_number(name)) {
        own = leads_to(listing, name, *number);
        const bool look_own = *number == listing || *number == witness[0] || *number == witness[1];
        seen += *number <= 2 || look_own ? 1 : 0;
        if (own && !look_own) visit(*number);
      }
      at += std::max<std::size_t>(length, kNameAt + 1);
    }
  }
  // 0, 1 and 2 are open once the process is set up, so the look's own
  // three are above them.
  return done(own && size == 0 && seen == 6);
#else
  return false;
#endif
}

}  // namespace

DescriptorFacts descriptor_facts(int number, const FilledStreams& filled) {
  DescriptorFacts d;
  d.number = number;
  if (number < 0) {
    d.target = kNoFile;
    return d;
  }
  d.filled = number < 3 && filled[static_cast<std::size_t>(number)] == number;
  const int flags = fcntl(number, F_GETFL);
  if (flags < 0) {
    d.target = errno == EBADF ? kNoFile : kDoubt;
    return d;
  }
  d.target = file_of(number);
  const int access = (flags & O_PATH) != 0 ? -1 : flags & O_ACCMODE;
  d.readable = access == O_RDONLY || access == O_RDWR;
  d.writable = access == O_WRONLY || access == O_RDWR;
  d.appends = (flags & O_APPEND) != 0;
  return d;
}

GivenOnFile given_on(const Target& file, const MayBeOneFile& may_be, std::span<const int> own,
                     const FilledStreams& filled) {
  GivenOnFile given;
  given.complete = true;
  const auto visit = [&](int number) {
    if (std::find(own.begin(), own.end(), number) != own.end()) return;
    const DescriptorFacts d = descriptor_facts(number, filled);
    if (d.filled || d.target.is == Target::Is::nothing || !may_be(d.target, file)) return;
    if (given.count == GivenOnFile::kMost) {
      given.complete = false;
      return;
    }
    given.list[given.count++] = d;
  };
  if (each_listed(visit)) return given;
  // Looked at one by one, from the start.
  given = GivenOnFile{};
  given.complete = true;
  const rlim_t bound = std::max(descriptor_limit(), kDescriptorsAtLeast);
  const int most = static_cast<int>(std::min<rlim_t>(bound, INT_MAX));
  for (int number = 0; number < most; ++number) {
    if (fcntl(number, F_GETFD) >= 0) {
      visit(number);
    } else if (errno != EBADF) {
      given.complete = false;
    }
  }
  return given;
}
