// The QR code through libqrencode: its symbol's modules, dark or light.
#include "frontends/room/qr_code.h"

#include <qrencode.h>

QrCode MakeQrCode(const std::string& text) {
  QrCode code;
  if (text.empty()) return code;
  QRcode* symbol = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_L);
  if (symbol == nullptr) return code;
  code.size = symbol->width;
  code.dark.resize(static_cast<size_t>(code.size * code.size));
  // Each byte is a module; its lowest bit says dark.
  for (size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = (symbol->data[i] & 1) != 0;
  QRcode_free(symbol);
  return code;
}
