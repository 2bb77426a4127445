// The driver's whole interface: the records it shares with the host, the numbers of the contract
// and the thirteen exported functions. docs/integration.md walks a host through them.
//
// The host compiles against this header too: field order and widths are binding. On the host's
// 32-bit target every QString and QByteArray member is one pointer (4 bytes) wide.
//
// One driver per loaded library. Loading the library builds its one driver instance (empty lists,
// a zeroed mirror); unloading destroys it. There is no handle: every export works on that
// instance, and loading the same file again returns the same copy. A host that serves two lines
// loads two copies under different file names (copies, not links), each with RTLD_LOCAL. Not
// dlmopen: it loads a second Qt and C library, and the QString and QByteArray members that cross
// the boundary are then freed by the other heap.
//
// Threads and locks. One exchange thread calls ComCommunication and DataCom, one after the other,
// and no other thread may call them; the callback runs on it. Any thread may call GetRegisterData,
// SetRegisterData, AddListWriteVar, AddListOnceReadVar and PLCAddressChangeIntef at any time. Two
// non-recursive mutexes inside the driver: listMutex guards the request lists, mirrorMutex the
// register mirror and the data items; where both are held, listMutex comes first. SetComInfo,
// RegistCallBackFuncIntf and AddListReadVar take no lock and belong to the set-up, before the
// exchange loop starts or while it is paused; ReCreatReadVarList takes listMutex and may also run
// later, from any thread but the callback's.
//
// Units and byte order. Areas 0-6 count bits, 7-10 16-bit values, 11 (CV32) 32-bit counters;
// exceptions are named at each export. Towards the host, 16- and 32-bit values are least
// significant byte first and bits are one byte each (1 set, 0 clear). On the wire every field is
// most significant byte first except the Modbus CRC; a CV32 counter is two registers, the low half
// first. Nothing reads or writes outside an area: GetRegisterData and SetRegisterData refuse a
// range not wholly inside its area, and units of a request or reply beyond the end are skipped.
//
// Returned pointers point into the driver and are never freed by the host. The FrameInfo from
// ComCommunication is valid until the next DataCom, which removes it unless it retries it (then
// ComCommunication returns it again); the ResultInfo from DataCom is valid until the next
// DataCom, which overwrites it. Copy what you need before the next DataCom.
//
// What cannot be changed (the installed HMI runtime relies on it):
// - CV32 counting: GetRegisterData and SetRegisterData count CV32 in 16-bit halves, two per
//   counter (an odd count loses its last half); a Modbus read request of count c asks for c - 1
//   counters and a relay read for c / 2, so N counters are read with count N + 1 (Modbus) or 2N
//   (relay). ReCreatReadVarList and AddListOnceReadVar cut a CV32 range in those counters: each
//   request reads whole counters, at most blockSize - 1 (Modbus) or blockSize / 2 (relay) and one
//   at least, and together they read every counter the range names; a count that names none
//   plans nothing, and no CV32 read frame asks for fewer than one counter.
// - ComInfo.cycleDone turns 1 at the end of the request that completes one more than
//   ReadVarList's length of own-link requests in a row without a failure (writes and one-shot
//   reads count too), or when ComCommunication finds nothing to send; every failed exchange and
//   ReCreatReadVarList clear it and restart the count, nothing else does. A host paces its passes
//   by setting it to 0 itself after each pass.
// - The callback reports one-shot reads (not cyclic reads, not answered writes), once per
//   requester (ownerId, itemId) when its last queued piece is done. The purge after a give-up
//   reports too: every requester of the own link whose queued one-shot reads or writes it drops
//   is told once, as failed (unless the give-up itself has just told it).
// - One driver per loaded library, as above.
#ifndef ZERIN_RK27_RECORDS_H
#define ZERIN_RK27_RECORDS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#define RK27_EXPORT __attribute__((visibility("default")))

