/*
 * Ties the general late-module loader to one library name, so the path and the entry lookup use
 * the same file.
 */
#include "features/media/data/media_module.h"

#include "core/utils/late_module.h"

namespace {

constexpr auto kMediaModule = "libbrivo_media.so";

}  // namespace

QString mediaModulePath() { return lateModulePath(QString::fromLatin1(kMediaModule)); }

QFunctionPointer mediaModuleEntry(const char* name) {
  return lateModuleEntry(QString::fromLatin1(kMediaModule), name, QStringLiteral("[media]"));
}
