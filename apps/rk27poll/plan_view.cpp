#include "rk27poll/plan_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "host/read_plan.h"
#include "rk27poll/poll_run.h"

namespace rk27poll {
namespace {

using rk27host::ReadPlan;

constexpr int kFunctionAt = 1;

std::vector<rk27host::VariableRef> Refs(const PollOptions& options) {
  std::vector<rk27host::VariableRef> refs;
  for (const PollItem& item : options.variables) refs.push_back(item.ref);
  return refs;
}

double Ms(const ReadPlan& plan) {
  return rk27wire::Milliseconds(plan.wireTime);
}

std::string Function(const rk27host::PlannedRequest& planned, bool relay) {
  return relay ? "relay" : "fc " + std::to_string(static_cast<uint8_t>(planned.frame[kFunctionAt]));
}

std::string Hex(const QByteArray& bytes) {
  return bytes.toHex(' ').toUpper().toStdString();
}

std::string Served(const rk27host::PlannedRequest& planned, const PollOptions& options) {
  std::string names;
  for (int i : planned.served) names += (names.empty() ? "" : " ") + options.variables[i].text;
  return names;
}

// The plans a view shows: the one polled, the default size's when auto chose another, and one
// request per variable.
struct Plans {
  ReadPlan chosen;
  ReadPlan atDefault;
  ReadPlan perVariable;
};

bool MakePlans(const rk27host::DriverApi& driver, const PollOptions& options, Plans* plans,
               std::string* error) {
  const std::vector<rk27host::VariableRef> refs = Refs(options);
  const rk27wire::LineFraming framing = rk27host::FramingOf(options.line);
  rk27host::DriverSettings settings = options.driver;
  const bool planned =
      options.autoBlockSize
          ? rk27host::BestReadPlan(driver, refs, settings, framing, &plans->chosen, error)
          : rk27host::PlanReads(driver, refs, settings, framing, &plans->chosen, error);
  if (!planned) return false;
  settings.blockSize = rk27host::kDefaultBlockSize;
  if (!rk27host::PlanReads(driver, refs, settings, framing, &plans->atDefault, error)) {
    return false;
  }
  // Nothing merged, and each variable in one piece wherever a frame can carry it.
  settings.perVarStation = true;
  settings.blockSize = rk27wire::kMaxBlockSize;
  return rk27host::PlanReads(driver, refs, settings, framing, &plans->perVariable, error);
}

QJsonObject Totals(const ReadPlan& plan) {
  return {{"block_size", plan.blockSize},
          {"request_count", static_cast<int>(plan.requests.size())},
          {"bytes_out", static_cast<double>(plan.bytesOut)},
          {"bytes_in", static_cast<double>(plan.bytesIn)},
          {"wire_ms_per_pass", Ms(plan)}};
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
        {"frame", QString::fromStdString(Hex(planned.frame))},
        {"reply_bytes", planned.replyBytes},
        {"serves", serves}});
  }
  QJsonObject out = Totals(plans.chosen);
  out["event"] = "plan";
  out["line"] = QString::fromStdString(rk27host::FramingText(options.line));
  out["auto"] = options.autoBlockSize;
  out["requests"] = requests;
  out["default"] = Totals(plans.atDefault);
  out["per_variable"] = Totals(plans.perVariable);
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
}

void PrintTotals(const char* label, const ReadPlan& plan, const ReadPlan& chosen) {
  std::printf("%s: %zu requests, %lld bytes out, %lld in, wire time %.1f ms per pass", label,
              plan.requests.size(), plan.bytesOut, plan.bytesIn, Ms(plan));
  if (&plan != &chosen && Ms(chosen) > 0) std::printf(" (%.2fx the plan)", Ms(plan) / Ms(chosen));
  std::printf("\n");
}

void PrintTable(const Plans& plans, const PollOptions& options) {
  const bool relay = options.driver.relayMode;
  const ReadPlan& plan = plans.chosen;
  std::printf("Read plan at blockSize %d%s, %s:\n", plan.blockSize,
              options.autoBlockSize ? " (auto)" : "", rk27host::FramingText(options.line).c_str());
  std::printf("%4s  %-16s %7s %6s %6s  %-8s %-30s %s\n", "#", "request", "station", "units",
              "along", "function", "frame", "serves");
  int number = 0;
  for (const rk27host::PlannedRequest& planned : plan.requests) {
    std::printf("%4d  %-16s %7d %6d %6d  %-8s %-30s %s\n", ++number,
                rk27host::RequestText(planned.request, relay).c_str(), planned.request.station,
                planned.units, planned.unitsAlong, Function(planned, relay).c_str(),
                Hex(planned.frame).c_str(), Served(planned, options).c_str());
  }
  std::printf("(units: bits in X, Y, M, SM, S, T, C; along: read without being asked for)\n");
  PrintTotals("per pass", plan, plan);
  PrintTotals("one request per variable", plans.perVariable, plan);
  if (options.autoBlockSize) {
    const double gain = Ms(plans.atDefault) > 0 ? 100 * (1 - Ms(plan) / Ms(plans.atDefault)) : 0;
    std::printf(
        "auto: blockSize %d takes %.1f ms per pass against %.1f ms at the default %d, "
        "%.1f %% less\n",
        plan.blockSize, Ms(plan), Ms(plans.atDefault), rk27host::kDefaultBlockSize, gain);
  }
}

}  // namespace

bool ChooseBlockSize(const rk27host::DriverApi& driver, PollOptions* options, std::string* error) {
  return rk27host::ChooseBlockSize(driver, Refs(*options), options->line, &options->driver, error);
}

int ShowPlan(const rk27host::DriverApi& driver, const PollOptions& options) {
  Plans plans;
  std::string error;
  if (!MakePlans(driver, options, &plans, &error)) {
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
