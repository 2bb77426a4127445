// The panel in the user's language: its own texts from the translations built into it, Qt's
// dialogs and buttons from Qt's translations where the system has them.
#ifndef RK27PANEL_UI_TRANSLATION_H
#define RK27PANEL_UI_TRANSLATION_H

#include <QCoreApplication>
#include <QLocale>

namespace rk27panel {

// Installs the translations for `locale` in `app`, which keeps them; English, the language of
// the sources, needs none. False when the panel has no translation for the locale.
bool InstallTranslation(QCoreApplication* app, const QLocale& locale = QLocale());

}  // namespace rk27panel

#endif
