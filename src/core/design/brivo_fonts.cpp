/*
 * Finds the shipped typefaces, registers them with Qt and hands out the family names to draw with.
 * Each request ends in a function-local static, so search and registration run once and their
 * result, good or bad, stays for the whole run. The first request must therefore come after the
 * QGuiApplication exists.
 */
#include "core/design/brivo_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include "core/utils/log.h"

namespace {

const char* const kTextFaces[] = {"DMSans_300Light.ttf", "DMSans_400Regular.ttf",
                                  "DMSans_500Medium.ttf", "DMSans_600SemiBold.ttf",
                                  "DMSans_700Bold.ttf"};
const char kOutlinedFace[] = "MaterialSymbolsOutlined_400Regular.ttf";
const char kRoundedFace[] = "MaterialSymbolsRounded_400Regular.ttf";

// The first folder that has the file wins; an empty path means that none has it.
QString findFace(const QString& file) {
  for (const QString& dir : brivoFontDirectories()) {
    const QString path = QDir(dir).filePath(file);
    if (QFile::exists(path)) return path;
  }
  return {};
}

QString addFace(const char* file) {
  const QString path = findFace(QString::fromLatin1(file));
  if (path.isEmpty()) return {};
  const int id = QFontDatabase::addApplicationFont(path);
  return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

// Also false when there is no application object, since qobject_cast of null gives null.
bool canRegister() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

void sayMissing() {
  logLine(QStringLiteral("[design] some typefaces were not found; using the system font"));
}

// Each face is registered when it is first asked for: the icon faces are large, and a screen
// without icons never reads them.
bool textLoaded() {
  static const bool loaded = [] {
    if (!canRegister()) return false;
    bool any = false;
    // addFace stands left of the || so that it runs for every face; with any first, one success
    // would skip the rest.
    for (const char* face : kTextFaces) any = !addFace(face).isEmpty() || any;
    if (!any) sayMissing();
    return any;
  }();
  return loaded;
}

QString iconFace(const char* file) {
  if (!canRegister()) return {};
  QString family = addFace(file);
  if (family.isEmpty()) sayMissing();
  return family;
}

const QString& outlinedFamily() {
  static const QString family = iconFace(kOutlinedFace);
  return family;
}

const QString& roundedFamily() {
  static const QString family = iconFace(kRoundedFace);
  return family;
}

}  // namespace

QStringList brivoFontDirectories() {
  QStringList dirs;
  // applicationDirPath needs the application object, so without one only the fallback folder can
  // be listed.
  if (QCoreApplication::instance()) {
    const QString app = QCoreApplication::applicationDirPath();
    dirs << QDir::cleanPath(app + QStringLiteral("/../fonts"))
         << QDir::cleanPath(app + QStringLiteral("/fonts"));
  }
#ifdef BRIVO_FONTS_FALLBACK_DIR
  dirs << QStringLiteral(BRIVO_FONTS_FALLBACK_DIR);
#endif
  return dirs;
}

void loadBrivoFonts() {
  textLoaded();
  outlinedFamily();
  roundedFamily();
}

// One registered text face is enough for "DM Sans".
QString brivoFontFamily() { return textLoaded() ? QStringLiteral("DM Sans") : QFont().family(); }

QString iconFontFamily(bool rounded) { return rounded ? roundedFamily() : outlinedFamily(); }
