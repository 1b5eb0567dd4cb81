/* hardened_floor INPUT OUTPUT BYTES
 *
 * The I/O of one small conversion and nothing else, in C, built with the
 * programs' own hardening flags: opens INPUT, opens and empties OUTPUT,
 * reads INPUT to its end, then writes BYTES bytes to OUTPUT. Its
 * instructions are what a run costs before any conversion: the loading
 * of the C library, the start of the process and these system calls. The
 * benchmark counts one icon's conversion against it. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static char block[1 << 16];

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  const int input = open(argv[1], O_RDONLY);
  const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (input < 0 || output < 0) return 1;
  ssize_t got;
  while ((got = read(input, block, sizeof block)) > 0) {
  }
  close(input);
  for (long long left = strtoll(argv[3], NULL, 10); left > 0;) {
    const size_t size = left < (long long)sizeof block ? (size_t)left : sizeof block;
    const ssize_t put = write(output, block, size);
    if (put <= 0) return 1;
    left -= put;
  }
  return close(output) != 0 || got < 0;
}
