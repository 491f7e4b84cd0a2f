// A QR code of a short text (the room's browser link), as a square of
// modules, for the terminal and the window to draw beside the picture.
#pragma once

#include <string>
#include <vector>

struct QrCode {
  int size = 0;               // modules a side, without the quiet zone; 0: none
  std::vector<bool> dark;     // size x size, row by row
  bool Dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < size && y < size && dark[static_cast<size_t>(y * size + x)];
  }
};

// The light modules around a code that a reader needs to find it; fewer than
// the print standard's four, as screens around a code are seldom busy.
inline constexpr int kQrQuietModules = 2;

// The code of `text` at the lowest error correction (the smallest code: a
// screen is not a worn label), or size 0 when there is none (an empty text,
// or one too long).
QrCode MakeQrCode(const std::string& text);
