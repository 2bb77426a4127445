/*
 * Answers --plan and --block-size auto by asking the driver for read plans and comparing their
 * time on the wire. ShowPlan has MakePlans build the plans for the same variables and pace, then
 * hands them to PrintJson or PrintTable, which share the helpers that pick fields out of a planned
 * frame. The plan to be polled is listed request by request, while the others appear only as
 * totals to set beside it. A request names the variables it serves by index, so the references
 * must reach the driver in the order of options.variables.
 */
#include "rk27poll/plan_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "host/hex_text.h"
#include "host/read_plan.h"
#include "rk27poll/poll_run.h"

namespace rk27poll {
namespace {

using rk27host::ReadPlan;

// Where a Modbus read request frame carries its function code, start address and quantity.
constexpr int kFunctionAt = 1;
// Offsets count from the station in byte 0: the frame 01 03 00 10 00 02 gives function 3, start 16
// and quantity 2.
constexpr int kStartAt = 2;
constexpr int kQuantityAt = 4;

// Keeps the order of options.variables and drops nothing, because the served indexes of a plan are
// looked up in that list again.
std::vector<rk27host::VariableRef> Refs(const PollOptions& options) {
  std::vector<rk27host::VariableRef> refs;
  for (const PollItem& item : options.variables) refs.push_back(item.ref);
  return refs;
}

double Ms(const ReadPlan& plan) {
  return rk27wire::Milliseconds(plan.wireTime);
}

// A relay frame is not indexed at all. Any other frame must hold at least two bytes, as its size
// is not checked here.
std::string Function(const rk27host::PlannedRequest& planned, bool relay) {
  return relay ? "relay" : "fc " + std::to_string(static_cast<uint8_t>(planned.frame[kFunctionAt]));
}

// The big-endian 16-bit field of a Modbus request frame at `at`; -1 for a relay frame, whose
// fields a gateway's table does not list.
int FrameField(const rk27host::PlannedRequest& planned, bool relay, int at) {
  // Both bytes of the field must lie inside the frame: the quantity at 4 needs six bytes, and a
  // shorter frame gives -1 too.
  if (relay || planned.frame.size() < at + 2) return -1;
  // Bytes 01 2C give 256 + 44 = 300. Without the casts a byte from 80 up would be negative where
  // char is signed, and its sign bits would spoil the high part.
  return (static_cast<uint8_t>(planned.frame[at]) << 8) |
         static_cast<uint8_t>(planned.frame[at + 1]);
}

// Only a negative field counts as absent, since 0 is a valid start address and must print as a
// number.
std::string FieldText(int field) {
  return field < 0 ? "-" : std::to_string(field);
}

// A default QJsonValue is null, so a program reading the object meets null and not a -1 it could
// take for an address.
QJsonValue FieldJson(int field) {
  return field < 0 ? QJsonValue() : QJsonValue(field);
}

std::string Served(const rk27host::PlannedRequest& planned, const PollOptions& options) {
  std::string names;
  for (int i : planned.served) names += (names.empty() ? "" : " ") + options.variables[i].text;
  return names;
}

// The plans a view shows: the one polled, the least-time plan, the driver's merged plan (at the
// size given, or chosen by auto), the driver's at its default size, and one request per variable.
struct Plans {
  // A copy of one of the next two plans, so its address differs from theirs; PrintTotals relies on
  // that.
  ReadPlan chosen;
  ReadPlan leastTime;
  ReadPlan driverMerged;
  // Shown in the JSON object only; the table leaves it out.
  ReadPlan atDefault;
  ReadPlan perVariable;
};

// Changes one working copy of the driver settings from plan to plan, so the order matters: the
// merged and least-time plans must be made before the block size and perVarStation are
// overwritten. It stops at the first plan that fails, with *error set by that call and *plans only
// partly filled.
bool MakePlans(const rk27host::DriverApi& driver, const PollOptions& options, Plans* plans,
               std::string* error) {
  const std::vector<rk27host::VariableRef> refs = Refs(options);
  const rk27host::LinePace pace = rk27host::PaceOf(options.line, options.turnaround);
  rk27host::DriverSettings settings = options.driver;
  const bool merged =
      options.autoBlockSize
          ? rk27host::BestReadPlan(driver, refs, settings, pace, &plans->driverMerged, error)
          : rk27host::PlanReads(driver, refs, settings, pace, &plans->driverMerged, error);
  if (!merged) return false;
  if (rk27host::LeastTimeApplies(settings)) {
    if (!rk27host::PlanLeastTime(driver, refs, settings, pace, &plans->leastTime, error)) {
      return false;
    }
  } else {
    // Where a least-time plan does not apply, the driver's plan stands in for it. Otherwise its
    // row would show the totals of an empty plan.
    plans->leastTime = plans->driverMerged;
  }
  plans->chosen = rk27host::PlansLeastTime(options) ? plans->leastTime : plans->driverMerged;
  // Only the block size differs from the merged plan here; relay mode and the other settings stay
  // as given.
  settings.blockSize = rk27host::kDefaultBlockSize;
  if (!rk27host::PlanReads(driver, refs, settings, pace, &plans->atDefault, error)) return false;
  // Nothing merged, and each variable in one piece wherever a frame can carry it.
  settings.perVarStation = true;
  settings.blockSize = rk27wire::kMaxBlockSize;
  return rk27host::PlanReads(driver, refs, settings, pace, &plans->perVariable, error);
}

QJsonObject Totals(const ReadPlan& plan) {
  // The byte counts are stored as doubles, which hold whole numbers exactly up to 2^53.
  return {{"block_size", plan.blockSize},
          {"request_count", static_cast<int>(plan.requests.size())},
          {"bytes_out", static_cast<double>(plan.bytesOut)},
          {"bytes_in", static_cast<double>(plan.bytesIn)},
          {"wire_ms_per_pass", Ms(plan)}};
}

// A least-time plan is not named as chosen by auto, even when --block-size auto was given, because
// auto picks the size of the driver's merged plan.
std::string Name(const ReadPlan& plan, const PollOptions& options) {
  return rk27host::PlanName(plan.leastTime, plan.blockSize,
                            !plan.leastTime && options.autoBlockSize, options.driver.relayMode);
}

void PrintJson(const Plans& plans, const PollOptions& options) {
  const bool relay = options.driver.relayMode;
  QJsonArray requests;
  for (const rk27host::PlannedRequest& planned : plans.chosen.requests) {
    QJsonArray serves;
    for (int i : planned.served) serves.append(QString::fromStdString(options.variables[i].text));
    requests.append(QJsonObject{
        {"request", QString::fromStdString(rk27host::RequestText(planned.request, relay))},
        {"station", planned.request.station},
        {"units", planned.units},
        {"units_along", planned.unitsAlong},
        {"function", QString::fromStdString(Function(planned, relay))},
        {"start", FieldJson(FrameField(planned, relay, kStartAt))},
        {"quantity", FieldJson(FrameField(planned, relay, kQuantityAt))},
        {"frame", QString::fromStdString(rk27host::HexText(planned.frame))},
        {"reply_bytes", planned.replyBytes},
        {"serves", serves}});
  }
  // The totals of the polled plan form the top level of the object. The compared plans carry the
  // same keys, each nested under its own name.
  QJsonObject out = Totals(plans.chosen);
  out["event"] = "plan";
  out["plan"] = QString::fromStdString(Name(plans.chosen, options));
  out["line"] = QString::fromStdString(rk27host::FramingText(options.line));
  out["turnaround_ms"] = static_cast<double>(options.turnaround.count());
  out["auto"] = options.autoBlockSize;
  out["requests"] = requests;
  out["least_time"] = Totals(plans.leastTime);
  out["driver"] = Totals(plans.driverMerged);
  out["default"] = Totals(plans.atDefault);
  out["per_variable"] = Totals(plans.perVariable);
  // The compact form has no line breaks, so the whole plan is one line for a reader that takes one
  // object per line.
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
}

void PrintTotals(const std::string& label, const ReadPlan& plan, const ReadPlan& chosen) {
  std::printf("%-34s %6zu requests, %7lld bytes out, %8lld in, %9.1f ms per pass", label.c_str(),
              plan.requests.size(), plan.bytesOut, plan.bytesIn, Ms(plan));
  // Compares addresses, not contents. The row of the polled plan passes the same object twice and
  // gets no factor, while an equal plan in another row shows 1.000x. A plan of 30 ms against a
  // chosen one of 20 ms shows 1.500x. The second test avoids dividing by zero when the chosen plan
  // takes no time.
  if (&plan != &chosen && Ms(chosen) > 0) std::printf(" (%.3fx)", Ms(plan) / Ms(chosen));
  std::printf("\n");
}

void PrintTable(const Plans& plans, const PollOptions& options) {
  const bool relay = options.driver.relayMode;
  const ReadPlan& plan = plans.chosen;
  std::printf("Read plan: %s, %s, turnaround %lld ms:\n", Name(plan, options).c_str(),
              rk27host::FramingText(options.line).c_str(),
              static_cast<long long>(options.turnaround.count()));
  std::printf("%4s  %-16s %7s %6s %6s  %-8s %6s %5s  %-30s %s\n", "#", "request", "station",
              "units", "along", "function", "start", "qty", "frame", "serves");
  int number = 0;
  for (const rk27host::PlannedRequest& planned : plan.requests) {
    std::printf("%4d  %-16s %7d %6d %6d  %-8s %6s %5s  %-30s %s\n", ++number,
                rk27host::RequestText(planned.request, relay).c_str(), planned.request.station,
                planned.units, planned.unitsAlong, Function(planned, relay).c_str(),
                FieldText(FrameField(planned, relay, kStartAt)).c_str(),
                FieldText(FrameField(planned, relay, kQuantityAt)).c_str(),
                rk27host::HexText(planned.frame).c_str(), Served(planned, options).c_str());
  }
  std::printf(
      "(units: bits in X, Y, M, SM, S, T, C; along: read without being asked for;\n"
      " start, qty: the frame's Modbus address, from 0, and its count of bits or registers)\n");
  PrintTotals("per pass:", plan, plan);
  PrintTotals("least-time plan:", plans.leastTime, plan);
  PrintTotals(Name(plans.driverMerged, options) + ":", plans.driverMerged, plan);
  PrintTotals("one request per variable:", plans.perVariable, plan);
}

}  // namespace

// Plans for the variables, line settings and turnaround as they stand in *options, so these must
// be filled in before the call.
bool ChooseBlockSize(const rk27host::DriverApi& driver, PollOptions* options, std::string* error) {
  return rk27host::ChooseBlockSize(driver, Refs(*options),
                                   rk27host::PaceOf(options->line, options->turnaround),
                                   &options->driver, error);
}

int ShowPlan(const rk27host::DriverApi& driver, const PollOptions& options) {
  Plans plans;
  std::string error;
  if (!MakePlans(driver, options, &plans, &error)) {
    // The reason goes to stderr, so stdout stays empty and a program reading the JSON is not
    // handed a text line.
    std::fprintf(stderr, "rk27poll: %s\n", error.c_str());
    return kExitFailed;
  }
  if (options.json) {
    PrintJson(plans, options);
  } else {
    PrintTable(plans, options);
  }
  return 0;
}

}  // namespace rk27poll
