// A file's identity from its handle.
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace {

// A disk file is known by its volume and its index there. A handle that
// the parent opened may answer only FileIdInfo, whose volume it may leave
// unknown (0); that index is the same as the other's.
Target disk_file(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) != 0) {
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    FileId id;
    id.volume = info.dwVolumeSerialNumber;
    id.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    id.kind = directory ? FileId::Kind::other : FileId::Kind::regular;
    return file_target(id);
  }
  FILE_ID_INFO by_id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &by_id, sizeof by_id) == 0) return kDoubt;
  FileId id;
  std::memcpy(&id.index, by_id.FileId.Identifier, sizeof id.index);
  id.volume = by_id.VolumeSerialNumber;
  id.volume_known = by_id.VolumeSerialNumber != 0;
  return file_target(id);
}

}  // namespace

Target file_of(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return kNoFile;
  // Anything but a disk file (the console, a pipe, NUL) has no index and
  // is never emptied, so each open one counts as a file of its own.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    FileId id;
    id.index = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    id.kind = FileId::Kind::stream;
    return file_target(id);
  }
  return disk_file(handle);
}
