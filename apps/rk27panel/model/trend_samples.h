// Samples of the tags chosen for the trend: engineering value against time, kept per tag up to
// a bounded number, with export to CSV.
#ifndef RK27PANEL_MODEL_TREND_SAMPLES_H
#define RK27PANEL_MODEL_TREND_SAMPLES_H

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>
#include <vector>

namespace rk27panel {

class TagTableModel;

struct TrendSeries {
  int tag = 0;
  QString name;
  QVector<QPointF> points;  // x: milliseconds since the epoch, y: the value
};

class TrendSamples : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultCapacity = 6000;  // ten minutes at 10 Hz

  explicit TrendSamples(int capacity = kDefaultCapacity, QObject* parent = nullptr);

  // Which tags are plotted; the samples of tags no longer chosen are dropped.
  void Select(const std::vector<int>& tags, const TagTableModel& table);
  bool Selected(int tag) const;
  // After the table changed its tags: each series follows its tag by name, with its samples; a
  // series whose tag went is dropped.
  void Follow(const TagTableModel& table);
  // Takes one sample of every chosen tag whose value is good.
  void Sample(const QDateTime& time, const TagTableModel& table);
  void Clear();

  const std::vector<TrendSeries>& Series() const { return series_; }

  // "time,tag,value" lines, the time in ISO 8601 with milliseconds.
  bool ExportCsv(const QString& path, QString* error) const;

 signals:
  void SeriesChanged();
  void Sampled();

 private:
  int capacity_;
  std::vector<TrendSeries> series_;
};

}  // namespace rk27panel

#endif
