// The bridge's topics under one prefix: PREFIX/TAG for a tag's state, PREFIX/TAG/set for writes,
// PREFIX/TAG/set/result for their outcome and PREFIX/$status for the bridge itself.
#ifndef RK27MQTT_TOPICS_H
#define RK27MQTT_TOPICS_H

#include <QString>
#include <optional>
#include <vector>

#include "rk27mqtt/line_port.h"

namespace rk27mqtt {

// Empty when `name` can be one topic level of a tag, else why not: MQTT gives '+', '#' and '/'
// a meaning in topics, an empty level matches nothing a subscriber would name, and a leading '$'
// is the brokers' own (and would clash with PREFIX/$status).
QString TopicLevelProblem(const QString& name);

// Empty when `prefix` is one or more such levels separated by '/'.
QString TopicPrefixProblem(const QString& prefix);

// Empty when every tag's name can be a topic level, else the first that cannot and why.
QString TagNameProblem(const std::vector<PortTag>& tags);

class Topics {
 public:
  explicit Topics(QString prefix) : prefix_(std::move(prefix)) {}

  QString Tag(const QString& tag) const { return prefix_ + '/' + tag; }
  QString Set(const QString& tag) const { return Tag(tag) + kSetLevel; }
  QString SetResult(const QString& tag) const { return Set(tag) + "/result"; }
  QString Status() const { return prefix_ + "/$status"; }
  // What the bridge subscribes to: the set topic of every tag.
  QString SetFilter() const { return prefix_ + "/+" + kSetLevel; }

  // The tag a message on SetFilter() addresses; nullopt for any other topic.
  std::optional<QString> TagOfSet(const QString& topic) const;

 private:
  static constexpr const char* kSetLevel = "/set";
  QString prefix_;
};

}  // namespace rk27mqtt

#endif
