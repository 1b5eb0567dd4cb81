/*
 * Turns what fstat() says of an open descriptor into the FileId that the decision rules compare,
 * and tells file systems apart by the type that fstatfs() gives. Nothing is kept between calls.
 */
#include "identity-posix.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "platform.h"

namespace {

// The type of the file system that descriptor is open on; empty where it
// cannot be told.
std::optional<long> file_system(int descriptor) {
#ifdef __linux__
  struct statfs system {};
  if (fstatfs(descriptor, &system) == 0) return static_cast<long>(system.f_type);
#endif
  static_cast<void>(descriptor);
  return std::nullopt;
}

}  // namespace

FileId id_of(int descriptor, const struct stat& file) {
  FileId id;
  id.volume = static_cast<std::uint64_t>(file.st_dev);
  id.index = static_cast<std::uint64_t>(file.st_ino);
  id.size = static_cast<std::uint64_t>(file.st_size);
  constexpr std::int64_t kNanoseconds = 1000000000;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  id.modified =
      static_cast<std::int64_t>(file.st_mtim.tv_sec) * kNanoseconds + file.st_mtim.tv_nsec;
  id.changed = static_cast<std::int64_t>(file.st_ctim.tv_sec) * kNanoseconds + file.st_ctim.tv_nsec;
#ifdef OVERLAYFS_SUPER_MAGIC
  // An empty optional equals no number, so a file system whose type cannot be told counts as no
  // overlay.
  id.overlay = file_system(descriptor) == OVERLAYFS_SUPER_MAGIC;
#endif
  id.kind = S_ISREG(file.st_mode)                             ? FileId::Kind::regular
            : S_ISCHR(file.st_mode) || S_ISSOCK(file.st_mode) ? FileId::Kind::stream
                                                              : FileId::Kind::other;
  return id;
}

Target file_of(int descriptor) {
  struct stat file;
  if (fstat(descriptor, &file) == 0) return file_target(id_of(descriptor, file));
  // Only EBADF proves the descriptor closed; after another error a file may still be there, so the
  // answer stays a doubt.
  return errno == EBADF ? kNoFile : kDoubt;
}

std::optional<bool> on_procfs(int descriptor) {
#ifdef PROC_SUPER_MAGIC
  const std::optional<long> type = file_system(descriptor);
  if (!type) return std::nullopt;
  return *type == PROC_SUPER_MAGIC;
#else
  static_cast<void>(descriptor);
  return false;
#endif
}
