// Fuzzes the functions behind the exports: the input is a sequence of calls with arbitrary
// arguments (settings changed in between, null pointers, blockSize 0 or negative, huge counts),
// and after each call the state must still be one the driver can work from.
//
// Each call starts with an opcode byte; its arguments follow, taken by FuzzInput.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/address_conversion.h"
#include "core/setup.h"
#include "exchange/exchange.h"
#include "fuzz/driver_checks.h"
#include "fuzz/fuzz_input.h"
#include "mirror/mirror.h"
#include "planning/planning.h"

namespace rk27::fuzz {
namespace {

// ReadVarList and forced writes have no bound, so the fuzzer itself stops adding at this length and
// cuts the counts it hands the rebuild to this many pieces per variable: what it checks is the
// driver's handling, not the host's restraint. Every other count goes in as drawn, however large.
constexpr int kListCap = 4096;
constexpr int kMaxDefs = 8;
constexpr long long kMaxPiecesPerDef = 256;

constexpr int kOnceReadBound = 1024;
constexpr int kMaxAreaUnits = 8000;      // D and M, the largest areas
constexpr int kMaxAreaBytes = 2 * 8000;  // D's values, two bytes each
constexpr int kWriteListBound = 255;

enum Op {
  kSetting,
  kAttach,
  kAddRead,
  kAddWrite,
  kAddOnce,
  kRebuild,
  kNextFrame,
  kReply,
  kGet,
  kSet,
  kAddress,
  kCallback,
  kFlash,
  kExchange,
  kOpCount
};

struct Sizes {
  int read, write, once, frames, items;
  explicit Sizes(const Zerin_RK27_Series& d)
      : read(d.ReadVarList.size()),
        write(d.WriteVarList.size()),
        once(d.OnceReadVarList.size()),
        frames(d.FrameList.size()),
        items(d.DataItemList.size()) {}
  bool operator==(const Sizes& o) const {
    return read == o.read && write == o.write && once == o.once && frames == o.frames &&
           items == o.items;
  }
};

// Clamps `value` to +-limit.
int Capped(int value, long long limit) {
  return static_cast<int>(std::clamp<long long>(value, -limit, limit));
}

int BlockSizeOrOne(const ComInfo* info) {
  return info && info->blockSize > 0 ? info->blockSize : 1;
}

void OnNotify(int, int, int, int status) {
  Require(status == kCallbackDone || status == kCallbackFailed, "callback status");
}

class Session {
 public:
  explicit Session(FuzzInput& in) : in_(in) {
    driver_.emplace();  // a fresh state in the same storage: nothing carries over between inputs
    for (ComInfo& info : records_) {
      info = ComInfo{};
      info.blockSize = 32;
      info.defaultStation = 1;
      info.retryLimit = 2;
      info.linkId = 1;
    }
    SetComInfo(*driver_, &records_[0]);
  }

  void Run() {
    for (int calls = 0; !in_.Empty() && calls < 512; ++calls) {
      const Sizes before(d());
      Step(in_.Byte() % kOpCount, before);
      RequireInvariants(d());
      RequireItemGrowthBounded(before);
    }
  }

 private:
  Zerin_RK27_Series& d() { return *driver_; }
  ComInfo* info() { return d().settings; }

  void Step(int op, const Sizes& before) {
    switch (op) {
      case kSetting:
        return ChangeSetting();
      case kAttach:
        return Attach();
      case kAddRead:
        return AddRead(before);
      case kAddWrite:
        return AddWrite(before);
      case kAddOnce:
        return AddOnce(before);
      case kRebuild:
        return Rebuild(before);
      case kNextFrame:
        NextFrame();
        return;
      case kReply:
        return Reply(RawReply());
      case kGet:
        return Get(before);
      case kSet:
        return Set(before);
      case kAddress:
        return Address(before);
      case kCallback:
        return Callback();
      case kFlash:
        return Flash();
      default:
        if (NextFrame()) Reply(FittingReply());
        return;
    }
  }

