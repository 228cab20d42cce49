#include "features/tasks/domain/qr_code.h"

#include <qrencode.h>

#include <memory>

#include "core/utils/late_library.h"

namespace {

// libqrencode is opened when the first code is drawn, not loaded with the program: a payment that
// shows a code is rare, and start-up never needs it.
struct QrEncode {
  decltype(&QRcode_encodeData) encodeData;
  decltype(&QRcode_free) free;
};

// The library's functions, or null when it cannot be opened (said once in the log).
const QrEncode* qrEncode() {
  return lateFunctions<QrEncode>(QStringLiteral("qrencode"), 4, QStringLiteral("[qr] libqrencode"),
                                 [](LateLibrary& library, QrEncode& q) {
                                   library.resolve(q.encodeData, "QRcode_encodeData");
                                   library.resolve(q.free, "QRcode_free");
                                 });
}

}  // namespace

QrCode encodeQr(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  const QrEncode* qr = qrEncode();
  if (!qr) return {};
  // Version 0 asks for the smallest version that holds the data.
  const std::unique_ptr<QRcode, decltype(qr->free)> code(
      qr->encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                     QR_ECLEVEL_M),
      qr->free);
  if (!code) return {};
  QrCode out;
  out.size = code->width;
  out.modules.resize(qsizetype(code->width) * code->width);
  for (int i = 0; i < code->width * code->width; ++i) out.modules[i] = (code->data[i] & 1) != 0;
  return out;
}
