// A tag file for one test, removed again when the test ends.
#ifndef RK27_TESTS_E2E_TEMP_TAG_FILE_H
#define RK27_TESTS_E2E_TEMP_TAG_FILE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace rk27::e2e {

class TagFile {
 public:
  explicit TagFile(const std::string& json)
      : path_(::testing::TempDir() + "tags_" + std::to_string(getpid()) + "_" +
              std::to_string(counter_++) + ".json") {
    std::ofstream(path_) << json;
  }
  ~TagFile() { std::remove(path_.c_str()); }
  TagFile(const TagFile&) = delete;
  TagFile& operator=(const TagFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

}  // namespace rk27::e2e

#endif
