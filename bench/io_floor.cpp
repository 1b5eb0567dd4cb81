// io_floor INPUT OUTPUT BYTES
//
// The I/O of one conversion and none of its work: opens INPUT, opens and
// empties OUTPUT as the tools do, reads INPUT to its end, then writes BYTES
// bytes to OUTPUT, both in 1 MiB blocks straight through read(2) and
// write(2). No program that reads and writes the same bytes in one
// thread, as the tools do, is much cheaper, which makes it the floor that
// the benchmark measures the tools against.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

char block[1 << 20];

[[noreturn]] void fail(const char* what, const char* path) {
  std::perror(path);
  std::fprintf(stderr, "io_floor: cannot %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fputs("usage: io_floor INPUT OUTPUT BYTES\n", stderr);
    return 1;
  }
  // Both files are open, and the output emptied, before the first read,
  // as in the tools.
  const int input = open(argv[1], O_RDONLY);
  if (input < 0) fail("open the input", argv[1]);
  const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (output < 0) fail("open the output", argv[2]);
  ssize_t got = 0;
  while ((got = read(input, block, sizeof block)) > 0) {
  }
  if (got < 0) fail("read the input", argv[1]);
  close(input);

  for (unsigned long long left = std::stoull(argv[3]); left > 0;) {
    const std::size_t size = left < sizeof block ? left : sizeof block;
    const ssize_t put = write(output, block, size);
    if (put <= 0) fail("write the output", argv[2]);
    left -= static_cast<unsigned long long>(put);
  }
  if (close(output) != 0) fail("close the output", argv[2]);
  return 0;
}
