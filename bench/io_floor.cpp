// The floor under a whole run: read the source once in 64 KiB blocks and write a file of the
// destination's size. No run of the program can be faster than this on the same files. With
// "durable" the file is written as the program writes its destination: beside its name, flushed
// to the disk, renamed over it, and the rename flushed too.
//   io_floor SOURCE DESTINATION BYTES [durable]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool durable = argc == 5 && std::strcmp(argv[4], "durable") == 0;
  if (argc != 4 && !durable) {
    std::fprintf(stderr, "usage: %s SOURCE DESTINATION BYTES [durable]\n", argv[0]);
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
  const std::string destination = argv[2];
  const std::string written = durable ? destination + ".new" : destination;
  int out = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  uint64_t left = std::strtoull(argv[3], nullptr, 10);
  std::fill(block.begin(), block.end(), static_cast<unsigned char>(checksum));
  while (left > 0) {
    size_t put = left < block.size() ? static_cast<size_t>(left) : block.size();
    if (write(out, block.data(), put) != static_cast<ssize_t>(put)) return 1;
    left -= put;
  }
  if (durable && fsync(out) != 0) return 1;
  if (close(out) != 0) return 1;
  if (!durable) return 0;
  if (rename(written.c_str(), destination.c_str()) != 0) return 1;
  int directory = open(".", O_RDONLY | O_DIRECTORY);
  if (directory < 0) return 1;
  fsync(directory);
  close(directory);
  return 0;
}
