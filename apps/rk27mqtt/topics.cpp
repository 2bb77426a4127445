/*
 * Checks names before they become parts of MQTT topics, and finds the tag in an incoming set
 * topic. One level check serves prefixes, tag names and received topics alike, so they all follow
 * the same rules. Problems come back as sentence fragments that the callers wrap with the level or
 * tag concerned.
 */
#include "rk27mqtt/topics.h"

#include <QStringList>
#include <cstring>

namespace rk27mqtt {
namespace {

// MQTT topics are UTF-8 strings of at most 65535 bytes; a tag's level must leave room for the
// prefix and the "/set/result" that follow it, so it is held well below.
constexpr int kMaxLevelBytes = 1024;

}  // namespace

QString TopicLevelProblem(const QString& name) {
  if (name.isEmpty()) return "is empty";
  for (const QChar c : name) {
    if (c == '+' || c == '#' || c == '/') {
      return QString("holds '%1', which MQTT topics reserve").arg(c);
    }
    if (c.unicode() == 0) return "holds a NUL character";
  }
  if (name.startsWith('$')) return "starts with '$', which brokers reserve for their own topics";
  // Counts UTF-8 bytes, not characters: 600 letters of two bytes each make 1200 and are refused.
  if (name.toUtf8().size() > kMaxLevelBytes) {
    return QString("is longer than %1 bytes").arg(kMaxLevelBytes);
  }
  return QString();
}

QString TopicPrefixProblem(const QString& prefix) {
  const QStringList levels = prefix.split('/');
  for (const QString& level : levels) {
    const QString problem = TopicLevelProblem(level);
    if (!problem.isEmpty()) {
      // An empty prefix splits into one empty level and gives just "is empty", while "a//b" names
      // the level at fault.
      return levels.size() == 1 ? problem : QString("level '%1' %2").arg(level, problem);
    }
  }
  return QString();
}

QString TagNameProblem(const std::vector<PortTag>& tags) {
  for (const PortTag& tag : tags) {
    const QString problem = TopicLevelProblem(tag.name);
    if (!problem.isEmpty()) {
      return QString("tag '%1': the name %2, so it cannot be a topic level").arg(tag.name, problem);
    }
  }
  return QString();
}

std::optional<QString> Topics::TagOfSet(const QString& topic) const {
  const QString head = prefix_ + '/';
  if (!topic.startsWith(head) || !topic.endsWith(kSetLevel)) return std::nullopt;
  const int setLength = int(std::strlen(kSetLevel));
  // With prefix "plant", "plant/T1/set" has 12 characters; less 6 for the head and 4 for "/set", 2
  // remain: "T1".
  const QString tag = topic.mid(head.size(), topic.size() - head.size() - setLength);
  // Turns away "plant/a/b/set", whose middle part "a/b" spans two levels.
  if (!TopicLevelProblem(tag).isEmpty()) return std::nullopt;
  return tag;
}

}  // namespace rk27mqtt
