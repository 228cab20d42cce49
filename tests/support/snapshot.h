#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QString>

// Snapshot tests: a picture is compared with its reference, tests/snapshots/<name>.png, pixel by
// pixel. A pixel matches when no channel differs by more than kSnapshotTolerance (what one
// rendering may differ from the next in anti-aliasing); the picture matches when every pixel
// does, so a one-pixel line in another palette colour fails.
//
// With UPDATE_SNAPSHOTS=1 the picture becomes the reference (look at it before committing it).
// A failure saves <name>-actual.png and <name>-diff.png (differing pixels in red over a faded
// copy) under the build's tests/snapshot-failures/ and says where.
inline constexpr int kSnapshotTolerance = 2;

// Adds a test failure when the picture does not match; names are file names, lower case with
// hyphens ("login-dark").
void expectSnapshot(const QImage& actual, const QString& name);

// Lets every pending layout pass run before a picture is taken: a theme change re-lays out
// text in steps, and a picture taken between two of them differs from run to run.
inline void settleLayouts() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// The light and the dark picture of one screen, named <name>-light and <name>-dark.
inline void expectThemedSnapshots(const QImage (&shots)[2], const QString& name) {
  expectSnapshot(shots[0], name + QStringLiteral("-light"));
  expectSnapshot(shots[1], name + QStringLiteral("-dark"));
}

// The comparison alone: the number of pixels that differ beyond the tolerance (every pixel when
// the sizes differ), and the diff picture when asked for.
qint64 snapshotDifference(const QImage& expected, const QImage& actual, QImage* diff = nullptr);
