/*
 * Turns one value of a polled item into its label and its text, and tells whether it is current. A
 * tagged item takes name, scale and unit from its tag, an untagged one from its reference. The
 * index i selects the same value in raw, read, stale and uncertain, and nothing here checks it
 * against their size.
 */
#include "rk27poll/value_text.h"

#include "host/printable.h"
#include "host/resolution.h"
#include "host/value_codec.h"

namespace rk27poll {
namespace {

// A negative tag index marks an item polled by plain reference. The pointer reaches into
// options.tags, so it holds only while that list stays unchanged.
const rk27host::Tag* TagOf(const PollOptions& options, const PollItem& item) {
  return item.tag >= 0 ? &options.tags[static_cast<size_t>(item.tag)] : nullptr;
}

}  // namespace

std::string ValueLabel(const PollOptions& options, const ItemValues& values, int i) {
  const PollItem& item = *values.item;
  const rk27host::VariableRef& ref = item.ref;
  std::string name;
  if (TagOf(options, item) != nullptr) {
    name = ref.count == 1 ? item.text : item.text + "[" + std::to_string(i) + "]";
  } else {
    name = rk27host::ValueName(ref, i);
    if (ref.typeGiven) name += std::string("@") + rk27host::TypeName(ref.type);
  }
  if (options.driver.perVarStation) name = std::to_string(values.station) + "/" + name;
  return name;
}

std::string ValueText(const PollOptions& options, const ItemValues& values, int i, bool withUnit) {
  const size_t at = static_cast<size_t>(i);
  if (!values.read[at]) return std::string();
  const rk27host::Tag* tag = TagOf(options, *values.item);
  const rk27host::VariableRef& ref = values.item->ref;
  if (tag == nullptr) return rk27host::FormatValue(values.raw[at], ref.areaType, ref.type);
  const std::string shown = rk27host::Resolution(*tag).Text(tag->Engineering(values.raw[at]));
  // The unit comes from the tag file as it is: it must not steer the terminal.
  return tag->unit.empty() || !withUnit ? shown : shown + " " + rk27host::Printable(tag->unit);
}

bool IsGood(const ItemValues& values, int i) {
  const size_t at = static_cast<size_t>(i);
  return values.read[at] && !values.stale[at] && !values.uncertain[at];
}

}  // namespace rk27poll
