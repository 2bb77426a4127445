// The library as the host runtime uses it: loaded with dlopen, driven through its exports alone,
// unloaded with dlclose, and loaded again. The instance lives exactly as long as the library is
// loaded, so a reload must start from the initial values whatever the first load left behind.
#include <zerin_rk27/records.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/driver_fixture.h"
#include "support/loaded_driver.h"

namespace rk27::test {
namespace {

struct Notification {
  int tag, ownerId, itemId, status;
};
std::vector<Notification> notifications;

void RecordNotification(int tag, int ownerId, int itemId, int status) {
  notifications.push_back({tag, ownerId, itemId, status});
}

ComInfo HostSettings() {
  ComInfo info{};
  info.blockSize = 32;
  info.defaultStation = 1;
  info.retryLimit = 2;
  info.perVarStation = 1;
  info.linkId = 1;
  info.notifyTag = 77;
  return info;
}

ReadVarDef Variable(uint8_t areaType, const char* areaName, const char* addrText, int count) {
  ReadVarDef def{};
  def.areaType = areaType;
  def.station = 2;
  def.areaName = QString::fromLatin1(areaName);
  def.addrText = QString::fromLatin1(addrText);
  def.count = count;
  return def;
}

// A one-shot read of D300 and D301 at station 2 for requester (5, 6), and its reply with the
// values 0x002A and 0x002B.
VarInfo OnceRead() {
  VarInfo var = MakeVar("D", kAreaD, 0, 2, 2);
  var.addrText = QStringLiteral("300");
  var.ownerId = 5;
  var.itemId = 6;
  return var;
}
const QByteArray kOnceReadReply = Bytes({0x02, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x2B, 0xA8, 0xE4});

// The reply comes from the host's own buffer, as from its serial link; returns the result code.
int Answer(const DriverExports& d, const QByteArray& reply) {
  QByteArray received = reply;
  return d.DataCom(&received, received.size())->result;
}

// Screen access to D registers of station 2.
std::string ReadD(const DriverExports& d, const char* addrText, int count) {
  QString areaName = QStringLiteral("D");
  QString text = QString::fromLatin1(addrText);
  QByteArray out;
  EXPECT_EQ(d.GetRegisterData(&areaName, 7, &text, 2, &out, count), 1) << addrText;
  return Hex(out);
}

void WriteD(const DriverExports& d, const char* addrText, QByteArray value) {
  QString areaName = QStringLiteral("D");
  QString text = QString::fromLatin1(addrText);
  EXPECT_EQ(d.SetRegisterData(&areaName, 7, &text, 2, &value, value.size() / 2, 0, 0), 1);
}

// Every export in the order a host uses them, leaving work behind for the unload: a pending
// cyclic frame, a queued write, a queued one-shot read, planned reads, items and mirror values.
void DriveASession(const DriverExports& d, ComInfo& info) {
  info.resetOnAttach1 = 5;
  d.SetComInfo(&info);
  EXPECT_EQ(info.resetOnAttach1, 0);
  d.RegistCallBackFuncIntf(RecordNotification, 9);
  EXPECT_EQ(d.FlashLocalRegister(1, 2, 3), 3);
  QString octal17 = QStringLiteral("17");
  EXPECT_EQ(d.PLCAddressChangeIntef(0, &octal17), 15);

  ReadVarDef d100 = Variable(7, "D", "100", 1);
  ReadVarDef m10 = Variable(2, "M", "10", 4);
  QList<ReadVarDef*> defs{&d100, &m10};
  EXPECT_EQ(d.ReCreatReadVarList(&defs), 2);
  VarInfo cyclic = MakeVar("D", kAreaD, 500, 1, 2);
  EXPECT_EQ(d.AddListReadVar(&cyclic), 3);
  VarInfo write = MakeVar("D", kAreaD, 200, 1, 2, 1);
  write.data = Bytes({0x34, 0x12});
  EXPECT_EQ(d.AddListWriteVar(&write, 0), 1);
  VarInfo once = OnceRead();
  EXPECT_EQ(d.AddListOnceReadVar(&once, 0), 1);

  // Reading creates the station's items; a mirror-only write fills the items or the mirror.
  EXPECT_EQ(ReadD(d, "300", 2), "00 00 00 00");
  WriteD(d, "400", Bytes({0x78, 0x56}));
  EXPECT_EQ(ReadD(d, "400", 1), "78 56");
  info.perVarStation = 0;
  WriteD(d, "100", Bytes({0x11, 0x22}));
  EXPECT_EQ(ReadD(d, "100", 1), "11 22");
  info.perVarStation = 1;

  // The write goes first and stays pending until answered; its reply echoes the request.
  FrameInfo* frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->var.kind, 1);
  EXPECT_EQ(frame->sendLength, frame->bytes.size());
  EXPECT_EQ(d.ComCommunication(), frame);
  EXPECT_EQ(Answer(d, frame->bytes), 1);
  EXPECT_EQ(ReadD(d, "200", 1), "34 12");

  frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Hex(frame->bytes), "02 03 44 64 00 02 91 17");
  EXPECT_EQ(Answer(d, kOnceReadReply), 1);
  EXPECT_EQ(ReadD(d, "300", 2), "2A 00 2B 00");
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].tag, 77);
  EXPECT_EQ(notifications[0].ownerId, 5);
  EXPECT_EQ(notifications[0].itemId, 6);
  EXPECT_EQ(notifications[0].status, 1);

  frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->var.kind, 0);
  EXPECT_EQ(d.AddListWriteVar(&write, 1), 1);
  EXPECT_EQ(d.AddListOnceReadVar(&once, 1), 1);
}

