#pragma once
#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace lumo::app {

// Folders where Qt's own Czech translations are looked for, in order: "translations"
// beside the program (where the Windows package puts them), then Qt's installed
// translations (Debian: qt6-translations-l10n).
QStringList qtTranslationDirs();

// Loads Qt's Czech texts ("Zrušit", "Zavřít", "Hledat v:" of the file dialogs and the
// standard buttons) into the application, whatever the system's language: the program
// speaks Czech. Returns the installed translator (owned by app; its filePath() is the file
// loaded), null when none was found: Qt then stays in English and nothing is said.
QTranslator* installQtTranslations(QCoreApplication& app, const QStringList& dirs = qtTranslationDirs());

} // namespace lumo::app
