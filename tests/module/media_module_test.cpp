// The media module as the program opens it: this test program links the application library
// (not the media code) and lives beside the module, as the program does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

// From the application library (features/media/data/media_module.h).
QString mediaModulePath();
QFunctionPointer mediaModuleEntry(const char* name);

TEST(MediaModule, OpensBesideTheProgramWithEverySymbolBoundAndGivesItsEntries) {
  EXPECT_TRUE(QFileInfo(mediaModulePath()).isFile()) << mediaModulePath().toStdString();
  EXPECT_NE(mediaModuleEntry("brivoNewVoiceRecorder"), nullptr);
  EXPECT_NE(mediaModuleEntry("brivoOpenCamera"), nullptr);
  EXPECT_EQ(mediaModuleEntry("brivoNoSuchEntry"), nullptr);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
