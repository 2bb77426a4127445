/*
 * Builds a form from the given settings and hands back an edited copy. The constructor keeps the
 * settings in initial_, fills the fields from them and shows the page of link fields that suits
 * the chosen kind. Nothing is written back while the user edits: accepting only closes the dialog,
 * and it is for the caller to read Settings(), which collects the fields of hidden pages as well.
 * The fixed lists carry their values as item data, so their texts can be translated freely.
 */
#include "rk27panel/ui/connection_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QStackedWidget>

namespace rk27panel {
namespace {

constexpr LinkKind kKinds[] = {LinkKind::kSerial, LinkKind::kTcp, LinkKind::kMbap, LinkKind::kSim};
struct ParityChoice {
  char parity;
  const char* name;
};
// The names are only marked for translation here; SerialPage looks them up with tr, which needs
// this same context string.
constexpr ParityChoice kParities[] = {
    {'N', QT_TRANSLATE_NOOP("rk27panel::ConnectionDialog", "none")},
    {'E', QT_TRANSLATE_NOOP("rk27panel::ConnectionDialog", "even")},
    {'O', QT_TRANSLATE_NOOP("rk27panel::ConnectionDialog", "odd")}};
constexpr int kMsStep = 100;
// The block size spin box's step below 1, shown as "auto".
constexpr int kAutoBlockSizeValue = 0;

QString KindTitle(LinkKind kind) {
  switch (kind) {
    case LinkKind::kSerial:
      return ConnectionDialog::tr("Serial line");
    case LinkKind::kTcp:
      return ConnectionDialog::tr("RTU over TCP (tcp://)");
    case LinkKind::kMbap:
      return ConnectionDialog::tr("Modbus TCP (mbap://)");
    case LinkKind::kSim:
      return ConnectionDialog::tr("Simulated PLC");
  }
  return QString();
}

// Pages of the link settings: serial, network (tcp:// and mbap://), none.
int PageOf(LinkKind kind) {
  // These numbers follow the order in which the constructor adds the pages to linkPages_; a change
  // to one has to be made in both.
  switch (kind) {
    case LinkKind::kSerial:
      return 0;
    case LinkKind::kTcp:
    case LinkKind::kMbap:
      return 1;
    case LinkKind::kSim:
      break;
  }
  return 2;
}

QSpinBox* Spin(limits::Range range, int value, int step = 1) {
  auto* spin = new QSpinBox;
  // The range comes before the value, as a new spin box runs from 0 to 99 and cuts off what lies
  // outside: 1000 set first would become 99.
  spin->setRange(static_cast<int>(range.low), static_cast<int>(range.high));
  spin->setSingleStep(step);
  spin->setValue(value);
  return spin;
}

int IndexOfData(const QComboBox* box, const QVariant& data) {
  const int i = box->findData(data);
  // Data that is not in the list selects the first item, and Settings then returns that one: a
  // baud rate missing from kStandardBauds becomes the first rate there.
  return i < 0 ? 0 : i;
}

}  // namespace

using namespace limits;

ConnectionDialog::ConnectionDialog(const ConnectionSettings& settings, QWidget* parent)
    : QDialog(parent), initial_(settings) {
  setWindowTitle(tr("Connect"));

  kind_ = new QComboBox;
  for (LinkKind kind : kKinds) kind_->addItem(KindTitle(kind), static_cast<int>(kind));
  linkPages_ = new QStackedWidget;
  // The pages create fields that Settings reads without asking for the kind, so both are built in
  // any case.
  linkPages_->addWidget(SerialPage());
  linkPages_->addWidget(NetworkPage());
  linkPages_->addWidget(new QWidget);  // the simulated PLC needs no settings
  connect(kind_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this] { linkPages_->setCurrentIndex(PageOf(CurrentKind())); });
  kind_->setCurrentIndex(IndexOfData(kind_, static_cast<int>(settings.kind)));
  // Needed besides the signal, which stays silent when the index does not change: the first kind
  // has been current since it was added to the box.
  linkPages_->setCurrentIndex(PageOf(CurrentKind()));

  station_ = Spin(kStationRange, settings.defaultStation);
  // The range reaches down to 0 for auto. The special text shows only at the minimum, so this
  // value has to remain the lowest.
  blockSize_ = Spin({kAutoBlockSizeValue, kBlockSizeRange.high},
                    settings.autoBlockSize ? kAutoBlockSizeValue : settings.blockSize);
  blockSize_->setSpecialValueText(tr("auto"));
  blockSize_->setToolTip(tr("auto: the size whose read plan takes the least time on the line"));
  retries_ = Spin(kRetriesRange, settings.retries);
  periodMs_ = Spin(kPeriodMsRange, settings.periodMs, kMsStep);
  periodMs_->setSuffix(tr(" ms"));
  timeoutMs_ = Spin(kResponseTimeoutMsRange, settings.responseTimeoutMs, kMsStep);
  timeoutMs_->setSuffix(tr(" ms"));
  refreshHz_ = Spin(kRefreshHzRange, settings.refreshHz);
  refreshHz_->setSuffix(tr(" Hz"));

