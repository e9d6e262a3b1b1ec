// Checked-in golden files: a text compared with the file that records it. With
// BRELLIX_UPDATE_GOLDEN set, the file is rewritten from the text instead and the test is marked
// skipped, so that a deliberate change of output is one command away.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline void expectMatchesGolden(const std::string& text, const std::string& goldenPath) {
  if (std::getenv("BRELLIX_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath, std::ios::binary) << text;
    GTEST_SKIP() << "rewrote " << goldenPath;
  }
  std::ifstream golden(goldenPath, std::ios::binary);
  ASSERT_TRUE(golden) << "missing " << goldenPath;
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(text, expected.str()) << goldenPath;
}

}  // namespace testing_support
