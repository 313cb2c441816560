#include "mix/random_start_table.h"

#include <gtest/gtest.h>

#include "mix/mix_buffer.h"
#include "mix/r250.h"
#include "platform/worker_pool.h"

namespace {

// Every word's start, for sizes small and large (up to the largest loop, where the product rounds
// up to size for the top words), alone and with threads, against the start a pass works out.
TEST(RandomStartTableTest, HoldsTheStartOfEveryWord) {
  for (uint32_t size : {1u, 2u, 3u, 10240u, 65535u, 65536u, 441000u, 1073741823u}) {
    for (uint32_t threads : {1u, 3u}) {
      platform::WorkerPool pool(threads);
      RandomStartTable table(size, KernelSettings{&pool, true});
      ASSERT_TRUE(table.obtained());
      MixBuffer buffer(1);  // for its chooseRandomStart: size is set below, no cells are used
      buffer.size = size;
      r250InitFromSeed(77);
      for (uint32_t word = 0; word < 65536; ++word) {
        // The generator's next word, word by word: a table filled with one word everywhere.
        for (uint16_t& w : r250Table) w = 0;
        r250Table[r250Index] = static_cast<uint16_t>(word);
        buffer.chooseRandomStart();
        ASSERT_EQ(table.startFor(static_cast<uint16_t>(word)), buffer.position)
            << "size " << size << ", word " << word;
      }
    }
  }
}

}  // namespace
