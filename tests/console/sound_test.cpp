// Sound effects, the sound queue and the digit tunes, as speaker calls on
// the virtual clock.
#include "console/sound.h"

#include "console/devices.h"
#include "support/fresh_program.h"
#include "support/speaker_calls.h"

using SoundTest = FreshProgram;

// The gate argument decides only whether the speaker is opened, not how long the effect blocks.
// Each run takes the listed ticks plus the one-tick wait at its start, so the buzz lasts 20 + 1 =
// 21 either way.
TEST_F(SoundTest, BlockingEffectsLastTheSameWithTheGateOpenOrClosed) {
  struct Case {
    const char* name;
    void (*effect)(bool);
    uint64_t ticks;  // after the first one-tick wait
  };
  const Case cases[] = {
      {"buzz", SoundBuzz, 20},    {"stage clear", SoundStageClear, 34},
      {"game end", SoundGameEnd, 36}, {"start", SoundStart, 1},
      {"pause", SoundPause, 2},   {"resume", SoundResume, 2},
  };
  for (const Case& c : cases) {
    for (const bool gate : {false, true}) {
      // A new machine for each run starts the elapsed ticks and the recorded calls from nothing.
      SimMachine machine;
      AttachMachine(machine);
      c.effect(gate);
      EXPECT_EQ(machine.ElapsedTicks(), c.ticks + 1) << c.name << " gate " << gate;
      EXPECT_FALSE(machine.GateOpen()) << c.name;
      bool opened = false;
      for (const TickedSpeakerEvent& call : machine.SpeakerCalls()) opened |= call.kind == SpeakerEvent::kOn;
      EXPECT_EQ(opened, gate) << c.name;
    }
  }
}

// Each entry in the text is the tick followed by the call made at it. The rows with the gate
// closed are the open ones without their "on" calls; tones and "off" calls keep their ticks.
TEST_F(SoundTest, EveryEffectMakesItsCallsWithTheGateOpenOrClosed) {
  struct Case {
    const char* name;
    void (*effect)(bool);
    bool gate;
    const char* calls;
  };
  const Case cases[] = {
      {"buzz", SoundBuzz, true, "1 tone 1522; 1 on; 21 off; "},
      {"buzz", SoundBuzz, false, "1 tone 1522; 21 off; "},
      {"stage clear", SoundStageClear, true,
       "1 tone 1024; 1 on; 2 off; 5 on; 11 off; 14 on; 20 off; 23 on; 29 off; 32 on; 35 off; "},
      {"stage clear", SoundStageClear, false,
       "1 tone 1024; 2 off; 11 off; 20 off; 29 off; 35 off; "},
      {"game end", SoundGameEnd, true,
       "1 tone 530; 1 on; 6 off; 9 tone 1522; 9 on; 12 off; 13 tone 530; 13 on; 18 off; "
       "21 tone 1522; 21 on; 24 off; 25 tone 530; 25 on; 30 off; 33 tone 1522; 33 on; 36 off; "},
      {"game end", SoundGameEnd, false,
       "1 tone 530; 6 off; 9 tone 1522; 12 off; 13 tone 530; 18 off; 21 tone 1522; 24 off; "
       "25 tone 530; 30 off; 33 tone 1522; 36 off; "},
      {"start", SoundStart, true, "1 tone 1024; 1 on; 2 off; "},
      {"start", SoundStart, false, "1 tone 1024; 2 off; "},
      {"pause", SoundPause, true, "1 tone 2048; 1 on; 2 off; 2 tone 1024; 2 on; 3 off; "},
      {"pause", SoundPause, false, "1 tone 2048; 2 off; 2 tone 1024; 3 off; "},
      {"resume", SoundResume, true, "1 tone 1024; 1 on; 2 off; 2 tone 2048; 2 on; 3 off; "},
      {"resume", SoundResume, false, "1 tone 1024; 2 off; 2 tone 2048; 3 off; "},
  };
  for (const Case& c : cases) {
    SimMachine machine;
    AttachMachine(machine);
    c.effect(c.gate);
    EXPECT_EQ(SpeakerCallsText(machine), c.calls) << c.name << " gate " << c.gate;
  }
}

TEST_F(SoundTest, BuzzSequence) {
  SoundBuzz(true);
  EXPECT_EQ(SpeakerCallsText(sim), "1 tone 1522; 1 on; 21 off; ");
}

// The ESC arrives at tick 6, so the closing call comes then instead of at tick 21. An effect cut
// short must still close the gate, or the tone would go on.
TEST_F(SoundTest, EscCutsTheBuzzShort) {
  sim.TypeBytesAt(6, "\x1B");
  SoundBuzz(true);
  EXPECT_EQ(SpeakerCallsText(sim), "1 tone 1522; 1 on; 6 off; ");
}

