// The program on a stack of its own: it runs until it yields back (at an idle
// point), and while it waits there its stack's used part and its registers
// can be copied out and put back, to go on from that moment again.
// On the page the switches are emscripten's fibers (on Asyncify), and a
// state holds the wasm frames Asyncify unwound besides the C stack.
#pragma once

#ifdef __EMSCRIPTEN__
#include <emscripten/fiber.h>
#else
#include <ucontext.h>
#endif

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ProgramFiber {
 public:
  // Where the fiber stood when it yielded: its registers and the bytes of
  // its stack from below the yield up to the top; on the page, its context
  // (the C stack's pointer, the place reached in its Asyncify buffer) and
  // the buffer's used part. Only for this fiber: the addresses are its own.
  struct Saved {
#ifdef __EMSCRIPTEN__
    emscripten_fiber_t context;
    std::vector<uint8_t> unwound;  // the Asyncify buffer from its start
#else
    ucontext_t context;
#endif
    std::vector<uint8_t> stack;  // the used part, lowest address first
  };

  explicit ProgramFiber(std::function<void()> body, size_t stack_bytes = kStackBytes);
  ~ProgramFiber();
  ProgramFiber(const ProgramFiber&) = delete;
  ProgramFiber& operator=(const ProgramFiber&) = delete;

  // From outside: runs the body until it yields or ends. False once it has
  // ended; what it threw is thrown here.
  bool Resume();
  // From the body: back to Resume's caller.
  void Yield();

  bool Waiting() const { return started_ && !ended_; }
  bool OnFiber() const { return on_fiber_; }

  // Only while it waits at a yield.
  void Save(Saved& saved) const;
  // Puts back a state saved by this fiber; the next Resume goes on from it.
  void Restore(const Saved& saved);

  // The program needs a few kilobytes; a deep margin costs nothing but
  // address space, since only the used part is ever copied.
  static constexpr size_t kStackBytes = 256 * 1024;

 private:
  void RunBody();
  bool Resumed();
  uint8_t* StackTop() const { return stack_.get() + stack_bytes_; }

  std::function<void()> body_;
  size_t stack_bytes_;
  std::unique_ptr<uint8_t[]> stack_;
#ifdef __EMSCRIPTEN__
  static void StartOnPage(void* fiber);
  // Asyncify's buffers of the unwound wasm frames, the fiber's and the caller's.
  static constexpr size_t kAsyncifyBytes = 64 * 1024;
  std::unique_ptr<uint8_t[]> fiber_asyncify_;
  std::unique_ptr<uint8_t[]> caller_asyncify_;
  emscripten_fiber_t fiber_context_;
  emscripten_fiber_t caller_context_;
#else
  static void Start(unsigned high, unsigned low);
  ucontext_t fiber_context_;
  ucontext_t caller_context_;
  uint8_t* used_from_ = nullptr;  // the lowest stack byte in use at the last yield
#endif
  bool started_ = false;
  bool ended_ = false;
  bool on_fiber_ = false;
  std::exception_ptr thrown_;
};