  // No single call creates more items than one area has units, whatever count it was given.
  void RequireItemGrowthBounded(const Sizes& before) {
    Require(d().DataItemList.size() - before.items <= kMaxAreaUnits,
            "one call created more items than an area has units");
  }

  void Address(const Sizes& before) {
    const auto areaType = static_cast<unsigned>(in_.Int());
    const QString text = in_.Text();
    const int index = AddressToIndex(areaType, text);
    Require(Sizes(d()) == before, "address conversion changed a list");
    // A text that is no number in the area's radix names no unit, whatever the area.
    bool converted = false;
    text.toInt(&converted, areaType == kAreaX || areaType == kAreaY ? 8 : 10);
    if (!converted) Require(index == kInvalidAddress, "a text that is no number gave an index");
  }

  void Callback() {
    const CallBackFunc callback = (in_.Byte() & 1) ? OnNotify : nullptr;
    RegisterCallback(d(), callback, in_.Int());
  }

  void Flash() {
    const int a = in_.Int();
    const int b = in_.Int();
    Require(FlashLocalRegister(d(), a, b, 7) == 7, "FlashLocalRegister result");
  }

  void ChangeSetting() {
    if (!info()) return;
    int* const fields[] = {&info()->blockSize,      &info()->defaultStation, &info()->retryLimit,
                           &info()->perVarStation,  &info()->relayMode,      &info()->linkId,
                           &info()->linkMode,       &info()->cycleDone,      &info()->retryCount,
                           &info()->framesExpected, &info()->framesAnswered};
    int* const field = fields[in_.Byte() % (sizeof(fields) / sizeof(fields[0]))];
    *field = in_.Int();
  }

  // Another record, or none at all: every export must cope with a host that never set one.
  void Attach() {
    const int which = in_.Byte() % 3;
    SetComInfo(d(), which == 2 ? nullptr : &records_[which]);
  }

  VarInfo TakeVar() {
    VarInfo var;
    var.ownerId = in_.Small(-1, 13);
    var.itemId = in_.Small(-1, 3);
    var.kind = in_.Small(-1, 2);
    var.relayFlag = in_.Byte();
    var.linkId = in_.Small(0, 2);
    var.areaType = (in_.Byte() & 1) ? in_.Small(-1, 13) : in_.Int();
    var.areaName = in_.AreaName(var.areaType);
    var.addrText = in_.Text();
    var.address = in_.Int();
    var.station = in_.Small(0, 3);
    var.count = in_.Int();
    var.param1 = in_.Int();
    var.param2 = in_.Int();
    var.data = in_.Bytes(in_.Byte() % 64);
    return var;
  }

  void AddRead(const Sizes& before) {
    if (before.read >= kListCap) return;
    const VarInfo var = TakeVar();
    Require(AddListReadVar(d(), &var) == before.read + 1, "AddListReadVar did not append");
  }

  // An unforced write grows the list by one at most, and only below the write list's own bound.
  void AddWrite(const Sizes& before) {
    if (before.write >= kListCap) return;
    const VarInfo var = TakeVar();
    const int force = in_.Small(-1, 2);
    const bool given = in_.Byte() % 16;
    const int size = AddListWriteVar(d(), given ? &var : nullptr, force);
    Require(size == d().WriteVarList.size(), "AddListWriteVar result is not the length");
    Require(size <= before.write + 1, "one write added more than one entry");
    if (given && var.areaType == kAreaX) Require(size == before.write, "a write to X was queued");
    if (force != 1 && size > before.write)
      Require(before.write < kWriteListBound, "write past the bound");
  }

  // Without `direct` the list grows only below its bound.
  void AddOnce(const Sizes& before) {
    VarInfo var = TakeVar();
    const int direct = in_.Small(-1, 2);
    if (direct == 1 && before.once >= kListCap) return;
    const int size = AddListOnceReadVar(d(), (in_.Byte() % 16) ? &var : nullptr, direct);
    const int now = d().OnceReadVarList.size();
    Require(size == now || (size == 0 && now == before.once), "AddListOnceReadVar result");
    if (direct != 1) Require(now <= std::max(before.once, kOnceReadBound), "one-shot bound");
    Require(d().WriteVarList.size() == before.write, "a one-shot add changed the write list");
  }

