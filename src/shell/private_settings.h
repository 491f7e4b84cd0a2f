// A settings file of a run's own, apart from every folder's gurdo.cfg: for a
// replay, which must leave every file as it was, and for any run that is to
// play on a settings record given to it rather than on the user's file.
#pragma once

#include <optional>
#include <string>

class PrivateSettings {
 public:
  PrivateSettings();
  ~PrivateSettings() { Close(); }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

  // Makes a new folder only this user may enter (in $XDG_RUNTIME_DIR, else
  // $TMPDIR, else /tmp), puts `bytes` in its gurdo.cfg (nullopt: no file
  // there, as when the user has none) and names it as the settings folder,
  // so that the program reads and writes only that copy. Before the program
  // runs. False, with the reason, when the folder or file cannot be made.
  // Folders left there by runs a signal ended are removed first.
  bool Open(const std::optional<std::string>& bytes, std::string& error);

  // Removes the folder with what the program left in it and names the
  // settings folder named before again. Also at the end of the object, so
  // a static one is cleared when the process exits.
  void Close();

  // The private folder while open; empty otherwise.
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string previous_folder_;
};
