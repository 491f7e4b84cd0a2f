// The scene written out for the page.
#include "assist/scene_text.h"

#include <string_view>

#include "assist/scene_controls.h"
#include "pc/text/key_text.h"

namespace {

// A JSON string of plain printable ASCII (the legends and key texts are).
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The backslash goes in first and the character itself follows on the next line.
    if (c == '"' || c == '\\') quoted += '\\';
    // Drops control characters and bytes from 0x7F up. Where char is signed, bytes from 0x80 are
    // negative and fail the first test; where it is not, they fail the second.
    if (c >= ' ' && c < 0x7F) quoted += c;
  }
  return quoted + "\"";
}

// Where each seat sits: with three or four players on its own edge, as its
// panel faces; with one or two side by side at the near edge.
constexpr std::string_view kRoundTheTable[] = {"bottom", "left", "right", "top"};

// For each seat, aim and fire carry all the legend's letters, while aimKeys and fireKeys carry
// just the first letter's key, in lower case.
std::string SeatsJson(const Scene& scene) {
  std::string json = "[";
  for (int s = 1; s <= scene.seat_count; ++s) {
    if (s > 1) json += ",";
    const SeatLegend& legend = scene.seats[s - 1];
    json += "{\"seat\":" + std::to_string(s) + ",\"aim\":" + Quoted(legend.aim_keys) +
            ",\"fire\":" + Quoted(legend.fire_keys) + ",\"aimKeys\":" + Quoted(KeyText(SeatAimKey(scene, s))) +
            ",\"fireKeys\":" + Quoted(KeyText(SeatFireKey(scene, s))) + ",\"edge\":" +
            Quoted(scene.seat_count >= 3 ? kRoundTheTable[s - 1] : "bottom") + "}";
  }
  return json + "]";
}

// The keys of each choice are counted from the menu as it stands now, so they hold only until the
// cursor or a choice moves. With the cursor in row 1 and mode 0, mode 1 in row 2 takes one Down
// and one Right.
std::string MenuJson(const MenuChoices& menu) {
  std::string json = "{\"row\":" + std::to_string(menu.row) + ",\"players\":" + std::to_string(menu.players) +
                     ",\"mode\":" + std::to_string(menu.mode) + ",\"sound\":" + std::to_string(menu.sound) +
                     ",\"choices\":[";
  bool first = true;
  for (const MenuChoiceCell& choice : MenuChoiceCells()) {
    if (!first) json += ",";
    first = false;
    json += "{\"row\":" + std::to_string(choice.row) + ",\"value\":" + std::to_string(choice.value) +
            ",\"label\":" + Quoted(choice.label) + ",\"column\":" + std::to_string(choice.column) +
            ",\"screenRow\":" + std::to_string(choice.screen_row) +
            ",\"width\":" + std::to_string(choice.label.size()) +
            ",\"keys\":" + Quoted(KeyText(MenuKeysTo(menu, choice.row, choice.value))) + "}";
  }
  return json + "]}";
}

// Each control of the scene by name, and its keys.
std::string ControlsJson(const Scene& scene) {
  std::string json = "{";
  for (const NamedControl& control : SceneControls(scene)) {
    // The opening brace alone has size 1, so the first control gets no comma.
    if (json.size() > 1) json += ",";
    json += Quoted(control.name) + ":" + Quoted(KeyText(control.keys));
  }
  return json + "}";
}

std::string_view ScreenName(SceneKind kind) {
  switch (kind) {
    case SceneKind::kMenu: return "menu";
    case SceneKind::kCalculator: return "calculator";
    case SceneKind::kGame: return "game";
    default: return "other";
  }
}

// With no question the name is empty, so a game's JSON still has the field.
std::string_view QuestionName(SceneQuestion question) {
  switch (question) {
    case SceneQuestion::kQuit: return "quit";
    case SceneQuestion::kTryAgain: return "again";
    default: return "";
  }
}

}  // namespace

// Seats and question appear only in a game and the menu only in the menu, so a reader must look at
// the screen's name first; the controls are written for every scene.
std::string SceneJson(const Scene& scene) {
  std::string json = "{\"screen\":" + Quoted(ScreenName(scene.kind));
  if (scene.kind == SceneKind::kGame) {
    json += ",\"seats\":" + SeatsJson(scene) + ",\"question\":" + Quoted(QuestionName(scene.question));
  }
  if (scene.kind == SceneKind::kMenu) json += ",\"menu\":" + MenuJson(scene.menu);
  return json + ",\"controls\":" + ControlsJson(scene) + "}";
}
