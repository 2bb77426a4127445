#include "rk27panel/model/trend_samples.h"

#include <algorithm>

#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/text_file.h"

namespace rk27panel {
namespace {

// Doubles keep their value through the CSV file.
constexpr int kCsvDigits = 17;

// A name with a comma or a quote is quoted, quotes doubled.
QString CsvField(const QString& text) {
  if (!text.contains(',') && !text.contains('"')) return text;
  QString quoted = text;
  quoted.replace('"', QStringLiteral("\"\""));
  return '"' + quoted + '"';
}

}  // namespace

TrendSamples::TrendSamples(int capacity, QObject* parent) : QObject(parent), capacity_(capacity) {}

void TrendSamples::Select(const std::vector<int>& tags, const TagTableModel& table) {
  std::vector<TrendSeries> kept;
  for (int tag : tags) {
    if (tag < 0 || tag >= table.rowCount()) continue;
    auto old = std::find_if(series_.begin(), series_.end(),
                            [tag](const TrendSeries& s) { return s.tag == tag; });
    if (old != series_.end()) {
      kept.push_back(std::move(*old));
    } else {
      kept.push_back(TrendSeries{tag, table.InfoAt(tag).name, {}});
    }
  }
  series_ = std::move(kept);
  emit SeriesChanged();
}

void TrendSamples::Follow(const TagTableModel& table) {
  std::vector<TrendSeries> kept;
  for (TrendSeries& s : series_) {
    for (int row = 0; row < table.rowCount(); ++row) {
      if (table.InfoAt(row).name != s.name) continue;
      s.tag = row;
      kept.push_back(std::move(s));
      break;
    }
  }
  series_ = std::move(kept);
  emit SeriesChanged();
}

bool TrendSamples::Selected(int tag) const {
  return std::any_of(series_.begin(), series_.end(),
                     [tag](const TrendSeries& s) { return s.tag == tag; });
}

void TrendSamples::Sample(const QDateTime& time, const TagTableModel& table) {
  if (series_.empty()) return;
  const qreal x = static_cast<qreal>(time.toMSecsSinceEpoch());
  for (TrendSeries& s : series_) {
    if (s.tag >= table.rowCount()) continue;
    const TagValue& value = table.ValueAt(s.tag);
    if (!ShownGood(value)) continue;
    if (s.points.size() >= capacity_) s.points.remove(0, s.points.size() - capacity_ + 1);
    s.points.append(QPointF(x, value.number));
  }
  emit Sampled();
}

void TrendSamples::Clear() {
  for (TrendSeries& s : series_) s.points.clear();
  emit Sampled();
}

bool TrendSamples::ExportCsv(const QString& path, QString* error) const {
  QString text = QStringLiteral("time,tag,value\n");
  for (const TrendSeries& s : series_) {
    const QString name = CsvField(s.name);
    for (const QPointF& p : s.points) {
      const QDateTime t = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x()), Qt::UTC);
      text += t.toString(Qt::ISODateWithMs) + ',' + name + ',' +
              QString::number(p.y(), 'g', kCsvDigits) + '\n';
    }
  }
  return WriteTextFile(path, text, error);
}

}  // namespace rk27panel
