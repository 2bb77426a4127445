// rk27mqtt's command line: the driver options as rk27poll takes them.
#include "rk27mqtt/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rk27mqtt {
namespace {

// Parses a command line that starts a bridge on the simulated PLC, with `extra` before the device.
bool Parse(const std::vector<std::string>& extra, MqttOptions* options, std::string* error) {
  std::vector<std::string> arguments = {"rk27mqtt", "--tags", "plant.json", "--broker",
                                        "mqtt://127.0.0.1"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("sim");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(MqttOptions, BlockSizeTakesANumberOrAuto) {
  const rk27host::DriverSettings defaults;
  struct Case {
    std::vector<std::string> extra;
    bool accepted;
    int blockSize;
    bool autoBlockSize;
  };
  const Case cases[] = {
      {{}, true, defaults.blockSize, false},
      {{"--block-size", "61"}, true, 61, false},
      {{"--block-size", "auto"}, true, defaults.blockSize, true},
      {{"--block-size", "0"}, false, 0, false},
      {{"--block-size", "124"}, false, 0, false},
      {{"--block-size", "Auto"}, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.empty() ? "none" : c.extra.back());
    MqttOptions options;
    std::string error;
    ASSERT_EQ(Parse(c.extra, &options, &error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("--block-size"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options.session.driver.blockSize, c.blockSize);
    EXPECT_EQ(options.session.autoBlockSize, c.autoBlockSize);
  }
}

}  // namespace
}  // namespace rk27mqtt
