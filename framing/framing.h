// Request framing: one request becomes one Modbus RTU or relay frame on FrameList.
//
// Every builder takes the head request of its list (which stays in the list), appends at most one
// FrameInfo and is called with listMutex held and FrameList empty.
#ifndef ZERIN_RK27_FRAMING_H
#define ZERIN_RK27_FRAMING_H

#include <cstdint>

#include "driver/driver_state.h"

namespace rk27 {

// CRC-16 of Modbus RTU (initial 0xFFFF, reflected polynomial 0xA001, no final XOR).
uint16_t ModbusCrc16(const uint8_t* bytes, uint16_t length);

// Modbus start address of a unit, in 32-bit arithmetic; frames carry its low 16 bits.
int ModbusStartAddress(int areaType, int address);

// Appends a copy of `frame` to FrameList.
void AppendFrame(Zerin_RK27_Series& driver, const FrameInfo& frame);

void BuildModbusReadRequest(Zerin_RK27_Series& driver, const VarInfo& var);
void BuildModbusWriteRequest(Zerin_RK27_Series& driver, const VarInfo& var);

// Sum of the first `length` bytes, each unsigned; relay frames carry its low 8 bits.
uint32_t ByteSum(const uint8_t* bytes, uint16_t length);

void BuildRelayReadRequest(Zerin_RK27_Series& driver, const VarInfo& var);
void BuildRelayWriteRequest(Zerin_RK27_Series& driver, const VarInfo& var);

}  // namespace rk27

#endif
