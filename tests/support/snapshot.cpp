/*
 * Compares a drawn picture with its stored PNG and turns a mismatch into a non-fatal test failure,
 * or in update mode stores the picture as the reference and compares nothing. expectSnapshot
 * brings the picture to one format and scale, loads the reference and leaves the counting to
 * snapshotDifference. The picture and its diff are written to the failure folder only after a
 * mismatch.
 */
#include "snapshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <cstdlib>

namespace {

QString referencePath(const QString& name) {
  return QStringLiteral(BRIVO_SNAPSHOT_DIR "/") + name + QStringLiteral(".png");
}

QString failureDir() { return QStringLiteral(BRIVO_SNAPSHOT_FAILURES); }

bool updating() { return qgetenv("UPDATE_SNAPSHOTS") == "1"; }

}  // namespace

qint64 snapshotDifference(const QImage& expected, const QImage& actual, QImage* diff) {
  const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
  const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
  // The painter lives in this block alone, so painting on the diff has ended before setPixel
  // writes to it below.
  if (diff) {
    *diff = QImage(b.size(), QImage::Format_ARGB32);
    diff->fill(Qt::white);
    QPainter p(diff);
    p.setOpacity(0.25);
    p.drawImage(0, 0, b);
  }
  // The diff already holds the faded picture here, so a size mismatch leaves it without red. The
  // count is the area of the actual picture: 480 by 900 gives 432000.
  if (a.size() != b.size()) return qint64(b.width()) * b.height();
  qint64 differ = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pa = ra[x];
      const QRgb pb = rb[x];
      // The largest channel difference decides, not the sum: with a tolerance of 2, differences of
      // 2, 2, 2 and 0 match, while 3, 0, 0 and 0 make the pixel differ.
      const int most =
          std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                    std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
      if (most <= kSnapshotTolerance) continue;
      ++differ;
      if (diff) diff->setPixel(x, y, qRgb(255, 0, 0));
    }
  }
  return differ;
}

void expectSnapshot(const QImage& actual, const QString& name) {
  const QString reference = referencePath(name);
  // Pictures are compared at one pixel per logical pixel, whatever the screen's scale.
  QImage shot = actual.convertToFormat(QImage::Format_ARGB32);
  shot.setDevicePixelRatio(1);
  if (updating()) {
    QDir().mkpath(QFileInfo(reference).absolutePath());
    EXPECT_TRUE(shot.save(reference)) << "could not write " << reference.toStdString();
    return;
  }
  const QImage expected(reference);
  QImage diff;
  // A reference that is missing or cannot be read loads as a null image and counts as differing in
  // the whole area of the shot. No diff is drawn then.
  const qint64 differ = expected.isNull() ? qint64(shot.width()) * shot.height()
                                          : snapshotDifference(expected, shot, &diff);
  if (differ == 0) return;
  QDir().mkpath(failureDir());
  const QString actualPath = failureDir() + "/" + name + "-actual.png";
  const QString diffPath = failureDir() + "/" + name + "-diff.png";
  shot.save(actualPath);
  if (!expected.isNull()) diff.save(diffPath);
  if (expected.isNull()) {
    ADD_FAILURE() << "no reference picture " << reference.toStdString() << "; the picture drawn is "
                  << actualPath.toStdString() << " (UPDATE_SNAPSHOTS=1 makes it the reference)";
  } else if (expected.size() != shot.size()) {
    ADD_FAILURE() << name.toStdString() << ": the picture is " << shot.width() << "x"
                  << shot.height() << ", its reference " << expected.width() << "x"
                  << expected.height() << "; drawn: " << actualPath.toStdString();
  } else {
    ADD_FAILURE() << name.toStdString() << ": " << differ
                  << " pixels differ from the reference; drawn: " << actualPath.toStdString()
                  << ", differences: " << diffPath.toStdString();
  }
}
