// Reading a QR code as a phone would, from a picture of the screen: the
// picture written as a grey image and read by zbarimg (zbar-tools).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The text of the QR code in a width x height picture of grey levels
// (0 black, 255 white); empty when zbarimg finds none. `available` says
// whether zbarimg is here at all.
inline std::string ReadQrCode(const std::vector<uint8_t>& grey, int width, int height, bool* available = nullptr) {
  if (available != nullptr) *available = std::system("command -v zbarimg > /dev/null 2>&1") == 0;
  char pattern[] = "/tmp/gurdo-qr-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return "";
  close(fd);
  const std::string image = std::string(pattern) + ".pgm";
  {
    std::ofstream file(image, std::ios::binary);
    file << "P5 " << width << " " << height << " 255\n";
    file.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  }
  const std::string command = "zbarimg -q --raw '" + image + "' > '" + pattern + "' 2> /dev/null";
  std::string text;
  if (std::system(command.c_str()) == 0) {
    std::ifstream result(pattern);
    std::getline(result, text);
  }
  std::remove(image.c_str());
  std::remove(pattern);
  return text;
}