  tagsFile_ = new QLineEdit(settings.tagsFile);
  auto* browse = new QPushButton(tr("Browse..."));
  connect(browse, &QPushButton::clicked, this, &ConnectionDialog::BrowseTags);
  auto* tagsRow = new QHBoxLayout;
  tagsRow->addWidget(tagsFile_);
  tagsRow->addWidget(browse);

  auto* form = new QFormLayout;
  form->addRow(tr("Line"), kind_);
  form->addRow(linkPages_);
  form->addRow(tr("Default station"), station_);
  form->addRow(tr("Block size"), blockSize_);
  form->addRow(tr("Retries"), retries_);
  form->addRow(tr("Period"), periodMs_);
  form->addRow(tr("Response timeout"), timeoutMs_);
  form->addRow(tr("Screen refresh"), refreshHz_);
  form->addRow(tr("Tag file"), tagsRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("Connect"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // The widgets in the form were created without a parent; setLayout makes them children of the
  // dialog, which deletes them with itself.
  setLayout(form);
}

LinkKind ConnectionDialog::CurrentKind() const {
  return static_cast<LinkKind>(kind_->currentData().toInt());
}

QWidget* ConnectionDialog::SerialPage() {
  serialPort_ = new QComboBox;
  serialPort_->setEditable(true);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    serialPort_->addItem(info.systemLocation());
  }
  // An editable box takes any text, so a saved port shows even when the machine does not list it
  // now.
  serialPort_->setCurrentText(initial_.serialPort);
  baud_ = new QComboBox;
  for (int rate : kStandardBauds) baud_->addItem(QString::number(rate), rate);
  baud_->setCurrentIndex(IndexOfData(baud_, initial_.baud));
  parity_ = new QComboBox;
  for (const ParityChoice& choice : kParities) {
    parity_->addItem(tr(choice.name), QChar::fromLatin1(choice.parity));
  }
  // The item data is a QChar, so the search uses a QChar too, and Settings reads it back as one.
  parity_->setCurrentIndex(IndexOfData(parity_, QChar::fromLatin1(initial_.parity)));
  stopBits_ = new QComboBox;
  for (long long bits = kStopBitsRange.low; bits <= kStopBitsRange.high; ++bits) {
    stopBits_->addItem(QString::number(bits), static_cast<int>(bits));
  }
  stopBits_->setCurrentIndex(IndexOfData(stopBits_, initial_.stopBits));

  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(tr("Port"), serialPort_);
  form->addRow(tr("Baud rate"), baud_);
  form->addRow(tr("Parity"), parity_);
  form->addRow(tr("Stop bits"), stopBits_);
  return page;
}

QWidget* ConnectionDialog::NetworkPage() {
  host_ = new QLineEdit(initial_.host);
  port_ = Spin(kTcpPortRange, initial_.port);
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(tr("Host"), host_);
  form->addRow(tr("Port"), port_);
  return page;
}

void ConnectionDialog::BrowseTags() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Tag file"), tagsFile_->text(),
                                                    tr("Tag files (*.json);;All files (*)"));
  // An empty path means that the user cancelled; the field then keeps its text.
  if (!path.isEmpty()) tagsFile_->setText(path);
}

ConnectionSettings ConnectionDialog::Settings() const {
  // Starting from the initial settings carries over whatever the form has no field for.
  ConnectionSettings s = initial_;
  s.kind = CurrentKind();
  s.serialPort = serialPort_->currentText().trimmed();
  s.baud = baud_->currentData().toInt();
  s.parity = parity_->currentData().toChar().toLatin1();
  s.stopBits = stopBits_->currentData().toInt();
  s.host = host_->text().trimmed();
  s.port = port_->value();
  s.defaultStation = station_->value();
  s.autoBlockSize = blockSize_->value() == kAutoBlockSizeValue;
  // With auto chosen the former size stays in place: starting from 32, the result has
  // autoBlockSize true and blockSize still 32.
  if (!s.autoBlockSize) s.blockSize = blockSize_->value();
  s.retries = retries_->value();
  s.periodMs = periodMs_->value();
  s.responseTimeoutMs = timeoutMs_->value();
  s.refreshHz = refreshHz_->value();
  s.tagsFile = tagsFile_->text().trimmed();
  return s;
}

}  // namespace rk27panel
