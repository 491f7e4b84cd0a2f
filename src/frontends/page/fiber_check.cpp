// The fiber check: a body whose state is both in wasm locals (unwound into
// Asyncify's buffer at each yield) and on its C stack (an array whose
// address is taken, frames of a recursion whose depth changes each step)
// runs once straight through and once with moments saved and put back; each
// step's result must come out the same.
#include "frontends/page/fiber_check.h"

#include <cstdint>
#include <vector>

#include "pc/fiber/program_fiber.h"

namespace {

constexpr uint32_t kSteps = 200;
constexpr size_t kValues = 64;

// Where the body writes each step's result: outside the fiber, so what a
// run put back makes again is written over what it made before.
using Results = std::vector<uint32_t>;

// Kept from inlining so that the arrays stay in memory, on the C stack.
[[gnu::noinline]] void Stir(uint32_t* values, uint32_t step) {
  for (size_t i = 0; i < kValues; ++i) values[i] = values[i] * 2654435761u + step + static_cast<uint32_t>(i);
}

// Yields at the bottom of `depth` frames, each with a little array of its own.
[[gnu::noinline]] uint32_t Deep(ProgramFiber& fiber, uint32_t* values, uint32_t depth, uint32_t step) {
  uint32_t here[4] = {depth, step, values[depth % kValues], values[(depth * 7) % kValues]};
  Stir(here, depth);
  if (depth == 0) {
    fiber.Yield();
  } else {
    here[0] ^= Deep(fiber, values, depth - 1, step);
  }
  Stir(values, here[1]);
  return here[0] + here[2] * 31 + here[3];
}

void Body(ProgramFiber& fiber, Results& results) {
  uint32_t values[kValues];
  for (size_t i = 0; i < kValues; ++i) values[i] = static_cast<uint32_t>(i) * 40503u;
  for (uint32_t step = 0; step < kSteps; ++step) results[step] = Deep(fiber, values, step % 9 + 1, step);
}

// A run of the body; at the yields `save_at` it saves a moment, at
// `restore_at` (the same count) puts back the one saved at that place.
struct Rewinds {
  uint32_t save_at;
  uint32_t restore_at;
};

Results Run(const std::vector<Rewinds>& rewinds, uint32_t& put_back) {
  Results results(kSteps, 0);
  ProgramFiber* self = nullptr;
  ProgramFiber fiber([&self, &results] { Body(*self, results); });
  self = &fiber;
  std::vector<ProgramFiber::Saved> saved(rewinds.size());
  std::vector<bool> done(rewinds.size(), false);
  for (uint32_t yields = 0; fiber.Resume(); ++yields) {
    for (size_t r = 0; r < rewinds.size(); ++r) {
      if (yields == rewinds[r].save_at) fiber.Save(saved[r]);
      if (yields == rewinds[r].restore_at && !done[r]) {
        done[r] = true;
        fiber.Restore(saved[r]);
        yields = rewinds[r].save_at;
        ++put_back;
      }
    }
  }
  return results;
}

}  // namespace

std::string FiberCheckText() {
  uint32_t put_back = 0;
  const Results straight = Run({}, put_back);
  // Back a long way, a short way, and over frames of another depth.
  const Results rewound = Run({{10, 90}, {120, 125}, {150, 197}}, put_back);
  for (uint32_t step = 0; step < kSteps; ++step) {
    if (rewound[step] != straight[step]) {
      return "fiber check: failed at step " + std::to_string(step) + " of " + std::to_string(kSteps);
    }
  }
  return "fiber check: ok, " + std::to_string(put_back) + " moments put back in " + std::to_string(kSteps) + " steps";
}
