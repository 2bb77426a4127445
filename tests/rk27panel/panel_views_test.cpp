// The window's views over a fake session: the tag groups as tabs.
#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "fake_session_port.h"
#include "rk27panel/model/panel_session.h"
#include "rk27panel/model/tag_specs.h"
#include "rk27panel/ui/main_window.h"

namespace rk27panel::test {
namespace {

constexpr const char* kGroupedTags = R"({"tags": [
  {"name": "Flame", "address": "X0", "group": "Boiler"},
  {"name": "Level", "address": "D100"},
  {"name": "Pump1", "address": "Y0", "group": "Pumps", "writable": true},
  {"name": "Pressure", "address": "D101", "group": "Boiler"}
]})";

QStringList Tabs(const QTabBar& bar) {
  QStringList tabs;
  for (int i = 0; i < bar.count(); ++i) tabs << bar.tabText(i);
  return tabs;
}

// The names of the rows the view shows.
QStringList Shown(const QTableView& view) {
  QStringList names;
  for (int row = 0; row < view.model()->rowCount(); ++row) {
    names << view.model()->index(row, TagTableModel::kName).data().toString();
  }
  return names;
}

}  // namespace

class PanelViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("panel.ini")),
                                            QSettings::IniFormat);
    session_ = std::make_unique<PanelSession>(
        [this](const ConnectionSettings&, const std::vector<TagSpec>& tags, QString*) {
          std::vector<TagInfo> infos;
          for (const TagSpec& t : tags) infos.push_back(InfoOf(t));
          auto port = std::make_unique<FakeSessionPort>(infos);
          port_ = port.get();
          return std::unique_ptr<SessionPort>(std::move(port));
        });
    window_ = std::make_unique<MainWindow>(session_.get(), settings_.get());
    window_->show();
  }

  void cleanup() {
    window_.reset();
    session_.reset();
    settings_.reset();
  }

  // One tab for all and one per group in the file's order; a group's tab shows its tags, and
  // what is done to a selected row is done to that tag.
  void GroupsShowAsTabs() {
    Connect(kGroupedTags);
    auto* bar = window_->findChild<QTabBar*>(QStringLiteral("tagGroups"));
    QVERIFY(bar != nullptr);
    QVERIFY(bar->isVisible());
    QCOMPARE(Tabs(*bar), QStringList({"All", "Boiler", "Pumps"}));
    QTableView* view = window_->TagView();
    QCOMPARE(Shown(*view), QStringList({"Flame", "Level", "Pump1", "Pressure"}));
    bar->setCurrentIndex(1);
    QCOMPARE(Shown(*view), QStringList({"Flame", "Pressure"}));
    view->selectRow(1);
    ActionNamed(QStringLiteral("Read once"))->trigger();
    QCOMPARE(port_->ReadOnceAsked(), std::vector<int>{3});

    // A change of tags keeps the group shown while it has tags.
    TagSpec hand;
    hand.name = hand.address = QStringLiteral("D5");
    hand.group = QStringLiteral("Boiler");
    QVERIFY2(session_->AddTag(hand, &error_), qPrintable(error_));
    QCOMPARE(bar->currentIndex(), 1);
    QCOMPARE(Shown(*view), QStringList({"Flame", "Pressure", "D5"}));

    // Saved, the groups stay with their tags.
    const QString saved = dir_.filePath(QStringLiteral("saved.json"));
    QVERIFY2(session_->SaveTags(saved, &error_), qPrintable(error_));
    std::vector<TagSpec> back;
    QVERIFY2(ReadTagSpecs(saved, &back, &error_), qPrintable(error_));
    QStringList groups;
    for (const TagSpec& tag : back) groups << tag.group;
    QCOMPARE(groups, QStringList({"Boiler", "", "Pumps", "Boiler", "Boiler"}));
  }

  void NoGroupsNoTabs() {
    Connect(R"({"tags": [{"name": "Level", "address": "D100"}]})");
    auto* bar = window_->findChild<QTabBar*>(QStringLiteral("tagGroups"));
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isVisible());
    QCOMPARE(Shown(*window_->TagView()), QStringList({"Level"}));
  }

 private:
  void Connect(const char* json) {
    const QString path = dir_.filePath(QStringLiteral("tags.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    file.close();
    ConnectionSettings settings;
    settings.tagsFile = path;
    QVERIFY2(window_->Connect(settings, &error_), qPrintable(error_));
  }

  QAction* ActionNamed(const QString& text) const {
    for (QAction* action : window_->findChildren<QAction*>()) {
      if (action->text().remove('&') == text) return action;
    }
    return nullptr;
  }

  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<PanelSession> session_;
  std::unique_ptr<MainWindow> window_;
  FakeSessionPort* port_ = nullptr;
  QString error_;
};

}  // namespace rk27panel::test

QTEST_MAIN(rk27panel::test::PanelViewsTest)
#include "panel_views_test.moc"
