// The room's sign in the window, below the picture: its lines in the
// program's own font, and the QR code of the browser's link on the right,
// black on white whatever the look.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/room/qr_code.h"
#include "pc/pixels/screen_picture.h"

// The sign's pixels, width x height (0xAARRGGBB, row by row): the code as
// large as whole pixels a module allow in a square of the sign's height,
// the lines wrapped at the columns left of it.
std::vector<uint32_t> PaintRoomSign(int width, int height, const std::vector<std::string>& lines,
                                    const QrCode& code, const LookColours& colours);
