// Turns a fuzzer's byte string into the arguments of driver calls.
//
// Every taker is total: once the input is used up it yields zeros and empty values, so any input,
// however short, decodes into a valid sequence of calls.
#ifndef ZERIN_RK27_FUZZ_FUZZ_INPUT_H
#define ZERIN_RK27_FUZZ_FUZZ_INPUT_H

#include <QByteArray>
#include <QString>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace rk27::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }

  uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }

  uint32_t Raw32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
    return value;
  }

  // A value in [lo, hi].
  int Small(int lo, int hi) { return lo + static_cast<int>(Byte() % (hi - lo + 1)); }

  // An integer argument: mostly the values at which bounds and signs turn, sometimes raw bits.
  int Int() {
    static constexpr int kEdges[] = {0,
                                     1,
                                     -1,
                                     2,
                                     5,
                                     8,
                                     12,
                                     32,
                                     255,
                                     256,
                                     1023,
                                     1024,
                                     8000,
                                     INT_MAX,
                                     -8,
                                     -32,
                                     INT_MIN,
                                     0x10000,
                                     INT_MAX / 2 + 1};
    constexpr int kEdgeCount = sizeof(kEdges) / sizeof(kEdges[0]);
    const int selector = Byte() % (kEdgeCount + 3);
    if (selector < kEdgeCount) return kEdges[selector];
    if (selector == kEdgeCount) return Byte();
    if (selector == kEdgeCount + 1) return static_cast<int16_t>((Byte() << 8) | Byte());
    return static_cast<int>(Raw32());
  }

  // An address text: a number in any range, one in the areas' own ranges, raw Latin-1 or empty.
  QString Text() {
    switch (Byte() % 4) {
      case 0:
        return QString::number(Int());
      case 1:
        return QString::number((Byte() << 8 | Byte()) % 8600);
      case 2:
        return QString::fromLatin1(Bytes(Byte() % 12));
      default:
        return QString();
    }
  }

  // An area name: the right one for `areaType`, another area's, or text the builders do not know.
  QString AreaName(int areaType) {
    static const char* const kNames[] = {"X", "Y",  "M",  "SM", "S",    "T", "C",
                                         "D", "SD", "TV", "CV", "CV32", "d", "D "};
    constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);
    const int selector = Byte() % 8;
    if (selector < 6 && areaType >= 0 && areaType < 12)
      return QString::fromLatin1(kNames[areaType]);
    if (selector < 7) return QString::fromLatin1(kNames[Byte() % kNameCount]);
    return QString::fromLatin1(Bytes(Byte() % 5));
  }

  QByteArray Bytes(size_t length) {
    if (length > size_ - pos_) length = size_ - pos_;
    QByteArray out(reinterpret_cast<const char*>(data_ + pos_), static_cast<int>(length));
    pos_ += length;
    return out;
  }

  QByteArray Rest() { return Bytes(size_ - pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace rk27::fuzz

#endif
