#include "failure.h"

#include <cstdlib>
#include <optional>

#include "buffer.h"

namespace {

std::optional<FileId> input_file;

}  // namespace

void fail(std::string_view message) {
  if (!input_file || file_id(kStandardOutput) != input_file) write_all(kStandardOutput, message);
  std::exit(1);
}

void fail_at_limits() { let_failed_writes_return(); }

void keep_messages_out_of(const FileId& input) { input_file = input; }

Buffer allocate_buffer(std::size_t size) {
  Buffer buffer(static_cast<char*>(std::malloc(size)));
  if (!buffer) fail("No way!");
  return buffer;
}
