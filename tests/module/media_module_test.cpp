// The libraries the program loads, and the media and location modules as the program opens them:
// this test program links the application library (not the modules' code) and lives beside the
// modules, as the program does.

#include <gtest/gtest.h>
#include <link.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

// From the application library (features/media/data/media_module.h).
QString mediaModulePath();
QFunctionPointer mediaModuleEntry(const char* name);
// From the application library (core/utils/late_module.h).
QString lateModulePath(const QString& fileName);
QFunctionPointer lateModuleEntry(const QString& fileName, const char* name, const QString& tag);

QStringList loadedLibraries() {
  QStringList names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* names) {
        static_cast<QStringList*>(names)->append(
            QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName());
        return 0;
      },
      &names);
  return names;
}

// First in this file: a run of the whole program has not opened the module yet.
TEST(StartUp, LoadsNoLibraryThatOnlyALaterActionNeeds) {
  const QStringList loaded = loadedLibraries();
  ASSERT_TRUE(loaded.contains(QStringLiteral("libbrivo_app.so")));
  // Recording and the camera open the media module; asking where the device is opens the
  // location module; opening a link opens GIO; a payment's QR code opens libqrencode; a mail
  // body page opens libgumbo.
  for (const char* later :
       {"libQt6Multimedia", "libgstreamer", "libQt6Positioning", "libbrivo_location", "libgio-2.0",
        "libmount", "libqrencode", "libgumbo"}) {
    for (const QString& name : loaded)
      EXPECT_FALSE(name.startsWith(QLatin1String(later))) << name.toStdString();
  }
}

TEST(MediaModule, OpensBesideTheProgramWithEverySymbolBoundAndGivesItsEntries) {
  EXPECT_TRUE(QFileInfo(mediaModulePath()).isFile()) << mediaModulePath().toStdString();
  EXPECT_NE(mediaModuleEntry("brivoNewVoiceRecorder"), nullptr);
  EXPECT_NE(mediaModuleEntry("brivoOpenCamera"), nullptr);
  EXPECT_EQ(mediaModuleEntry("brivoNoSuchEntry"), nullptr);
}

TEST(LocationModule, OpensBesideTheProgramAndGivesItsEntry) {
  const QString module = QStringLiteral("libbrivo_location.so");
  EXPECT_TRUE(QFileInfo(lateModulePath(module)).isFile()) << lateModulePath(module).toStdString();
  EXPECT_NE(lateModuleEntry(module, "brivoNewDeviceLocation", QStringLiteral("[test]")), nullptr);
  EXPECT_EQ(lateModuleEntry(module, "brivoNoSuchEntry", QStringLiteral("[test]")), nullptr);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
