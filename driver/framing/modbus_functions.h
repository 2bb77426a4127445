// The Modbus RTU function codes the driver sends, shared by the builders and the reply check.
#ifndef ZERIN_RK27_MODBUS_FUNCTIONS_H
#define ZERIN_RK27_MODBUS_FUNCTIONS_H

namespace rk27 {

enum ModbusFunction {
  kReadCoils = 1,
  kReadHoldingRegisters = 3,
  kWriteSingleCoil = 5,
  kWriteSingleRegister = 6,
  kWriteMultipleRegisters = 16
};

inline constexpr bool IsModbusRead(int function) {
  return function == kReadCoils || function == kReadHoldingRegisters;
}

}  // namespace rk27

#endif
