/*
 * Runs libmodbus's reply functions on the pipe's context and empties the pipe after each call, so
 * that no reply's bytes mix with the next one's.
 */
#include "simulator/reply_builder.h"

namespace rk27sim {

std::vector<uint8_t> ReplyBuilder::Reply(const uint8_t* request, int length,
                                         modbus_mapping_t* mapping) {
  modbus_reply(pipe_.Context(), request, length, mapping);
  return pipe_.TakeAll();
}

std::vector<uint8_t> ReplyBuilder::Exception(const uint8_t* request, unsigned exceptionCode) {
  modbus_reply_exception(pipe_.Context(), request, exceptionCode);
  return pipe_.TakeAll();
}

}  // namespace rk27sim