// Numbers of the binary contract. Hosts and the driver use these names instead of bare numbers.
namespace rk27 {

// VarInfo.areaType, ReadVarDef.areaType and the areaType arguments of the exports. Address texts
// are the number alone in the PLC's numbering: "17" is X15 (octal), "8000" is SM0, "200" is the
// first CV32 counter. kAreas below gives each area's size, numbering start and radix.
enum AreaType {
  kAreaX = 0,  // inputs, bits, octal numbering
  kAreaY = 1,  // outputs, bits, octal numbering
  kAreaM = 2,
  kAreaSM = 3,  // numbered from 8000
  kAreaS = 4,
  kAreaT = 5,
  kAreaC = 6,
  kAreaD = 7,
  kAreaSD = 8,  // numbered from 8000
  kAreaTV = 9,
  kAreaCV = 10,
  kAreaCV32 = 11,  // 32-bit counters, numbered from 200
  kAreaCount = 12
};

enum class UnitKind { kBit, kWord, kDoubleWord };

struct AreaInfo {
  const char* name;  // VarInfo.areaName and the PLC's prefix
  UnitKind unit;
  int units;        // number of units in the area
  int bufferBytes;  // size of its mirror buffer
  int firstNumber;  // number of unit 0 in the PLC's numbering
  int radix;        // of the address texts: 8 or 10
};

// Indexed by area number.
inline constexpr AreaInfo kAreas[kAreaCount] = {
    {"X", UnitKind::kBit, 256, 32, 0, 8},         {"Y", UnitKind::kBit, 256, 32, 0, 8},
    {"M", UnitKind::kBit, 8000, 1000, 0, 10},     {"SM", UnitKind::kBit, 512, 64, 8000, 10},
    {"S", UnitKind::kBit, 4096, 512, 0, 10},      {"T", UnitKind::kBit, 512, 64, 0, 10},
    {"C", UnitKind::kBit, 256, 32, 0, 10},        {"D", UnitKind::kWord, 8000, 16000, 0, 10},
    {"SD", UnitKind::kWord, 512, 1024, 8000, 10}, {"TV", UnitKind::kWord, 512, 1024, 0, 10},
    {"CV", UnitKind::kWord, 200, 400, 0, 10},     {"CV32", UnitKind::kDoubleWord, 56, 224, 200, 10},
};

// The index PLCAddressChangeIntef returns for a text that is not a number in the area's radix, or
// one below the area's numbering start. Every export that takes an address text rejects it.
inline constexpr int kInvalidAddress = -1;

// VarInfo.kind.
enum RequestKind { kKindRead = 0, kKindWrite = 1 };

// ComInfo.linkMode that makes SetRegisterData write to the device; any other value writes to the
// mirror only.
inline constexpr int kLinkModeDevice = 2;

// FrameInfo.replyLength values that are not a byte count.
inline constexpr int kReplyNone = 0;
inline constexpr int kReplyAnyLength = -1;

// Last argument of CallBackFunc: the last exchange of the requester's reads succeeded, or its
// request was given up.
enum CallbackStatus { kCallbackDone = 1, kCallbackFailed = 2 };

// VarInfo.result as DataCom reports it. A failure code is a family plus k, k being the request's
// ownerId when it lies in 0..kResultOwnerSlots-1 and 0 otherwise; a reply on another link adds
// kResultOtherLink. Failure codes come only when a request is given up, after retryLimit retries;
// the driver has then dropped the queued writes and one-shot reads of the request's station (of
// every station while perVarStation is 0) and told their requesters, as failed, through the
// callback. ResultCode(kResultNoReply, 5, false) is 46.
enum ResultCodes {
  kResultRetrying = 0,      // the exchange failed and the frame stays pending for a resend
  kResultAccepted = 1,      // a reply on the driver's link was accepted
  kResultBadReply = 11,     // family: the reply has the expected length but fails its check
  kResultNoReply = 41,      // family: no reply although one was expected
  kResultWrongLength = 71,  // family: the reply length differs from the expected one
  kResultOtherLink = 100    // added for a request of another link; alone: accepted there
};
inline constexpr int kResultOwnerSlots = 12;

inline constexpr int ResultCode(int family, int ownerId, bool otherLink) {
  return family + (ownerId >= 0 && ownerId < kResultOwnerSlots ? ownerId : 0) +
         (otherLink ? kResultOtherLink : 0);
}

}  // namespace rk27

