// Sessions over a FakeSessionPort, for the window tests that set the line's values by hand.
#ifndef RK27_TESTS_PANEL_FAKE_SESSIONS_H
#define RK27_TESTS_PANEL_FAKE_SESSIONS_H

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fake_session_port.h"
#include "rk27panel/model/session_factory.h"

namespace rk27panel::test {

// Each session a fake port showing what `shown` makes of the tag file's tags; `*port` is the
// last one made.
inline SessionFactory FakeSessions(
    FakeSessionPort** port, std::function<std::vector<TagInfo>(std::vector<TagInfo>)> shown) {
  return [port, shown = std::move(shown)](const ConnectionSettings&,
                                          const std::vector<TagSpec>& tags, QString*) {
    std::vector<TagInfo> infos;
    for (const TagSpec& t : tags) infos.push_back(InfoOf(t));
    auto made = std::make_unique<FakeSessionPort>(shown(std::move(infos)));
    *port = made.get();
    return std::unique_ptr<SessionPort>(std::move(made));
  };
}

}  // namespace rk27panel::test

#endif
