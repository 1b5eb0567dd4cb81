#include "output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Output, KeepsOrderAcrossTheBufferAndLargeWrites) {
  std::string memory;
  Output out(memory);
  const std::string large(3 << 20, 'x');
  out.put("a");
  out.put(large);
  out.put("b");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(memory, "a" + large + "b");
}

}  // namespace
