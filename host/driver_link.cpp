#include "host/driver_link.h"

#include <algorithm>
#include <mutex>

#include "host/areas.h"
#include "host/request_tracker.h"

namespace rk27host {
namespace {

constexpr int kLinkId = 1;
constexpr int kOwnerId = 0;  // also the offset k of the failure codes
constexpr int kBitsPerByte = 8;
// Halves of a CV32 counter, as the driver counts CV32 requests.
constexpr int kHalvesPerCounter = 2;

// The callback carries only the tag given at registration, which indexes this table.
constexpr int kMaxListeners = 8;
std::mutex listenersMutex;
OneShotListener* listeners[kMaxListeners] = {};

void OnOneShotDone(int notifyTag, int /*ownerId*/, int itemId, int status) {
  OneShotListener* listener = nullptr;
  {
    std::lock_guard<std::mutex> lock(listenersMutex);
    if (notifyTag >= 0 && notifyTag < kMaxListeners) listener = listeners[notifyTag];
  }
  if (listener != nullptr) listener->OneShotDone(itemId, status);
}

int AddListener(OneShotListener* listener) {
  std::lock_guard<std::mutex> lock(listenersMutex);
  for (int tag = 0; tag < kMaxListeners; ++tag) {
    if (listeners[tag] == nullptr) {
      listeners[tag] = listener;
      return tag;
    }
  }
  return -1;
}

void RemoveListener(int tag) {
  std::lock_guard<std::mutex> lock(listenersMutex);
  if (tag >= 0 && tag < kMaxListeners) listeners[tag] = nullptr;
}

// Units of a read request for `units` units. The driver's Modbus read of CV32 asks for count - 1
// counters and its relay read for count / 2 (two halves each), so N counters take N + 1 or 2N;
// every other area counts its own units.
int ReadRequestCount(int areaType, int units, bool relay) {
  if (!IsCounter32Area(areaType)) return units;
  return relay ? kHalvesPerCounter * units : units + 1;
}

// Counters of one CV32 read request as the driver cuts a longer range: as many as blockSize
// request units carry (blockSize - 1 over Modbus, blockSize / 2 over relay), one at least.
int CountersPerRead(int blockSize, bool relay) {
  return std::max(1, relay ? blockSize / kHalvesPerCounter : blockSize - 1);
}

// The count GetRegisterData and SetRegisterData take: CV32 in halves.
int DataCount(const VariableRef& ref) {
  return ref.Units() * (IsCounter32Area(ref.areaType) ? kHalvesPerCounter : 1);
}

QString AreaName(int areaType) {
  return QString::fromLatin1(rk27::kAreas[areaType].name);
}

QString AddressQText(int areaType, int index) {
  return QString::fromStdString(AddressText(areaType, index));
}

// The requests a device write is cut into: one per bit; CV32 in blocks of whole counters (an
// even number of halves, at most blockSize, at least 2); registers in blocks of blockSize.
std::vector<RequestKey> WritePieces(const VariableRef& ref, int station, int blockSize) {
  std::vector<RequestKey> pieces;
  const int units = ref.Units();
  if (IsBitArea(ref.areaType)) {
    for (int i = 0; i < units; ++i) pieces.push_back({station, ref.areaType, ref.index + i, 1});
    return pieces;
  }
  const bool counters = IsCounter32Area(ref.areaType);
  const int perBlock =
      counters ? std::max(kHalvesPerCounter, blockSize - blockSize % 2) / 2 : blockSize;
  for (int done = 0; done < units; done += perBlock) {
    const int n = std::min(perBlock, units - done);
    pieces.push_back(
        {station, ref.areaType, ref.index + done, counters ? n * kHalvesPerCounter : n});
  }
  return pieces;
}

// The requests a one-shot read is cut into: blocks of blockSize request units from the first,
// bit reads in whole bytes from a multiple of 8, CV32 reads in runs of whole counters.
std::vector<RequestKey> OncePieces(const VariableRef& ref, int station, int blockSize, bool relay) {
  if (IsCounter32Area(ref.areaType)) {
    std::vector<RequestKey> pieces;
    const int per = CountersPerRead(blockSize, relay);
    for (int done = 0; done < ref.Units(); done += per) {
      const int counters = std::min(per, ref.Units() - done);
      pieces.push_back({station, ref.areaType, ref.index + done,
                        ReadRequestCount(ref.areaType, counters, relay)});
    }
    return pieces;
  }
  const bool bits = IsBitArea(ref.areaType);
  const int start = bits ? ref.index / kBitsPerByte * kBitsPerByte : ref.index;
  const int units = bits
                        ? (ref.index % kBitsPerByte + ref.Units() + kBitsPerByte - 1) / kBitsPerByte
                        : ref.Units();
  std::vector<RequestKey> pieces;
  for (int i = 0; i * blockSize < units; ++i) {
    pieces.push_back({station, ref.areaType, start + i * blockSize * (bits ? kBitsPerByte : 1),
                      std::min(blockSize, units - i * blockSize)});
  }
  return pieces;
}

}  // namespace

bool RequestKey::operator==(const RequestKey& other) const {
  return station == other.station && areaType == other.areaType && address == other.address &&
         count == other.count;
}

RequestKey KeyOf(const VarInfo& request) {
  return {request.station, request.areaType, request.address, request.count};
}

DriverLink::DriverLink(const DriverApi& api, const DriverSettings& settings)
    : api_(api), settings_(settings) {}

DriverLink::~DriverLink() {
  if (notifyTag_ < 0) return;
  api_.registCallBackFuncIntf(nullptr, 0);
  RemoveListener(notifyTag_);
}

void DriverLink::Attach(OneShotListener* listener) {
  info_.blockSize = settings_.blockSize;
  info_.defaultStation = settings_.defaultStation;
  info_.retryLimit = settings_.retryLimit;
  info_.perVarStation = settings_.perVarStation ? 1 : 0;
  info_.relayMode = settings_.relayMode ? 1 : 0;
  info_.linkId = kLinkId;
  info_.linkMode = rk27::kLinkModeDevice;
  api_.setComInfo(&info_);
  notifyTag_ = AddListener(listener);
  api_.registCallBackFuncIntf(&OnOneShotDone, notifyTag_);
  api_.flashLocalRegister(0, 0, 0);
}

int StationFor(const DriverSettings& settings, const VariableRef& ref) {
  return ref.station >= 0 && settings.perVarStation ? ref.station : settings.defaultStation;
}

int DriverLink::StationOf(const VariableRef& ref) const {
  return StationFor(settings_, ref);
}

bool DriverLink::CheckAddress(const VariableRef& ref, std::string* error) const {
  QString text = AddressQText(ref.areaType, ref.index);
  const int index = api_.plcAddressChangeIntef(static_cast<unsigned>(ref.areaType), &text);
  if (index == ref.index) return true;
  *error = "'" + ref.text + "': the driver converts the address to index " + std::to_string(index) +
           ", not " + std::to_string(ref.index);
  return false;
}

bool ReadableInBlocks(const VariableRef& ref, int blockSize, std::string* error) {
  if (!IsCounter32Area(ref.areaType) || blockSize >= kHalvesPerCounter) return true;
  *error = "'" + ref.text + "': 32-bit counters are read with a block size of 2 or more";
  return false;
}

int DriverLink::PlanReads(const std::vector<VariableRef>& refs) {
  std::vector<ReadVarDef> defs(refs.size());
  QList<ReadVarDef*> list;
  for (size_t i = 0; i < refs.size(); ++i) {
    const VariableRef& ref = refs[i];
    defs[i] = ReadVarDef{};
    defs[i].areaType = static_cast<uint8_t>(ref.areaType);
    defs[i].station = static_cast<uint8_t>(StationOf(ref));
    defs[i].addrText = AddressQText(ref.areaType, ref.index);
    defs[i].areaName = AreaName(ref.areaType);
    defs[i].count = ReadRequestCount(ref.areaType, ref.Units(), settings_.relayMode);
    list.append(&defs[i]);
  }
  return api_.reCreatReadVarList(&list);
}

int DriverLink::PlanReadyReads(const std::vector<RequestKey>& requests) {
  QList<ReadVarDef*> none;
  api_.reCreatReadVarList(&none);  // empties the list
  int planned = 0;
  for (const RequestKey& key : requests) {
    VarInfo var;
    var.ownerId = kOwnerId;
    var.itemId = kCyclicItemId;
    var.kind = rk27::kKindRead;
    var.relayFlag = info_.relayMode;
    var.linkId = kLinkId;
    var.areaName = AreaName(key.areaType);
    var.addrText = AddressQText(key.areaType, key.address);
    var.areaType = key.areaType;
    var.address = key.address;
    var.station = key.station;
    var.count = key.count;
    planned = api_.addListReadVar(&var);
  }
  return planned;
}

bool DriverLink::QueueWrite(const VariableRef& ref, const QByteArray& data, int itemId,
                            std::vector<RequestKey>* pieces) {
  QString name = AreaName(ref.areaType);
  QString text = AddressQText(ref.areaType, ref.index);
  QByteArray bytes = data;
  const int station = StationOf(ref);
  if (api_.setRegisterData(&name, ref.areaType, &text, station, &bytes, DataCount(ref), kOwnerId,
                           itemId) != 1) {
    return false;
  }
  *pieces = WritePieces(ref, station, settings_.blockSize);
  return true;
}

bool DriverLink::QueueOnce(const VariableRef& ref, int itemId, std::vector<RequestKey>* pieces,
                           int* taken) {
  const int station = StationOf(ref);
  VarInfo var;
  var.ownerId = kOwnerId;
  var.itemId = itemId;
  var.kind = rk27::kKindRead;
  var.relayFlag = info_.relayMode;
  var.linkId = kLinkId;
  var.areaName = AreaName(ref.areaType);
  var.addrText = AddressQText(ref.areaType, ref.index);
  var.areaType = ref.areaType;
  var.address = ref.index;
  var.station = station;
  var.count = ReadRequestCount(ref.areaType, ref.Units(), settings_.relayMode);
  // Without a record the call only tells the list's length.
  const int before = api_.addListOnceReadVar(nullptr, 1);
  const int after = api_.addListOnceReadVar(&var, 0);
  pieces->clear();
  *taken = 0;
  if (after <= 0) return false;
  *pieces = OncePieces(ref, station, settings_.blockSize, settings_.relayMode);
  // Pieces beyond what a full list took are lost.
  *taken = std::min(static_cast<int>(pieces->size()), after - before);
  return true;
}

int UnitsCovered(const VarInfo& request, bool relay) {
  if (IsBitArea(request.areaType) && request.kind == rk27::kKindRead) {
    return request.count * kBitsPerByte;
  }
  if (!IsCounter32Area(request.areaType)) return request.count;
  const bool read = request.kind == rk27::kKindRead;
  return read && !relay ? request.count - 1 : request.count / kHalvesPerCounter;
}

QByteArray DriverLink::Values(const VariableRef& ref) const {
  QString name = AreaName(ref.areaType);
  QString text = AddressQText(ref.areaType, ref.index);
  QByteArray out;
  api_.getRegisterData(&name, static_cast<unsigned>(ref.areaType), &text, StationOf(ref), &out,
                       DataCount(ref));
  return out;
}

const FrameInfo* DriverLink::NextFrame() {
  return api_.comCommunication();
}

const VarInfo& DriverLink::TakeReply(QByteArray* reply) {
  return *api_.dataCom(reply, reply->size());
}

std::string RequestText(const VarInfo& request, bool relay) {
  const int areaType = request.areaType;
  if (!IsArea(areaType)) {
    return "area " + std::to_string(areaType) + " index " + std::to_string(request.address);
  }
  const bool bits = IsBitArea(areaType) && request.kind == rk27::kKindRead;
  const int units = UnitsCovered(request, relay);
  std::string text = UnitName(areaType, request.address);
  if (units != 1 || bits) text += ":" + std::to_string(units) + (bits ? " bits" : "");
  return text;
}

}  // namespace rk27host
