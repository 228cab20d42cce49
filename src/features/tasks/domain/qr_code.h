#pragma once

#include <QByteArray>
#include <QList>

// The modules of one QR code, row by row; dark is true.
struct QrCode {
  int size = 0;  // modules on a side; 0 when the text could not be encoded
  QList<bool> modules;

  bool dark(int x, int y) const { return modules[y * size + x]; }
  bool isNull() const { return size == 0; }
};

// The text's bytes in byte mode at error correction M, in the smallest version that holds them.
QrCode encodeQr(const QByteArray& bytes);