  void Rebuild(const Sizes& before) {
    const int count = in_.Byte() % (kMaxDefs + 1);
    QList<ReadVarDef> defs;
    for (int i = 0; i < count; ++i) {
      ReadVarDef def{};
      def.areaType = in_.Byte();
      def.station = in_.Byte();
      def.addrText = in_.Text();
      def.areaName = in_.AreaName(def.areaType);
      def.count = Capped(in_.Int(), kMaxPiecesPerDef * 8 * BlockSizeOrOne(info()));
      defs.append(def);
    }
    QList<ReadVarDef*> pointers;
    for (ReadVarDef& def : defs) pointers.append((in_.Byte() % 32) ? &def : nullptr);
    const int result = RebuildReadList(d(), (in_.Byte() % 16) ? &pointers : nullptr);
    // A refused rebuild (no settings, blockSize below 1) reports 0 and keeps the old plan.
    Require(
        result == d().ReadVarList.size() || (result == 0 && d().ReadVarList.size() == before.read),
        "rebuild result");
    Require(d().WriteVarList.size() == before.write && d().OnceReadVarList.size() == before.once,
            "the rebuild changed another list");
  }

  const FrameInfo* NextFrame() {
    const FrameInfo* pending = d().FrameList.isEmpty() ? nullptr : &d().FrameList.first();
    const FrameInfo* frame = ComCommunication(d());
    if (!info()) {  // without settings nothing is sent, not even a pending frame
      Require(!frame, "a frame returned without settings");
      return frame;
    }
    Require(!pending || frame == pending, "a pending frame was not returned again");
    Require(!frame || frame == &d().FrameList.first(), "returned frame is not the pending one");
    Require(frame || d().FrameList.isEmpty(), "null returned while a frame is pending");
    return frame;
  }

  QByteArray RawReply() { return in_.Bytes(in_.Byte()); }

  // A reply of the expected length with a correct CRC, so that the fuzzer reaches decoding.
  QByteArray FittingReply() {
    return WellFormedReply(d().FrameList.first(), in_.Bytes(in_.Byte()));
  }

  void Reply(const QByteArray& reply) {
    const Sizes before(d());
    int length = reply.size();
    switch (in_.Byte() % 6) {
      case 0:
        length = in_.Int();
        break;
      case 1:
        length = reply.size() + 1;
        break;
      case 2:
        length = d().FrameList.isEmpty() ? 0 : d().FrameList.first().replyLength;
        break;
      default:
        break;
    }
    const bool pending = before.frames > 0;
    const QByteArray* argument = (in_.Byte() % 16) ? &reply : nullptr;
    Require(DataCom(d(), argument, length) == &d().ResultInfo, "DataCom returned another record");
    if (!pending)
      Require(d().ResultInfo.result == kResultAccepted && Sizes(d()) == before, "idle DataCom");
    // A request that ended, completed or given up, leaves no failed attempts to the next one.
    const int code = d().ResultInfo.result;
    const bool accepted = code == kResultAccepted || code == kResultOtherLink;
    const bool ended = accepted ? info() && info()->framesAnswered >= info()->framesExpected
                                : code != kResultRetrying;
    if (pending && info() && ended)
      Require(info()->retryCount == 0, "retries carried over to the next request");
    // A retry is reported with the fields of the request retried, the frame still pending.
    if (pending && info() && code == kResultRetrying) {
      const VarInfo& retried = d().FrameList.first().var;
      const VarInfo& result = d().ResultInfo;
      Require(result.ownerId == retried.ownerId && result.itemId == retried.itemId &&
                  result.areaType == retried.areaType && result.address == retried.address &&
                  result.station == retried.station && result.data.isEmpty(),
              "a retry reported another request");
    }
    Require(d().OnceReadVarList.size() <= before.once && d().WriteVarList.size() <= before.write,
            "DataCom grew a request list");
    Require(d().ReadVarList.size() == before.read, "DataCom changed the cyclic list's length");
  }

