/*
 * Loads the translations for a locale and installs them in the application, first Qt's own texts
 * and then the panel's. The result speaks for the panel's alone, so a missing Qt translation is
 * not reported.
 */
#include "rk27panel/ui/translation.h"

#include <QLibraryInfo>
#include <QTranslator>

// Outside any namespace, as the resource's initialiser is.
static void InitTranslationResource() {
  Q_INIT_RESOURCE(rk27panel_translations);
}

namespace rk27panel {
namespace {

// Where the build puts the compiled translations, rk27panel_<language>.qm.
const QString kPanelTranslations = QStringLiteral(":/rk27panel/translations");

bool Install(QCoreApplication* app, const QLocale& locale, const QString& name,
             const QString& folder) {
  auto* translator = new QTranslator(app);
  if (translator->load(locale, name, QStringLiteral("_"), folder)) {
    QCoreApplication::installTranslator(translator);
    return true;
  }
  // The application is the translator's parent and would otherwise keep the unused object until it
  // ends.
  delete translator;
  return false;
}

}  // namespace

bool InstallTranslation(QCoreApplication* app, const QLocale& locale) {
  InitTranslationResource();
  Install(app, locale, QStringLiteral("qtbase"),
          QLibraryInfo::location(QLibraryInfo::TranslationsPath));
  // Qt searches the translator installed last first, so the panel's texts win over Qt's.
  return Install(app, locale, QStringLiteral("rk27panel"), kPanelTranslations);
}

}  // namespace rk27panel
