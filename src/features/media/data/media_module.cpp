#include "features/media/data/media_module.h"

#include <QCoreApplication>
#include <QLibrary>

#include "core/utils/log.h"

QString mediaModulePath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/libbrivo_media.so");
}

QFunctionPointer mediaModuleEntry(const char* name) {
  // Opened once and never closed: objects it made may outlive any caller.
  static QLibrary* const module = [] {
    auto* library = new QLibrary(mediaModulePath());
    // Every symbol is bound when it opens, so a module that does not fit this program fails here
    // and not in the middle of a recording.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return library;
  }();
  if (!module->isLoaded() && !module->load()) {
    logLine(QStringLiteral("[media] the media module could not be opened: ") +
            module->errorString());
    return nullptr;
  }
  const QFunctionPointer entry = module->resolve(name);
  if (!entry)
    logLine(QStringLiteral("[media] the media module has no entry ") + QString::fromUtf8(name));
  return entry;
}
