// A fresh, empty temporary directory as the current directory for one test,
// so that the program's "gurdo.cfg" is a real file that never lands in the
// build tree. Back in the old directory and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempCurrentDir {
 public:
  TempCurrentDir() {
    old_dir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "gurdo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }

  ~TempCurrentDir() {
    std::filesystem::current_path(old_dir_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  TempCurrentDir(const TempCurrentDir&) = delete;
  TempCurrentDir& operator=(const TempCurrentDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  // The whole of a file in the temporary directory, as bytes.
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

 private:
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};
