// The program's own stack, switched to and from with ucontext (on the page,
// emscripten's fibers). A state is the registers saved at the yield and the
// stack's bytes from there up: put back at the same addresses, every pointer
// into the stack holds again.
#include "pc/fiber/program_fiber.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

ProgramFiber::ProgramFiber(std::function<void()> body, size_t stack_bytes)
    : body_(std::move(body)), stack_bytes_(stack_bytes), stack_(new uint8_t[stack_bytes]) {}

ProgramFiber::~ProgramFiber() = default;

void ProgramFiber::RunBody() {
  try {
    body_();
  } catch (...) {
    thrown_ = std::current_exception();
  }
  ended_ = true;
  on_fiber_ = false;
}

// Back on the caller's stack: what the body threw is thrown here.
bool ProgramFiber::Resumed() {
  if (ended_ && thrown_) {
    std::exception_ptr thrown = thrown_;
    thrown_ = nullptr;
    std::rethrow_exception(thrown);
  }
  return !ended_;
}

#ifdef __EMSCRIPTEN__

// The page: emscripten's fibers, whose entry never returns.
void ProgramFiber::StartOnPage(void* fiber) {
  auto* self = static_cast<ProgramFiber*>(fiber);
  self->RunBody();
  emscripten_fiber_swap(&self->fiber_context_, &self->caller_context_);
}

bool ProgramFiber::Resume() {
  if (ended_) return false;
  if (!started_) {
    started_ = true;
    fiber_asyncify_.reset(new uint8_t[kAsyncifyBytes]);
    caller_asyncify_.reset(new uint8_t[kAsyncifyBytes]);
    emscripten_fiber_init(&fiber_context_, &ProgramFiber::StartOnPage, this, stack_.get(), stack_bytes_,
                          fiber_asyncify_.get(), kAsyncifyBytes);
    emscripten_fiber_init_from_current_context(&caller_context_, caller_asyncify_.get(), kAsyncifyBytes);
  }
  on_fiber_ = true;
  emscripten_fiber_swap(&caller_context_, &fiber_context_);
  return Resumed();
}

void ProgramFiber::Yield() {
  on_fiber_ = false;
  emscripten_fiber_swap(&fiber_context_, &caller_context_);
  on_fiber_ = true;
}

// At a yield the fiber's wasm frames are unwound into its Asyncify buffer,
// which grows up from its start to the context's asyncify_data.stack_ptr,
// and what of them lives in memory is on its C stack, which grows down from
// its base to the context's stack_ptr (the stack pointer at the switch:
// every frame still live is making a call, so none keeps bytes below it).
// The next switch to the fiber rewinds from exactly these.
void ProgramFiber::Save(Saved& saved) const {
  if (!Waiting() || on_fiber_) throw std::logic_error("a fiber is saved only while it waits");
  saved.context = fiber_context_;
  saved.unwound.assign(fiber_asyncify_.get(), static_cast<uint8_t*>(fiber_context_.asyncify_data.stack_ptr));
  saved.stack.assign(static_cast<uint8_t*>(fiber_context_.stack_ptr), StackTop());
}

void ProgramFiber::Restore(const Saved& saved) {
  const auto* unwound_end = static_cast<const uint8_t*>(saved.context.asyncify_data.stack_ptr);
  const auto* stack_from = static_cast<const uint8_t*>(saved.context.stack_ptr);
  if (on_fiber_ || !fiber_asyncify_ || unwound_end != fiber_asyncify_.get() + saved.unwound.size() ||
      stack_from != StackTop() - saved.stack.size()) {
    throw std::logic_error("a fiber is restored only from outside, from its own state");
  }
  fiber_context_ = saved.context;
  std::memcpy(fiber_asyncify_.get(), saved.unwound.data(), saved.unwound.size());
  std::memcpy(StackTop() - saved.stack.size(), saved.stack.data(), saved.stack.size());
  started_ = true;
  ended_ = false;
  thrown_ = nullptr;
}

#else

namespace {

// Below the deepest byte the yield's own frame shows: what swapcontext and
// the x86-64 red zone may still hold there.
constexpr size_t kBelowYieldBytes = 1024;

}  // namespace

// makecontext passes only int arguments: the fiber's address comes in halves.
void ProgramFiber::Start(unsigned high, unsigned low) {
  auto* fiber = reinterpret_cast<ProgramFiber*>(uintptr_t{high} << 32 | uintptr_t{low});
  fiber->RunBody();
  setcontext(&fiber->caller_context_);
}

bool ProgramFiber::Resume() {
  if (ended_) return false;
  if (!started_) {
    started_ = true;
    getcontext(&fiber_context_);
    fiber_context_.uc_stack.ss_sp = stack_.get();
    fiber_context_.uc_stack.ss_size = stack_bytes_;
    fiber_context_.uc_link = nullptr;
    const auto self = reinterpret_cast<uintptr_t>(this);
    makecontext(&fiber_context_, reinterpret_cast<void (*)()>(&ProgramFiber::Start), 2,
                static_cast<unsigned>(self >> 32), static_cast<unsigned>(self & 0xFFFFFFFFu));
  }
  on_fiber_ = true;
  swapcontext(&caller_context_, &fiber_context_);
  return Resumed();
}

void ProgramFiber::Yield() {
  uint8_t here = 0;
  const uintptr_t bottom = reinterpret_cast<uintptr_t>(stack_.get());
  const uintptr_t deepest = reinterpret_cast<uintptr_t>(&here) - kBelowYieldBytes;
  used_from_ = stack_.get() + (std::max(bottom, deepest) - bottom);
  on_fiber_ = false;
  swapcontext(&fiber_context_, &caller_context_);
  on_fiber_ = true;
}

void ProgramFiber::Save(Saved& saved) const {
  if (!Waiting() || on_fiber_) throw std::logic_error("a fiber is saved only while it waits");
  saved.context = fiber_context_;
  saved.stack.assign(used_from_, StackTop());
}

void ProgramFiber::Restore(const Saved& saved) {
  if (on_fiber_ || saved.stack.size() > stack_bytes_) {
    throw std::logic_error("a fiber is restored only from outside, from its own state");
  }
  // The context is put back at its own place: on x86-64 it points into
  // itself for the floating-point registers.
  fiber_context_ = saved.context;
  used_from_ = StackTop() - saved.stack.size();
  std::memcpy(used_from_, saved.stack.data(), saved.stack.size());
  started_ = true;
  ended_ = false;
  thrown_ = nullptr;
}

#endif
