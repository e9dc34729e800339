#include "app/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace lumo::app {

QStringList qtTranslationDirs()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QTranslator* installQtTranslations(QCoreApplication& app, const QStringList& dirs)
{
    // "qt_cs" names the catalogues of every Qt module it covers; a folder that holds only
    // the base module's file still has "qtbase_cs".
    for (const QString& dir : dirs)
        for (const QString& name : {QStringLiteral("qt_cs"), QStringLiteral("qtbase_cs")}) {
            auto* translator = new QTranslator(&app);
            if (translator->load(name, dir)) {
                QCoreApplication::installTranslator(translator);
                return translator;
            }
            delete translator;
        }
    return nullptr;
}

} // namespace lumo::app