// Settings and counters owned by the host and shared by pointer (SetComInfo). The driver uses
// these nineteen fields; whatever the host places after them is its own. The driver reads each
// setting when it needs it, without a lock, so a change takes effect at the next use; change
// settings from the exchange thread or while the loop is paused. "Driver writes" fields are
// written on the exchange thread (ComCommunication, DataCom) unless stated.
struct ComInfo {
  int hostWord1;  // host's own; never touched
  int hostWord2;  // host's own; never touched
  int hostWord3;  // host's own; never touched
  int hostWord4;  // host's own; never touched
  // Largest number of units in one request: bytes of 8 bits in bit-area reads, 16-bit values,
  // CV32 halves in writes (bit writes go one bit per request). Read by the planning, the one-shot
  // reads and device writes; must be above 0, else those calls return 0 and queue nothing.
  int blockSize;
  int hostWord6;       // host's own; never touched
  int defaultStation;  // read: station of every request while perVarStation is 0; 0 broadcasts
  // Read by DataCom: a failed exchange is retried this many times before the request is given up,
  // so each request goes out at most retryLimit + 1 times.
  int retryLimit;
  // Driver writes (DataCom): failed attempts of the request in flight; back to 0 when a request
  // completes or is given up.
  int retryCount;
  // Read at every use: non-zero gives every request its own station and keeps values per station
  // (data items); 0 sends everything to defaultStation and keeps one register mirror.
  int perVarStation;
  int resetOnAttach1;  // driver writes 0 in SetComInfo; otherwise unused
  // Driver writes when it builds a request: framesExpected its frames (1), framesAnswered 0, then
  // +1 per accepted reply. A relay write leaves both as they were.
  int framesExpected;
  int framesAnswered;
  int resetOnAttach2;  // driver writes 0 in SetComInfo; otherwise unused
  int relayMode;       // read when a request is built: non-zero builds relay frames, 0 Modbus RTU
  // Read: the link this driver serves. Replies to requests whose VarInfo.linkId equals it are
  // decoded into the mirror and notified; others are only checked (code 100 or 1xx failures).
  // Requests the driver makes itself carry it.
  int linkId;
  // Read by SetRegisterData: kLinkModeDevice (2) queues writes for the PLC; any other value writes
  // the mirror only.
  int linkMode;
  // Driver writes 1 on the exchange thread when a pass is complete and 0 on every failed exchange
  // and in ReCreatReadVarList; the host reads it and sets it back to 0 to time its next pass (see
  // the top of this file).
  int cycleDone;
  int notifyTag;  // read: first argument of every callback
};

// One read or write request on one range of one register area. The host passes it to the list
// exports, which store copies; the driver copies it into every FrameInfo and into ResultInfo.
struct VarInfo {
  int ownerId = 0;    // requester key, passed back by the callback; 0-11 is the k of the codes
  int itemId = 0;     // second requester key, with ownerId
  int kind = 0;       // kKindRead or kKindWrite; decides how a valid reply is taken
  int relayFlag = 0;  // relayMode when the driver made the request; not read
  int linkId = 0;     // the link of the request, compared with ComInfo.linkId
  int result = 0;     // the result code, filled in ResultInfo only
  QString areaName;   // "X" ... "CV32"; carried, never read: areaType decides every frame
  QString addrText;   // address text as the host gave it; not read once converted
  int areaType = 0;   // AreaType
  int address = 0;    // index of the first unit within the area (bit number in bit areas)
  int station = 0;    // Modbus station; 0 is a broadcast that expects no reply
  // Units: bit-area reads count bytes of 8 bits from a multiple of 8, bit-area writes one bit;
  // 16-bit areas count values; CV32 writes count halves, CV32 reads as at the top of this file.
  int count = 0;
  int param1 = 0;   // carried in relay frames; 0 in requests the driver makes
  int param2 = 0;   // as param1
  QByteArray data;  // write payload: one byte per bit (1 sets), values least significant first
};

// One built request frame with the reply it expects; ComCommunication returns the driver's own
// element, valid until the next DataCom. Read it, never change it.
struct FrameInfo {
  QByteArray bytes;     // the request to transmit
  int sendLength = 0;   // bytes of `bytes` to transmit
  int replyLength = 0;  // bytes of the complete reply; kReplyNone: none; kReplyAnyLength: any
  int dataOffset = 0;   // where the payload starts in the reply (3 for reads)
  int dataLen = 0;      // payload bytes in the reply
  VarInfo var;          // copy of the request
  int hostWord1 = 0;    // neither set nor read by the driver
  int hostWord2 = 0;
  int hostWord3 = 0;
};

// One register value kept per station, area and address while perVarStation is set; internal to
// the driver, the host reads values through GetRegisterData.
struct DataItem {
  int station = 0;
  int areaType = 0;
  int address = 0;
  QByteArray value;
};

