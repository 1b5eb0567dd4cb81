#include "identity-posix.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "platform.h"

FileId id_of(const struct stat& file) {
  const FileId::Kind kind = S_ISREG(file.st_mode) ? FileId::Kind::regular
                            : S_ISCHR(file.st_mode) || S_ISSOCK(file.st_mode) ? FileId::Kind::stream
                                                                              : FileId::Kind::other;
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino), kind};
}

Target file_of(int descriptor) {
  struct stat file;
  if (fstat(descriptor, &file) == 0) return file_target(id_of(file));
  return errno == EBADF ? kNoFile : kDoubt;
}

std::optional<bool> on_procfs([[maybe_unused]] int descriptor) {
#ifdef __linux__
  struct statfs system {};
  if (fstatfs(descriptor, &system) != 0) return std::nullopt;
  return system.f_type == PROC_SUPER_MAGIC;
#else
  return false;
#endif
}
