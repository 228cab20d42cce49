#include "features/tasks/domain/qr_code.h"

#include <qrencode.h>

#include <memory>

QrCode encodeQr(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  // Version 0 asks for the smallest version that holds the data.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return {};
  QrCode out;
  out.size = code->width;
  out.modules.resize(qsizetype(code->width) * code->width);
  for (int i = 0; i < code->width * code->width; ++i) out.modules[i] = (code->data[i] & 1) != 0;
  return out;
}
