// The GUI thread's cost of one screen refresh of 1000 tags while the exchange thread polls the
// simulated PLC: the values alone (GetRegisterData and formatting), the refresh of every model,
// and the refresh with the tag table painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "rk27panel/link/host_session_link.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/sim_line.h"
#include "rk27panel/ui/main_window.h"

namespace {

constexpr int kTags = 1000;
constexpr int kSettleMs = 20000;

// 1000 scaled D registers from D0, as one screen of a plant would list them.
QByteArray TagFile() {
  QByteArray json = "{\"tags\": [";
  for (int i = 0; i < kTags; ++i) {
    if (i > 0) json += ',';
    json += QStringLiteral(R"({"name": "Level%1", "address": "D%1", "scale": 0.1, "unit": "m"})")
                .arg(i)
                .toUtf8();
  }
  return json + "]}";
}

// The panel on the simulated PLC with every tag read once.
class Bench {
 public:
  Bench() {
    tagsPath_ = dir_.filePath(QStringLiteral("tags.json"));
    QFile file(tagsPath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(TagFile()) < 0) return;
    file.close();
    settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("panel.ini")),
                                            QSettings::IniFormat);
    session_ = std::make_unique<rk27panel::PanelSession>(
        rk27panel::HostSessionFactory(QStringLiteral(RK27_DRIVER_PATH)));
    window_ = std::make_unique<rk27panel::MainWindow>(session_.get(), settings_.get());
    window_->show();
    rk27panel::ConnectionSettings line;
    line.SetDeviceText(sim_.Path());
    line.baud = 115200;
    line.parity = 'N';
    line.periodMs = 0;
    line.tagsFile = tagsPath_;
    QString error;
    if (!window_->Connect(line, &error)) {
      error_ = error.toStdString();
      return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!AllGood() && clock.elapsed() < kSettleMs) QApplication::processEvents();
    if (!AllGood()) error_ = "the tags did not all arrive";
  }

  const std::string& Error() const { return error_; }
  rk27panel::PanelSession& Session() { return *session_; }
  rk27panel::MainWindow& Window() { return *window_; }

 private:
  bool AllGood() {
    session_->Refresh();
    const rk27panel::TagTableModel& table = *session_->Tags();
    for (int r = 0; r < table.rowCount(); ++r) {
      if (table.ValueAt(r).quality != rk27panel::Quality::kGood) return false;
    }
    return table.rowCount() == kTags;
  }

  rk27panel::test::SimLine sim_;
  QTemporaryDir dir_;
  QString tagsPath_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<rk27panel::PanelSession> session_;
  std::unique_ptr<rk27panel::MainWindow> window_;
  std::string error_;
};

Bench* shared = nullptr;

bool Ready(benchmark::State& state) {
  if (shared->Error().empty()) return true;
  state.SkipWithError(shared->Error().c_str());
  return false;
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kTags);
  state.counters["per_tag"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kTags),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the port costs alone: 1000 reads of the register mirror, each decoded and formatted.
void BM_ValuesOf1000Tags(benchmark::State& state) {
  if (!Ready(state)) return;
  rk27panel::SessionPort& port = *shared->Session().Port();
  for (auto _ : state) {
    for (int tag = 0; tag < kTags; ++tag) benchmark::DoNotOptimize(port.Value(tag));
  }
  Report(state);
}

// One refresh as the timer runs it: traffic, the tag table, statistics and the trend.
void BM_RefreshOf1000Tags(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) shared->Session().Refresh();
  Report(state);
}

// The refresh and the repaint of the rows the tag table shows.
void BM_RefreshAndPaintOf1000Tags(benchmark::State& state) {
  if (!Ready(state)) return;
  QTableView* view = shared->Window().TagView();
  for (auto _ : state) {
    shared->Session().Refresh();
    view->viewport()->repaint();
  }
  Report(state);
}

BENCHMARK(BM_ValuesOf1000Tags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshOf1000Tags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshAndPaintOf1000Tags)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Bench bench;
  shared = &bench;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
