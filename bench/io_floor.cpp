// The floor under a whole run: read the source once in 64 KiB blocks and write a file of the
// destination's size. No run of the program can be faster than this on the same files.
//   io_floor SOURCE DESTINATION BYTES
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE DESTINATION BYTES\n", argv[0]);
    return 2;
  }
  std::vector<unsigned char> block(64 * 1024);
  int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  uint64_t checksum = 0;
  for (;;) {
    ssize_t got = read(in, block.data(), block.size());
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i += 4096) checksum += block[static_cast<size_t>(i)];
  }
  close(in);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  uint64_t left = std::strtoull(argv[3], nullptr, 10);
  std::fill(block.begin(), block.end(), static_cast<unsigned char>(checksum));
  while (left > 0) {
    size_t put = left < block.size() ? static_cast<size_t>(left) : block.size();
    if (write(out, block.data(), put) != static_cast<ssize_t>(put)) return 1;
    left -= put;
  }
  return close(out) == 0 ? 0 : 1;
}
