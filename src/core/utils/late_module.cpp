#include "core/utils/late_module.h"

#include <QCoreApplication>
#include <QLibrary>
#include <map>

#include "core/utils/log.h"

QString lateModulePath(const QString& fileName) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

QFunctionPointer lateModuleEntry(const QString& fileName, const char* name, const QString& tag) {
  // Opened once each and never closed: objects a module made may outlive any caller, so the
  // registry itself is never destroyed either, not even at exit.
  static auto* const modules = new std::map<QString, QLibrary*>;
  QLibrary*& module = (*modules)[fileName];
  if (!module) {
    module = new QLibrary(lateModulePath(fileName));
    // Every symbol is bound when it opens, so a module that does not fit this program fails here
    // and not in the middle of what it was opened for.
    module->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  }
  if (!module->isLoaded() && !module->load()) {
    logLine(tag + QStringLiteral(" the module ") + fileName +
            QStringLiteral(" could not be opened: ") + module->errorString());
    return nullptr;
  }
  const QFunctionPointer entry = module->resolve(name);
  if (!entry)
    logLine(tag + QStringLiteral(" the module ") + fileName + QStringLiteral(" has no entry ") +
            QString::fromUtf8(name));
  return entry;
}