  // Reading never writes the mirror and never shortens the caller's array.
  void Get(const Sizes& before) {
    const unsigned areaType = (in_.Byte() & 1) ? in_.Small(0, 13) : in_.Int();
    const QString text = in_.Text();
    const int station = in_.Small(0, 3);
    QByteArray out = in_.Bytes(in_.Byte() % 32);
    const QByteArray original = out;
    const int count = in_.Int();
    const bool withText = in_.Byte() % 16, withOut = in_.Byte() % 16;
    const RegisterMirror mirror = d().mirror;
    const int result = GetRegisterData(d(), areaType, withText ? &text : nullptr, station,
                                       withOut ? &out : nullptr, count);
    Require(result == 0 || result == 1, "GetRegisterData result");
    Require(!ChangedOutsideArea(mirror, d().mirror, -1), "reading changed the mirror");
    Require(out.size() >= original.size(), "reading shortened the output");
    Require(out.size() <= std::max(original.size(), kMaxAreaBytes),
            "the output grew past what any area holds");
    if (result == 0)
      Require(out == original && Sizes(d()) == before, "a refused read changed state");
    Require(d().ReadVarList.size() == before.read && d().WriteVarList.size() == before.write &&
                d().OnceReadVarList.size() == before.once,
            "reading changed a request list");
  }

  void Set(const Sizes& before) {
    const int areaType = (in_.Byte() & 1) ? in_.Small(-1, 13) : in_.Int();
    const QString name = in_.AreaName(areaType), text = in_.Text();
    const int station = in_.Small(0, 3);
    const QByteArray data = in_.Bytes(in_.Byte() % 64);
    const int count = in_.Int();
    const int ownerId = in_.Small(-1, 13), itemId = in_.Small(-1, 3);
    const int mask = in_.Byte();
    if (before.write >= kListCap) return;
    const RegisterMirror mirror = d().mirror;
    const int result =
        SetRegisterData(d(), (mask & 1) ? &name : nullptr, areaType, (mask & 2) ? &text : nullptr,
                        station, (mask & 12) ? &data : nullptr, count, ownerId, itemId);
    Require(result == 0 || result == 1, "SetRegisterData result");
    Require(!ChangedOutsideArea(mirror, d().mirror, areaType), "a write spilled out of its area");
    if (areaType == kAreaX)
      Require(result == 0 && d().WriteVarList.size() == before.write &&
                  !ChangedOutsideArea(mirror, d().mirror, -1),
              "a write to X was taken");
    Require(d().OnceReadVarList.size() == before.once, "a write changed the one-shot list");
    const int added = d().WriteVarList.size() - before.write;
    Require(added >= 0 && added <= kMaxAreaUnits, "one write queued more than its area holds");
    Require(added == 0 || d().WriteVarList.size() <= std::max(before.write, kWriteListBound),
            "writes queued past the write list's bound");
    // A refusal changes nothing, unless the list filled up part way through the write.
    if (result == 0)
      Require((added == 0 || d().WriteVarList.size() == kWriteListBound) &&
                  d().ReadVarList.size() == before.read && d().FrameList.size() == before.frames,
              "a refused write changed state");
    // Every queued piece carries the caller's bytes for all it sends, never invented ones.
    long long queuedBytes = 0;
    for (int i = before.write; i < d().WriteVarList.size(); ++i) {
      const VarInfo& piece = d().WriteVarList.at(i);
      Require(piece.data.size() == (IsBitArea(piece.areaType) ? 1 : 2LL * piece.count),
              "a queued write does not carry its own values");
      queuedBytes += piece.data.size();
    }
    Require(added == 0 || queuedBytes <= data.size(),
            "a write queued more bytes than it was given");
  }

  FuzzInput& in_;
  static std::optional<Zerin_RK27_Series> driver_;
  static ComInfo records_[2];
};

std::optional<Zerin_RK27_Series> Session::driver_;
ComInfo Session::records_[2];

}  // namespace
}  // namespace rk27::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rk27::fuzz::FuzzInput in(data, size);
  rk27::fuzz::Session(in).Run();
  return 0;
}
