// The smallest host: hands the driver its settings, plans one cyclic read of D100 and prints the
// request frame it would transmit. A real host sends the frame on its serial link and passes the
// reply to DataCom.
#include <zerin_rk27/records.h>

#include <cstdio>

int main() {
  ComInfo settings{};
  settings.blockSize = 32;
  settings.defaultStation = 1;
  settings.retryLimit = 2;
  settings.linkId = 1;
  SetComInfo(&settings);

  ReadVarDef d100{};
  d100.areaType = 7;
  d100.areaName = QStringLiteral("D");
  d100.addrText = QStringLiteral("100");
  d100.count = 1;
  QList<ReadVarDef*> variables{&d100};
  if (ReCreatReadVarList(&variables) != 1) return 1;

  const FrameInfo* frame = ComCommunication();
  if (!frame) return 1;
  std::printf("request:");
  for (int i = 0; i < frame->sendLength; ++i)
    std::printf(" %02X", static_cast<unsigned char>(frame->bytes.at(i)));
  std::printf("\nreply expected: %d bytes\n", frame->replyLength);
  return 0;
}
