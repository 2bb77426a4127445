#include "rk27panel/ui/value_delegate.h"

#include <QLineEdit>

#include "rk27panel/ui/source_row.h"

namespace rk27panel {
namespace {

// The text the editor opened with, kept on the editor itself.
constexpr const char* kOpenedWith = "rk27OpenedWith";

QString TextOf(const QWidget* editor) {
  const auto* line = qobject_cast<const QLineEdit*>(editor);
  return line != nullptr ? line->text().trimmed() : QString();
}

}  // namespace

void ValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Filled once, when it opens: a refresh must not replace what the operator is typing.
  if (editor->property(kOpenedWith).isValid()) return;
  QStyledItemDelegate::setEditorData(editor, index);
  editor->setProperty(kOpenedWith, TextOf(editor));
}

void ValueDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                 const QModelIndex& index) const {
  const QString typed = TextOf(editor);
  if (typed == editor->property(kOpenedWith).toString()) return;
  // A second commit of the same editor (Enter, then the focus leaving) asks once.
  editor->setProperty(kOpenedWith, typed);
  emit WriteAsked(SourceRow(index), typed);
}

}  // namespace rk27panel
