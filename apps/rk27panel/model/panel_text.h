// The panel's texts outside QObject classes, in one translation context, and the host layer's
// std::string texts as QString.
#ifndef RK27PANEL_MODEL_PANEL_TEXT_H
#define RK27PANEL_MODEL_PANEL_TEXT_H

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <string>

namespace rk27panel {

inline QString Tr(const char* text) {
  return QCoreApplication::translate("rk27panel", text);
}

// A bit's two values as the operator reads and types them.
inline QString BitText(bool on) {
  return on ? Tr("ON") : Tr("OFF");
}

// A message about a tag for the status bar, "<tag>: <text>", unless the text names the tag already
// (the session's reasons often do).
inline QString AboutTag(const QString& tag, const QString& text) {
  const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(tag)));
  return text.contains(named) ? text : tag + QStringLiteral(": ") + text;
}

inline QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace rk27panel

#endif
