/*
 * Checks that the triangle count of one pass is the model's own count held between 0 and 32767, at
 * and around both limits.
 */
#include "md2/view/view_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(PassTriangleCountTest, StopsAt32767) {
  const std::pair<int32_t, int16_t> cases[] = {{INT32_MIN, 0}, {-1, 0},           {0, 0},
                                               {1, 1},         {32767, 32767},    {32768, 32767},
                                               {40000, 32767}, {INT32_MAX, 32767}};
  for (const auto& [count, passCount] : cases) EXPECT_EQ(PassTriangleCount(count), passCount);
}

}  // namespace
