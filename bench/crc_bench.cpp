// The driver's CRC-16 against the classic implementation with one 256-entry table, on a read
// request (6 bytes before the CRC), a reply of 32 registers (67) and a long block (256).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framing/framing.h"

namespace {

// The reference: one table lookup and one shift per byte.
class TableCrc16 {
 public:
  TableCrc16() {
    for (int byte = 0; byte < 256; ++byte) {
      uint16_t crc = static_cast<uint16_t>(byte);
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
      table_[byte] = crc;
    }
  }
  uint16_t operator()(const uint8_t* bytes, uint16_t length) const {
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i)
      crc = static_cast<uint16_t>((crc >> 8) ^ table_[(crc ^ bytes[i]) & 0xFF]);
    return crc;
  }

 private:
  std::array<uint16_t, 256> table_{};
};

std::vector<uint8_t> Message(int64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

template <typename Crc>
void RunCrc(benchmark::State& state, const Crc& crc) {
  const std::vector<uint8_t> bytes = Message(state.range(0));
  const auto length = static_cast<uint16_t>(bytes.size());
  for (auto _ : state) {
    // The message escapes, so the CRC is computed afresh every time.
    benchmark::DoNotOptimize(bytes.data());
    benchmark::DoNotOptimize(crc(bytes.data(), length));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ModbusCrc16(benchmark::State& state) {
  RunCrc(state, rk27::ModbusCrc16);
  const std::vector<uint8_t> bytes = Message(state.range(0));
  const auto length = static_cast<uint16_t>(bytes.size());
  if (rk27::ModbusCrc16(bytes.data(), length) != TableCrc16()(bytes.data(), length))
    state.SkipWithError("differs from the table CRC");
}

void BM_TableCrc16(benchmark::State& state) {
  RunCrc(state, TableCrc16());
}

BENCHMARK(BM_ModbusCrc16)->Arg(6)->Arg(67)->Arg(256);
BENCHMARK(BM_TableCrc16)->Arg(6)->Arg(67)->Arg(256);

}  // namespace
