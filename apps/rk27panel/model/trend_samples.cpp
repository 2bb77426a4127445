/*
 * Keeps the good readings of each chosen tag and the gaps between them, and turns them into runs
 * to draw or a CSV file. Select, SelectNamed and Follow settle which table rows are followed;
 * Sample, called at a refresh, then adds a point or starts a gap. The series hold row numbers, so
 * after the table's rows have changed Follow has to run before the next Sample. Runs and Trim rely
 * on Sample appending points by rising time.
 */
#include "rk27panel/model/trend_samples.h"

#include <algorithm>
#include <map>

#include "rk27panel/model/tag_table_model.h"
#include "rk27panel/model/text_file.h"

namespace rk27panel {
namespace {

// Doubles keep their value through the CSV file.
constexpr int kCsvDigits = 17;
// The CSV speaks the host layer's names of qualities, whatever the panel's language.
const QString kGoodQuality = QString::fromLatin1(rk27host::QualityName(Quality::kGood));
const QString kPendingQuality = QStringLiteral("write pending");

// A field with a comma, a quote or a line break is quoted, quotes doubled.
QString CsvField(const QString& text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n')) return text;
  QString quoted = text;
  quoted.replace('"', QStringLiteral("\"\""));
  return '"' + quoted + '"';
}

QString QualityOf(const TagValue& value) {
  if (!value.writing.isEmpty()) return kPendingQuality;
  return QString::fromLatin1(rk27host::QualityName(value.quality));
}

QString CsvTime(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Letters, digits and a few marks, so that the name suits every file system.
QString FileNamePart(const QString& text) {
  QString part;
  for (const QChar c : text) {
    part += c.isLetterOrNumber() || c == '-' || c == '_' || c == '.' ? c : QChar('_');
  }
  return part;
}

}  // namespace

QString TrendSeries::Label() const {
  return unit.isEmpty() ? name : QStringLiteral("%1 [%2]").arg(name, unit);
}

std::vector<QVector<QPointF>> TrendSeries::Runs() const {
  std::vector<QVector<QPointF>> runs;
  int gap = 0;
  for (int i = 0; i < points.size(); ++i) {
    bool cut = i == 0;
    // Gaps are used up in step with the points, so several before one point make a single cut:
    // points at 10 and 20 with a gap at 15 give two runs of one point each.
    while (gap < gaps.size() && gaps[gap].at <= points[i].x()) {
      cut = true;
      ++gap;
    }
    if (cut) {
      runs.emplace_back();
    } else if (bit) {
      // Holds the last value up to the new time: (0, 0) and (10, 1) become (0, 0), (10, 0), (10,
      // 1). After a cut there is nothing to hold.
      runs.back().append(QPointF(points[i].x(), runs.back().back().y()));
    }
    runs.back().append(points[i]);
  }
  return runs;
}

TrendSamples::TrendSamples(int capacity, QObject* parent) : QObject(parent), capacity_(capacity) {}

void TrendSamples::Select(const std::vector<int>& tags, const TagTableModel& table) {
  std::vector<TrendSeries> kept;
  for (int tag : tags) {
    if (tag < 0 || tag >= table.rowCount()) continue;
    auto old = std::find_if(series_.begin(), series_.end(),
                            [tag](const TrendSeries& s) { return s.tag == tag; });
    if (old != series_.end()) {
      // Moving the whole series keeps its samples, gaps and gap state through a change of
      // selection.
      kept.push_back(std::move(*old));
    } else {
      TrendSeries fresh;
      fresh.tag = tag;
      fresh.name = table.InfoAt(tag).name;
      fresh.unit = table.InfoAt(tag).unit;
      fresh.bit = table.InfoAt(tag).bit;
      kept.push_back(std::move(fresh));
    }
  }
  series_ = std::move(kept);
  emit SeriesChanged();
}

QStringList TrendSamples::SelectNamed(const QStringList& names, const TagTableModel& table) {
  std::vector<int> tags;
  // Starts with all the names and loses each one found. The series end up in the table's row
  // order, not in that of the names.
  QStringList missing = names;
  for (int row = 0; row < table.rowCount(); ++row) {
    if (!names.contains(table.InfoAt(row).name)) continue;
    tags.push_back(row);
    missing.removeAll(table.InfoAt(row).name);
  }
  Select(tags, table);
  return missing;
}

void TrendSamples::Follow(const TagTableModel& table, const QDateTime& at) {
  std::vector<TrendSeries> kept;
  for (TrendSeries& s : series_) {
    for (int row = 0; row < table.rowCount(); ++row) {
      if (table.InfoAt(row).name != s.name) continue;
      s.tag = row;
      s.unit = table.InfoAt(row).unit;
      StartGap(&s, at.toMSecsSinceEpoch(),
               QString::fromLatin1(rk27host::QualityName(Quality::kNoValue)));
      kept.push_back(std::move(s));
      // The first row of that name wins; s has been moved from, so the loop must stop here.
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

bool TrendSamples::StartGap(TrendSeries* series, qint64 at, const QString& quality) {
  // One stretch makes one gap: later refreshes end here until Sample takes a reading and clears
  // the flag.
  if (series->inGap) return false;
  series->inGap = true;
  // A gap before any sample cuts nothing.
  if (series->points.isEmpty()) return false;
  series->gaps.append(TrendGap{at, quality});
  return true;
}

void TrendSamples::Trim(TrendSeries* series) const {
  if (series->points.size() <= capacity_) return;
  series->points.remove(0, series->points.size() - capacity_);
  // Gaps no later than the first point left are dropped too, as a run starts there anyway. With
  // capacity 3 and points at 10, 20, 30 and 40, the 10 goes and so does a gap at 15, while one at
  // 25 stays.
  const qreal first = series->points.front().x();
  auto old = std::find_if(series->gaps.begin(), series->gaps.end(),
                          [first](const TrendGap& g) { return g.at > first; });
  series->gaps.erase(series->gaps.begin(), old);
}

void TrendSamples::Sample(const QDateTime& now, const TagTableModel& table) {
  // Signalled only when a series took a reading or began a gap, so that a line read slower than
  // the screen refreshes is not redrawn unchanged.
  bool changed = false;
  for (TrendSeries& s : series_) {
    if (s.tag >= table.rowCount()) continue;
    const TagValue& value = table.ValueAt(s.tag);
    if (!ShownGood(value)) {
      // StartGap stands before the "or" because it must run for this series even when an earlier
      // one has set changed.
      changed = StartGap(&s, now.toMSecsSinceEpoch(), QualityOf(value)) || changed;
      continue;
    }
    if (!value.lastGood.isValid()) continue;
    const qint64 read = value.lastGood.toMSecsSinceEpoch();
    // The same reading as the last refresh's, or one from before the gap.
    if (!s.points.isEmpty() && read <= s.points.back().x()) continue;
    // Appended, such a point would lie before the gap in time, and Runs would join it to the line
    // the gap ended: with a gap at 5000, a reading of 4900 is left out and the series stays in its
    // gap.
    if (!s.gaps.isEmpty() && read < s.gaps.back().at) continue;
    s.points.append(QPointF(static_cast<qreal>(read), value.number));
    s.inGap = false;
    Trim(&s);
    changed = true;
  }
  if (changed) emit Sampled();
}

void TrendSamples::Clear() {
  // The tags stay chosen. With no points left to compare with, the next Sample takes a good tag's
  // latest reading again, even if it was plotted before.
  for (TrendSeries& s : series_) {
    s.points.clear();
    s.gaps.clear();
  }
  emit Sampled();
}

bool TrendSamples::ExportCsv(const QString& path, QString* error) const {
  // Lines of every tag by time; a gap comes after the samples of its own time.
  std::multimap<std::pair<qint64, int>, QString> lines;
  // The map orders the lines across all series; lines with equal keys keep their order of
  // insertion, so tags read in the same millisecond follow the order of series_.
  for (const TrendSeries& s : series_) {
    const QString tag = ',' + CsvField(s.name) + ',';
    const QString unit = ',' + CsvField(s.unit) + ',';
    for (const QPointF& p : s.points) {
      const qint64 ms = static_cast<qint64>(p.x());
      lines.emplace(
          std::make_pair(ms, 0),
          CsvTime(ms) + tag + QString::number(p.y(), 'g', kCsvDigits) + unit + kGoodQuality);
    }
    for (const TrendGap& g : s.gaps) {
      // tag ends with a comma and unit begins with one, so joining them leaves the value column
      // empty: time,name,,unit,quality.
      lines.emplace(std::make_pair(g.at, 1), CsvTime(g.at) + tag + unit + CsvField(g.quality));
    }
  }
  QString text = QStringLiteral("time,tag,value,unit,quality\n");
  for (const auto& line : lines) text += line.second + '\n';
  return WriteTextFile(path, text, error);
}

QString TrendSamples::SuggestedFileName(const QString& plant, const QDateTime& at) const {
  QString subject = series_.size() == 1 ? series_.front().name : plant;
  if (subject.isEmpty()) subject = QStringLiteral("trend");
  return FileNamePart(subject) + '_' + at.toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
         QStringLiteral(".csv");
}

}  // namespace rk27panel