// The host's description of one cyclically read variable, for ReCreatReadVarList; only read.
struct ReadVarDef {
  uint8_t hostByte0;     // not read
  uint8_t areaType;      // AreaType
  uint8_t station;       // used only while perVarStation is set
  uint8_t hostBytes[5];  // not read
  QString addrText;      // address text in the PLC's numbering
  QString areaName;      // copied into the planned requests; the frames follow areaType
  int count;  // bits in areas 0-6, values in 7-10; CV32 as at the top of this file (N + 1 or 2N)
};

extern "C" {
// Notification of a requester's finished one-shot reads, or of its queued work dropped after a
// give-up (then failed): (ComInfo.notifyTag, ownerId, itemId, CallbackStatus). It runs on the
// exchange thread inside DataCom while listMutex is held: it must return quickly and must not call
// ComCommunication, DataCom, AddListWriteVar, AddListOnceReadVar, ReCreatReadVarList or a queuing
// SetRegisterData (they would deadlock). Hand the event to another thread instead.
typedef void (*CallBackFunc)(int notifyTag, int ownerId, int itemId, int status);

// Hands the driver the host's settings record, which it keeps by pointer and reads and writes in
// place until the next SetComInfo or the unload: keep it alive that long. Clears resetOnAttach1
// and resetOnAttach2; lists, counters and mirror carry on unchanged. No lock. Call it first:
// before it, ComCommunication returns null and DataCom, AddListOnceReadVar, ReCreatReadVarList,
// GetRegisterData and SetRegisterData return 0 (DataCom: ResultInfo with code 1) and do nothing.
RK27_EXPORT void SetComInfo(ComInfo* info);

// Stores the one notification function (null: none) and a tag that the driver keeps but never
// uses; the callback's first argument is ComInfo.notifyTag. No lock; set it before the loop runs.
RK27_EXPORT void RegistCallBackFuncIntf(CallBackFunc callback, int tag);

// Always 1; the driver needs no time to get ready. Any thread, no lock.
RK27_EXPORT int QueryFinishFlag();

// Stores three values of the host's own (the HMI's local registers) and returns c. Nothing in the
// driver reads them; the runtime calls it once during set-up. No lock, needs no settings.
RK27_EXPORT int FlashLocalRegister(int a, int b, int c);

// Exchange thread only. Returns the frame to transmit next, or null when there is nothing to send
// now (ask again later; an idle call also ends the bursts below and sets cycleDone). While a
// frame is pending (its reply not yet accepted or given up) it returns that same frame again, so
// a failed exchange is resent by sending what it returns. Otherwise it builds the next request,
// taking up to five writes in a row, then up to five one-shot reads, then one cyclic read, under
// listMutex (and mirrorMutex after it, for a write's value). The pointer is valid until the next
// DataCom; never free or change it.
RK27_EXPORT FrameInfo* ComCommunication();

// Exchange thread only. Hands over the reply to the pending frame: `length` bytes of `reply` as
// received, 0 when nothing came before the host's timeout. The reply must have the frame's
// replyLength and a valid CRC; in Modbus RTU mode on the driver's own link it must also answer
// its own request: the same station and function code, a read's byte count equal to dataLen, a
// write's echo of the frame's address and value (function 5, 6) or quantity (16). That refuses a
// late or repeated reply that differs from the pending frame in one of those fields. RTU carries
// no transaction id, so a late reply to an earlier read of the same station, function code and
// byte count (D200:4 answering D100:4) cannot be told from the right one and is decoded as this
// request's values. The host keeps such replies out: after a timeout it sends the next frame
// only once the line has been silent longer than a late reply can take, dropping what came
// meanwhile, and it holds the values of a request as uncertain when a frame arrived where no reply
// was due. An accepted read is decoded into the mirror under mirrorMutex. Returns ResultInfo, the
// same record every call, valid until the next DataCom: result is a ResultCodes value; with a code
// other than 0 the other fields describe the request that ended (data empty), with 0 the request
// being retried. 0 means: resend the frame that the next ComCommunication returns. 1 or 100:
// accepted. 11 + k ... 171 + k: given up after retryLimit retries; the frame is gone, the station's
// queued work dropped and its requesters told (callback, failed). Called with no frame pending it
// returns code 1 and changes nothing.
RK27_EXPORT VarInfo* DataCom(QByteArray* reply, int length);

// Set-up only (no lock): appends a copy of a ready request, address already an index and count in
// request units, to the cyclic read list. Returns the list's new length.
RK27_EXPORT int AddListReadVar(VarInfo* var);

// Queues a copy of a ready write request (address an index, count in request units, data as in
// VarInfo) under listMutex; any thread. A write to X (the PLC's inputs) is never queued, forced or
// not. An unforced write of the same station, area, address and count as a queued one (not the one
// in flight) replaces it in its place; a new one is appended while the write list holds fewer than
// 255 entries, else dropped. force 1 always appends. Returns the write list's length after the call
// (unchanged after a replacement or a drop).
RK27_EXPORT int AddListWriteVar(VarInfo* var, int force);

// Queues a one-shot read; any thread, listMutex for the queueing. With direct 1 the record is
// queued as it is (address an index, count in request units). Otherwise addrText is converted
// (kInvalidAddress: returns 0, nothing queued), the record is updated in place (station from
// defaultStation unless perVarStation, param1 and param2 0, bit reads widened to whole bytes from a
// multiple of 8, count in bytes there) and cut into pieces of blockSize units (CV32 in whole
// counters, as at the top of this file); a piece already queued for the same requester is skipped,
// and the list takes at most 1024 entries. The callback reports the requester once its last piece
// is done. Returns the one-shot list's length, or 0 for an invalid address.
RK27_EXPORT int AddListOnceReadVar(VarInfo* var, int direct);

// Replaces the cyclic read list with a plan for the host's variables (only read): variables of
// one area merged into block reads of at most blockSize units at defaultStation, or, with
// perVarStation, each at its own station cut to blockSize. Variables with an invalid address (or,
// merged, an area above 11) are left out. Unless defs is empty it restarts the pass count
// (cycleDone 0). Takes listMutex for the whole call: call it during set-up or from a screen
// thread, never from the callback. Returns the number of planned requests; 0: nothing is polled.
RK27_EXPORT int ReCreatReadVarList(QList<ReadVarDef*>* defs);

// Copies values out of the mirror (or, with perVarStation, out of `station`'s data items) into
// *out, starting at the unit that addrText names: count bits (one byte each, 1 or 0), 16-bit values
// (2 bytes each) or CV32 halves (4 bytes per whole counter), least significant byte first. *out
// grows to take them and keeps any bytes beyond; it is never shortened. Never waits for the line:
// values are those of the last accepted reply or of a write on its way (taken back if it is not
// done), 0 before any. Any thread; mirrorMutex for the copy. areaName is not read. Returns 1 (also
// for a count below 1 at a unit of the area: nothing copied), or 0 with *out untouched for an
// invalid address, an area outside 0-11, a null out, or a range not wholly inside its area (D7999
// with count 2, or a CV32 count whose last half names a counter past CV255).
RK27_EXPORT int GetRegisterData(QString* areaName, unsigned int areaType, QString* addrText,
                                int station, QByteArray* out, int count);

// Writes count units of *data from the unit that addrText names: bits (one byte each, 1 sets, any
// other value clears), 16-bit values (2 bytes each) or CV32 halves (2 bytes each, a counter 4
// bytes), least significant byte first. With linkMode 2 (device path) the write is queued for the
// PLC through AddListWriteVar (listMutex): one request per bit, blocks of blockSize values, CV32
// blocks of whole counters. The mirror takes the values when their frame is built (at once while
// exchanges fail) and gives them back when the write is not done (given up, dropped by the purge
// after a give-up, replaced by a later write of its range before it went out): its units then read
// as before it, or as the latest reply that read them since. Otherwise only the mirror (or the
// station's data items) changes, at once (mirrorMutex). ownerId and itemId tag the requests. Any
// thread, not the callback. Returns 1 when everything was queued or written (a count below 1 at a
// unit of the area: nothing to do); 0 with nothing queued or written for an invalid address, for X
// (the PLC's inputs, on either path and for any count), an area outside 0-11, a range not wholly
// inside its area, or data shorter than count needs on the device path; 0 as well when a piece did
// not fit the write list (the pieces before it stay queued).
RK27_EXPORT int SetRegisterData(QString* areaName, int areaType, QString* addrText, int station,
                                QByteArray* data, int count, int ownerId, int itemId);

// Converts an address text of the area (see AreaType) to the index within the area:
// "17" in X gives 15, "8001" in SM gives 1, "200" in CV32 gives 0. Returns kInvalidAddress for a
// text that is not a number in the area's radix or lies below the area's numbering start; no upper
// bound is applied. Any thread, no lock, no settings needed.
RK27_EXPORT int PLCAddressChangeIntef(unsigned int areaType, QString* addrText);
}

#endif