// What a newly loaded instance shows through the exports.
void ExpectInitialValues(const DriverExports& d, ComInfo& info) {
  EXPECT_EQ(d.QueryFinishFlag(), 1);
  EXPECT_EQ(d.ComCommunication(), nullptr) << "no settings yet";
  const VarInfo* result = d.DataCom(nullptr, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->result, 1);
  EXPECT_EQ(result->ownerId, 0);
  EXPECT_EQ(result->station, 0);
  EXPECT_EQ(result->count, 0);
  EXPECT_TRUE(result->areaName.isEmpty());
  EXPECT_TRUE(result->data.isEmpty());

  d.SetComInfo(&info);
  EXPECT_EQ(d.ComCommunication(), nullptr) << "every list starts empty";
  EXPECT_EQ(info.cycleDone, 1);
  EXPECT_EQ(ReadD(d, "300", 2), "00 00 00 00");
  EXPECT_EQ(ReadD(d, "400", 1), "00 00");
  info.perVarStation = 0;
  EXPECT_EQ(ReadD(d, "100", 1), "00 00");
  info.perVarStation = 1;

  // No callback is registered: a finished one-shot read notifies nobody.
  VarInfo once = OnceRead();
  EXPECT_EQ(d.AddListOnceReadVar(&once, 0), 1);
  ASSERT_NE(d.ComCommunication(), nullptr);
  EXPECT_EQ(Answer(d, kOnceReadReply), 1);
  EXPECT_EQ(ReadD(d, "300", 2), "2A 00 2B 00");
  EXPECT_TRUE(notifications.empty());
}

TEST(LoadUnload, UnloadDestroysTheInstanceAndReloadStartsFromInitialValues) {
  ASSERT_FALSE(IsLoaded(RK27_LIBRARY));
  LoadedDriver driver;
  ComInfo first = HostSettings();
  ASSERT_TRUE(driver.Load(RK27_LIBRARY));
  DriveASession(driver.exports, first);
  ASSERT_FALSE(HasFatalFailure());

  const ComInfo beforeUnload = first;
  driver.Unload();
  EXPECT_FALSE(IsLoaded(RK27_LIBRARY)) << "dlclose left the library mapped";
  EXPECT_EQ(std::memcmp(&beforeUnload, &first, sizeof first), 0) << "unload touched ComInfo";

  notifications.clear();
  ComInfo second = HostSettings();
  ASSERT_TRUE(driver.Load(RK27_LIBRARY));
  ExpectInitialValues(driver.exports, second);
  driver.Unload();
  EXPECT_FALSE(IsLoaded(RK27_LIBRARY));
}

// SetComInfo(nullptr) takes the record back: the driver is as before the first SetComInfo and
// leaves the old record alone, and a new record carries on with the lists, the mirror and the
// frame that was pending.
TEST(LoadUnload, SetComInfoNullTakesTheRecordBackAndANewOneCarriesOn) {
  LoadedDriver driver;
  ASSERT_TRUE(driver.Load(RK27_LIBRARY));
  const DriverExports& d = driver.exports;
  ComInfo first = HostSettings();
  d.SetComInfo(&first);
  ReadVarDef d100 = Variable(7, "D", "100", 2);
  QList<ReadVarDef*> defs{&d100};
  ASSERT_EQ(d.ReCreatReadVarList(&defs), 1);
  const FrameInfo* frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(Answer(d, Bytes({0x02, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x2B, 0xA8, 0xE4})), 1);
  frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr) << "the next read is pending";
  const QByteArray pending = frame->bytes;

  d.SetComInfo(nullptr);
  // The host may now reuse or free the record; whatever it holds, the driver reads none of it.
  std::memset(&first, 0x5A, sizeof first);
  const ComInfo scribbled = first;
  EXPECT_EQ(d.ComCommunication(), nullptr);
  EXPECT_EQ(d.DataCom(nullptr, 0)->result, 1);
  EXPECT_EQ(d.ReCreatReadVarList(&defs), 0);
  QString name = QStringLiteral("D");
  QString text = QStringLiteral("100");
  QByteArray out;
  EXPECT_EQ(d.GetRegisterData(&name, 7, &text, 2, &out, 2), 0);
  EXPECT_TRUE(out.isEmpty());
  QByteArray value = Bytes({0x01, 0x00});
  EXPECT_EQ(d.SetRegisterData(&name, 7, &text, 2, &value, 1, 0, 0), 0);
  VarInfo once = OnceRead();
  EXPECT_EQ(d.AddListOnceReadVar(&once, 0), 0);
  EXPECT_EQ(std::memcmp(&first, &scribbled, sizeof first), 0) << "the driver used the old record";

  ComInfo second = HostSettings();
  d.SetComInfo(&second);
  frame = d.ComCommunication();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Hex(frame->bytes), Hex(pending)) << "the pending read goes out first";
  EXPECT_EQ(ReadD(d, "100", 2), "2A 00 2B 00") << "the mirror kept its values";
  driver.Unload();
}

}  // namespace
}  // namespace rk27::test
