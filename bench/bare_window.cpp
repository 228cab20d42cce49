// The yardstick of the start-up benchmark: a bare Qt Widgets window of Brivo's size with one
// line of text, built with the same flags, that says when its first frame is painted and ends there
// at once, as Brivo does.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "first_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Brivo"));
  window.resize(480, 900);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("A smaller, brighter you.")));
  (new FirstContentFrame(&window))->whenPainted([] {
    // The memory benchmark's yardstick: the window's proportional set size at its first frame.
    if (qEnvironmentVariableIsSet("BRIVO_REPORT_PSS")) {
      QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
      if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray& line : rollup.readAll().split('\n'))
          if (line.startsWith("Pss:"))
            std::printf("pss-kib %s\n", line.mid(4).trimmed().split(' ').first().constData());
    }
    std::fputs("first-frame\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
  });
  window.show();
  return QApplication::exec();
}
