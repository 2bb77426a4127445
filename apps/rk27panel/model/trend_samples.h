// Samples of the tags chosen for the trend: each good reading once, at the time it was read,
// kept per tag up to a bounded number, with the gaps where the tag had no good value, and export
// to CSV.
#ifndef RK27PANEL_MODEL_TREND_SAMPLES_H
#define RK27PANEL_MODEL_TREND_SAMPLES_H

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace rk27panel {

class TagTableModel;

// A stretch without good values, from the refresh that first saw it; no line crosses it.
struct TrendGap {
  qint64 at = 0;    // milliseconds since the epoch
  QString quality;  // what the value was instead: "stale", "write pending", ...
};

struct TrendSeries {
  int tag = 0;
  QString name;
  QString unit;
  bool bit = false;         // drawn in steps: a bit holds its state until the next reading
  QVector<QPointF> points;  // x: read time, milliseconds since the epoch; y: the value
  QVector<TrendGap> gaps;   // oldest first, each after the point before it
  bool inGap = false;       // the last refresh saw no good value

  // "Name [unit]", or the name alone.
  QString Label() const;
  // The points in runs that no gap cuts, oldest first; a bit's with its steps.
  std::vector<QVector<QPointF>> Runs() const;
};

class TrendSamples : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultCapacity = 6000;  // ten minutes of readings at 10 Hz

  explicit TrendSamples(int capacity = kDefaultCapacity, QObject* parent = nullptr);

  // Which tags are plotted; the samples of tags no longer chosen are dropped.
  void Select(const std::vector<int>& tags, const TagTableModel& table);
  // The same by the tags' names; the names the table does not have.
  QStringList SelectNamed(const QStringList& names, const TagTableModel& table);
  bool Selected(int tag) const;
  // After the session under the table restarted (`at`): each series follows its tag by name,
  // with its samples and a gap, as the new session has read nothing yet; a series whose tag
  // went is dropped.
  void Follow(const TagTableModel& table, const QDateTime& at = QDateTime::currentDateTimeUtc());
  // Takes every chosen tag's reading that is good and newer than its last sample, at its read
  // time; a tag whose value is not good at `now` starts a gap.
  void Sample(const QDateTime& now, const TagTableModel& table);
  void Clear();

  const std::vector<TrendSeries>& Series() const { return series_; }

  // "time,tag,value,unit,quality" lines, oldest first, the time in ISO 8601 UTC with
  // milliseconds; a gap is a line without a value, whose quality says what the tag had.
  bool ExportCsv(const QString& path, QString* error) const;
  // A file name for the export: the one tag plotted, else `plant` (or "trend"), and the time.
  QString SuggestedFileName(const QString& plant, const QDateTime& at) const;

 signals:
  void SeriesChanged();
  void Sampled();

 private:
  // True when the gap cuts a line.
  bool StartGap(TrendSeries* series, qint64 at, const QString& quality);
  void Trim(TrendSeries* series) const;

  int capacity_;
  std::vector<TrendSeries> series_;
};

}  // namespace rk27panel

#endif
