// What an integrator without the driver writes: a libmodbus RTU master that reads each screen
// variable with a request of its own (modbus_read_bits for the bit areas, modbus_read_registers
// for the word areas), pass after pass, and reports what went over the line. With --merge it polls
// the way SCADA drivers do: the ranges of one area in rising order, merged across gaps of up to
// 10 registers or 80 bits while a request stays within 125 registers or 2000 bits.
//
//   libmodbus_master DEVICE [--baud N] [--parity N|E|O] [--stop N] [--station N] [--passes N]
//                    [--merge] VARIABLE...
//
// VARIABLE as rk27poll takes it (D100:4, M0:16, X17, CV10). Prints one JSON object.
#include <modbus/modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/register_areas.h"
#include "framing/framing.h"
#include "host/variable_ref.h"

namespace {

struct Options {
  std::string device;
  int baud = 115200;
  char parity = 'N';
  int stopBits = 1;
  int station = 1;
  int passes = 3;
  bool merge = false;
  std::vector<rk27host::VariableRef> variables;
};

// One variable's request: Modbus start address, quantity, and the bytes each way on the line.
struct Request {
  int areaType;
  bool bits;
  int address;
  int quantity;
  int bytesOut;
  int bytesIn;
};

Request RequestFor(const rk27host::VariableRef& var) {
  const bool bits = rk27::IsBitArea(var.areaType);
  // A 32-bit counter is a pair of registers.
  const int quantity = var.areaType == rk27::kAreaCV32 ? 2 * var.Units() : var.Units();
  const int payload = bits ? (quantity + 7) / 8 : 2 * quantity;
  // Request: station, function, address, quantity, CRC. Reply: station, function, byte count,
  // payload, CRC.
  return {var.areaType, bits, rk27::ModbusStartAddress(var.areaType, var.index),
          quantity,     8,    5 + payload};
}

constexpr int kMergeGapRegisters = 10;
constexpr int kMergeGapBits = 80;
constexpr int kMostRegisters = 125;
constexpr int kMostBits = 2000;

// The SCADA way: each area's ranges in rising order, a request extended over the next range while
// the gap and the whole stay within the limits.
std::vector<Request> Merged(std::vector<Request> requests) {
  std::sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) {
    return std::tie(a.areaType, a.address) < std::tie(b.areaType, b.address);
  });
  std::vector<Request> out;
  for (const Request& r : requests) {
    if (!out.empty() && out.back().areaType == r.areaType) {
      Request& open = out.back();
      const int end = open.address + open.quantity;
      const int gap = r.address - end;
      const int span = std::max(end, r.address + r.quantity) - open.address;
      if (gap <= (r.bits ? kMergeGapBits : kMergeGapRegisters) &&
          span <= (r.bits ? kMostBits : kMostRegisters)) {
        open.quantity = span;
        open.bytesIn = 5 + (r.bits ? (span + 7) / 8 : 2 * span);
        continue;
      }
    }
    out.push_back(r);
  }
  return out;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--baud" && hasValue) {
      options->baud = std::atoi(argv[++i]);
    } else if (arg == "--parity" && hasValue) {
      options->parity = argv[++i][0];
    } else if (arg == "--stop" && hasValue) {
      options->stopBits = std::atoi(argv[++i]);
    } else if (arg == "--station" && hasValue) {
      options->station = std::atoi(argv[++i]);
    } else if (arg == "--merge") {
      options->merge = true;
    } else if (arg == "--passes" && hasValue) {
      options->passes = std::atoi(argv[++i]);
    } else if (options->device.empty()) {
      options->device = arg;
    } else {
      rk27host::VariableRef spec;
      std::string error;
      if (!rk27host::ParseVariableRef(arg, false, &spec, &error)) {
        std::fprintf(stderr, "libmodbus_master: %s\n", error.c_str());
        return false;
      }
      options->variables.push_back(spec);
    }
  }
  return !options->device.empty() && !options->variables.empty() && options->passes > 0;
}

// One request; false when libmodbus reports a failure.
bool Read(modbus_t* context, const Request& request, std::vector<uint8_t>* bits,
          std::vector<uint16_t>* registers) {
  if (request.bits) {
    bits->resize(static_cast<size_t>(request.quantity));
    return modbus_read_bits(context, request.address, request.quantity, bits->data()) ==
           request.quantity;
  }
  registers->resize(static_cast<size_t>(request.quantity));
  return modbus_read_registers(context, request.address, request.quantity, registers->data()) ==
         request.quantity;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: libmodbus_master DEVICE [--baud N] [--parity N|E|O] [--stop N] "
                 "[--station N] [--passes N] [--merge] VARIABLE...\n");
    return 2;
  }
  modbus_t* context =
      modbus_new_rtu(options.device.c_str(), options.baud, options.parity, 8, options.stopBits);
  if (!context || modbus_set_slave(context, options.station) != 0 || modbus_connect(context) != 0) {
    std::fprintf(stderr, "libmodbus_master: %s: %s\n", options.device.c_str(),
                 modbus_strerror(errno));
    return 3;
  }
  modbus_set_response_timeout(context, 1, 0);

  std::vector<Request> requests;
  long bytesOut = 0;
  long bytesIn = 0;
  for (const rk27host::VariableRef& var : options.variables) requests.push_back(RequestFor(var));
  if (options.merge) requests = Merged(std::move(requests));
  for (const Request& request : requests) {
    bytesOut += request.bytesOut;
    bytesIn += request.bytesIn;
  }

  std::vector<uint8_t> bits;
  std::vector<uint16_t> registers;
  long failures = 0;
  double totalMs = 0;
  for (int pass = 0; pass < options.passes; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (const Request& request : requests)
      if (!Read(context, request, &bits, &registers)) ++failures;
    totalMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  modbus_close(context);
  modbus_free(context);

  std::printf(
      "{\"variables\":%zu,\"passes\":%d,\"frames_per_pass\":%zu,\"bytes_out_per_pass\":%ld,"
      "\"bytes_in_per_pass\":%ld,\"failures\":%ld,\"mean_pass_ms\":%.2f}\n",
      options.variables.size(), options.passes, requests.size(), bytesOut, bytesIn, failures,
      totalMs / options.passes);
  return failures == 0 ? 0 : 1;
}
