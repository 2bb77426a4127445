// Set-up calls and the initial state of an instance.
#include "core/setup.h"

#include "mirror/mirror.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

TEST(InitialState, FreshInstanceHasInitialValues) {
  auto driver = std::make_unique<Zerin_RK27_Series>();
  EXPECT_EQ(driver->settings, nullptr);
  EXPECT_TRUE(driver->ReadVarList.isEmpty());
  EXPECT_TRUE(driver->WriteVarList.isEmpty());
  EXPECT_TRUE(driver->OnceReadVarList.isEmpty());
  EXPECT_TRUE(driver->FrameList.isEmpty());
  EXPECT_TRUE(driver->DataItemList.isEmpty());
  EXPECT_EQ(driver->callback, nullptr);
  EXPECT_EQ(driver->queueSource, 100);
  EXPECT_EQ(driver->writeBurst, 0);
  EXPECT_EQ(driver->onceBurst, 0);
  EXPECT_EQ(driver->cyclicProgress, 0);
  EXPECT_FALSE(driver->exchangeFailed);
  for (uint8_t byte : driver->mirror.bytes) ASSERT_EQ(byte, 0);
}

TEST(SetUp, QueryFinishFlagIsAlwaysOne) {
  EXPECT_EQ(QueryFinishFlag(), 1);
}

TEST(SetUp, SetComInfoAgainKeepsListsAndClearsOnlyTheNewRecordsResetWords) {
  Zerin_RK27_Series driver;
  ComInfo first{};
  first.resetOnAttach1 = 7;
  first.resetOnAttach2 = 8;
  SetComInfo(driver, &first);
  EXPECT_EQ(first.resetOnAttach1, 0);
  EXPECT_EQ(first.resetOnAttach2, 0);
  driver.ReadVarList.append(MakeVar("D", kAreaD, 0, 1));

  ComInfo second{};
  second.resetOnAttach1 = 5;
  second.resetOnAttach2 = 6;
  first.resetOnAttach1 = 9;
  SetComInfo(driver, &second);
  EXPECT_EQ(driver.settings, &second);
  EXPECT_EQ(second.resetOnAttach1, 0);
  EXPECT_EQ(second.resetOnAttach2, 0);
  EXPECT_EQ(first.resetOnAttach1, 9);
  EXPECT_EQ(driver.ReadVarList.size(), 1);
}

TEST(SetUp, RegistCallBackStoresCallbackAndTag) {
  Zerin_RK27_Series driver;
  auto callback = +[](int, int, int, int) {};
  RegisterCallback(driver, callback, 42);
  EXPECT_EQ(driver.callback, callback);
  EXPECT_EQ(driver.callbackTag, 42);
  RegisterCallback(driver, nullptr, 0);
  EXPECT_EQ(driver.callback, nullptr);
}

TEST(SetUp, FlashLocalRegisterStoresArgumentsAndReturnsThird) {
  Zerin_RK27_Series driver;
  EXPECT_EQ(FlashLocalRegister(driver, 1, 2, 3), 3);
  EXPECT_EQ(driver.hostRegisters[0], 1);
  EXPECT_EQ(driver.hostRegisters[1], 2);
  EXPECT_EQ(driver.hostRegisters[2], 3);
}

}  // namespace
}  // namespace rk27::test
