// Any command line (the input's bytes split at NUL into arguments) is
// understood or refused with a reason, never a crash; what is understood is
// what the arguments said.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"

namespace {

void Require(bool condition) {
  // An abort is what the fuzzer records as a crash, and unlike assert it still fires when NDEBUG
  // is defined.
  if (!condition) std::abort();
}

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A path given is one whole argument, or what follows the first '=' in one.
bool GivenIn(const std::string& path, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == path) return true;
    const size_t equals = argument.find('=');
    // Later '=' signs belong to the path: "x=a=b" gives "a=b".
    if (equals != std::string::npos && argument.substr(equals + 1) == path) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // With <=, empty input still gives one empty argument, and "a" followed by NUL gives "a" and "".
  // Whatever follows the sixteenth argument is dropped.
  for (size_t start = 0; start <= text.size() && arguments.size() < 16;) {
    // Without a further NUL, find returns npos, which min cuts to the text's size; start then
    // passes the end and the loop stops.
    const size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv = {"gurdo"};
  // These pointers borrow the strings' storage, so arguments must stay unchanged until both parses
  // are done.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  const CommandLine line = ParseCommandLine(argc, argv.data());
  // A second parse of the same argv must agree in every field compared, which catches state left
  // over from the first.
  const CommandLine again = ParseCommandLine(argc, argv.data());
  Require(line.action == again.action && line.error == again.error &&
          line.record_path == again.record_path && line.replay_path == again.replay_path &&
          line.look == again.look && line.window == again.window);
  switch (line.action) {
    case CommandLine::kError:
      Require(EndsWith(line.error, " (gurdo --help lists the options)"));
      break;
    case CommandLine::kPlay:
      Require(line.error.empty());
      // Recording and replaying exclude each other.
      Require(line.record_path.empty() || line.replay_path.empty());
      for (const std::string* path : {&line.record_path, &line.replay_path, &line.look}) {
        Require(path->empty() || GivenIn(*path, arguments));
      }
      break;
    case CommandLine::kHelp:
    case CommandLine::kVersion:
      Require(line.error.empty());
      break;
  }
  return 0;
}
