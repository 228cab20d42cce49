#include "core/design/brivo_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include "core/utils/log.h"

namespace {

struct LoadedFonts {
  bool dmSans = false;
  QString outlined;
  QString rounded;
};

const char* const kTextFaces[] = {"DMSans_300Light.ttf", "DMSans_400Regular.ttf",
                                  "DMSans_500Medium.ttf", "DMSans_600SemiBold.ttf",
                                  "DMSans_700Bold.ttf"};
const char kOutlinedFace[] = "MaterialSymbolsOutlined_400Regular.ttf";
const char kRoundedFace[] = "MaterialSymbolsRounded_400Regular.ttf";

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

const LoadedFonts& loaded() {
  static const LoadedFonts fonts = [] {
    LoadedFonts f;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return f;
    for (const char* face : kTextFaces) f.dmSans = !addFace(face).isEmpty() || f.dmSans;
    f.outlined = addFace(kOutlinedFace);
    f.rounded = addFace(kRoundedFace);
    if (!f.dmSans || f.outlined.isEmpty() || f.rounded.isEmpty())
      logLine(QStringLiteral("[design] some typefaces were not found; using the system font"));
    return f;
  }();
  return fonts;
}

}  // namespace

QStringList brivoFontDirectories() {
  QStringList dirs;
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

void loadBrivoFonts() { (void)loaded(); }

QString brivoFontFamily() { return loaded().dmSans ? QStringLiteral("DM Sans") : QFont().family(); }

QString iconFontFamily(bool rounded) { return rounded ? loaded().rounded : loaded().outlined; }
