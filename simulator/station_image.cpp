/*
 * Keeps one station's coils and holding registers in a libmodbus mapping, allocated and preset on
 * construction and freed on destruction. Callers use Modbus addresses: a coil address indexes its
 * table directly, while a register address is first shifted by RegisterSlot. No lock is taken
 * here, so threads sharing an image need one of their own.
 */
#include "simulator/station_image.h"

#include <new>

#include "simulator/address_map.h"

namespace rk27sim {
namespace {

constexpr int kRegisterCount = kRegisterEnd - kFirstRegister;

// Index into tab_registers, or -1 outside the map: kFirstRegister gives 0, and kRegisterEnd, being
// exclusive, gives -1.
int RegisterSlot(int address) {
  const int slot = address - kFirstRegister;
  return slot >= 0 && slot < kRegisterCount ? slot : -1;
}

bool IsCoil(int address) {
  return address >= 0 && address < kCoilCount;
}

int Address(int areaType, int index) {
  return ModbusAddress(areaType, index).value_or(-1);
}

}  // namespace

StationImage::StationImage()
    : mapping_(modbus_mapping_new_start_address(0, kCoilCount, 0, 0, kFirstRegister, kRegisterCount,
                                                0, 0)) {
  if (!mapping_) throw std::bad_alloc();
  Preset();
}

StationImage::~StationImage() {
  modbus_mapping_free(mapping_);
}

bool StationImage::Coil(int address) const {
  return IsCoil(address) && mapping_->tab_bits[address] != 0;
}

uint16_t StationImage::Register(int address) const {
  const int slot = RegisterSlot(address);
  return slot < 0 ? 0 : mapping_->tab_registers[slot];
}

void StationImage::SetCoil(int address, bool on) {
  if (IsCoil(address)) mapping_->tab_bits[address] = on ? 1 : 0;
}

void StationImage::SetRegister(int address, uint16_t value) {
  const int slot = RegisterSlot(address);
  if (slot >= 0) mapping_->tab_registers[slot] = value;
}

// Recognisable values for a first look: D100..D109 hold 100..109, X0..X7 the pattern 0xA5 and
// the first two 32-bit counters values that use both halves.
void StationImage::Preset() {
  for (int i = 0; i < 10; ++i) SetRegister(Address(7, 100 + i), static_cast<uint16_t>(100 + i));
  // Bit 0 goes to X0, so 0xA5 (binary 10100101) turns on X0, X2, X5 and X7.
  for (int bit = 0; bit < 8; ++bit) SetCoil(Address(0, bit), (0xA5 >> bit) & 1);
  const uint32_t counters[] = {100000, 0x12345678};
  for (int i = 0; i < 2; ++i) {
    // The low word comes first: 0x12345678 is stored as 0x5678, then 0x1234 at the next address.
    SetRegister(Address(kCv32Area, i), static_cast<uint16_t>(counters[i] & 0xFFFF));
    SetRegister(Address(kCv32Area, i) + 1, static_cast<uint16_t>(counters[i] >> 16));
  }
}

}  // namespace rk27sim
