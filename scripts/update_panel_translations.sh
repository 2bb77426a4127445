#!/usr/bin/env bash
# Brings the panel's translations (apps/rk27panel/translations/*.ts) up to date with the texts
# in its sources: new texts come in unfinished, texts gone from the sources go. Translate the
# unfinished ones (Qt Linguist, or by hand) and commit the .ts files; the build compiles them.
#
#   scripts/update_panel_translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate-qt5 || echo /usr/lib/qt5/bin/lupdate)
# Tr() is the panel's translate() for texts outside its classes, in the context "rk27panel";
# lupdate takes that namespace for a class without Q_OBJECT and says so, which is no fault.
"$lupdate" -silent -locations none -no-obsolete -I apps -tr-function-alias tr+=Tr \
  -recursive apps/rk27panel -ts apps/rk27panel/translations/rk27panel_*.ts \
  2> >(grep -v "lacks Q_OBJECT macro" >&2)