// The two notes touch: tick 2 closes the gate on 2048, then sets 1024 and opens it again.
TEST_F(SoundTest, PauseRisesAndResumeFalls) {
  SoundPause(true);
  EXPECT_EQ(SpeakerCallsText(sim), "1 tone 2048; 1 on; 2 off; 2 tone 1024; 2 on; 3 off; ");
}

TEST_F(SoundTest, QueuedToneSoundsForOneTick) {
  ClearSoundQueue();
  PostHitTone();
  // The step at tick 0 makes no call. The tone starts at tick 1, is silenced at tick 2, and the
  // step at tick 3 has nothing left to change.
  for (int tick = 0; tick < 4; ++tick) {
    StepSoundQueue(true);
    sim.AdvanceOneTick();
  }
  EXPECT_EQ(SpeakerCallsText(sim), "1 tone 1024; 1 on; 2 tone 0; 2 off; ");
}

TEST_F(SoundTest, LaterPostWinsAndThePostReplacesOnlyOneSweepEntry) {
  ClearSoundQueue();
  PostStepTone(0);
  PostMissTone();
  // Entry 2 holds the tone for the next tick. Both posts write there, so the second replaces the
  // first.
  EXPECT_EQ(SoundQueue.Entries[2], 2280);

  PostUfoSweep();
  sim.AdvanceOneTick();
  StepSoundQueue(true);  // sweep entry 530 now sounding
  PostHitTone();         // replaces the 562 of the next tick
  // A step moves the entries down by one: 530 is now in entry 1, the one sounding, and the hit
  // tone's 1024 has taken entry 2. The sweep goes on with 594 after it.
  const uint16_t expected[] = {0, 530, 1024, 594, 626, 658, 690, 0, 0};
  for (int i = 0; i < kSoundQueueLength; ++i) EXPECT_EQ(SoundQueue.Entries[i], expected[i]) << i;
}

TEST_F(SoundTest, SweepChangesPitchWithoutClosingTheGate) {
  ClearSoundQueue();
  PostUfoSweep();
  // The clock moves before each step here, so the first step already sees tick 1. Six tones follow
  // on ticks 1 to 6 under a single "on", and tick 7 closes the gate.
  for (int tick = 0; tick < 8; ++tick) {
    sim.AdvanceOneTick();
    StepSoundQueue(true);
  }
  EXPECT_EQ(SpeakerCallsText(sim),
            "1 tone 530; 1 on; 2 tone 562; 3 tone 594; 4 tone 626; 5 tone 658; "
            "6 tone 690; 7 tone 0; 7 off; ");
}

TEST_F(SoundTest, WithSoundOffTheQueueStillSetsTonesAndClosesButNeverOpens) {
  ClearSoundQueue();
  PostStepTone(1);
  for (int tick = 0; tick < 3; ++tick) {
    sim.AdvanceOneTick();
    StepSoundQueue(false);
  }
  EXPECT_EQ(SpeakerCallsText(sim), "1 tone 12288; 2 tone 0; 2 off; ");
}

// The second step sees the same tick and must leave the queue alone; another shift would move 1024
// out of entry 1 before its tick was over.
TEST_F(SoundTest, QueueAdvancesAtMostOncePerReading) {
  ClearSoundQueue();
  PostHitTone();
  sim.AdvanceOneTick();
  StepSoundQueue(true);
  StepSoundQueue(true);
  EXPECT_EQ(SoundQueue.Entries[1], 1024);
  EXPECT_EQ(ToneForKey('5'), 1522);
  EXPECT_EQ(ToneForKey('x'), 0);
}

// The minus sign costs no time, so the 1 sounds at tick 1, right after the opening wait. The point
// is a silent tick, from 3 to 4. The 5 plays at 3044, twice the 1522 that ToneForKey gives for it.
TEST_F(SoundTest, PlayDigitsOfANegativeNumber) {
  PlayDigits("-12.5");
  EXPECT_EQ(SpeakerCallsText(sim),
            "1 tone 4560; 1 on; 2 off; 2 tone 4064; 2 on; 3 off; "
            "4 tone 3044; 4 on; 5 off; ");
}

// An empty text still takes the one-tick opening wait. With "E" a further silent tick passes
// before tone 0 is set and the gate opens for one tick.
TEST_F(SoundTest, PlayDigitsOfTextsWithoutNotes) {
  PlayDigits("");
  EXPECT_EQ(SpeakerCallsText(sim), "");
  EXPECT_EQ(sim.ElapsedTicks(), 1u);
  PlayDigits("E");
  EXPECT_EQ(SpeakerCallsText(sim), "2 tone 0; 2 on; 3 off; ");
}
