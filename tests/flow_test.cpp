// The frame loop, the screens and their noise transitions, the return to the
// title and the ways out, run frame by frame through GameMain.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/match.h"
#include "game_run.h"

namespace {

using namespace gamerun;

constexpr int kPixels = kScreenWidth * kScreenHeight;
using Picture = std::vector<uint32_t>;

// The four noise images drawn alone on black, by the kit, the way the
// transition draws them.
std::array<Picture, 4> NoiseOnBlack() {
  std::array<Picture, 4> pictures;
  headless::Enable();
  EXPECT_EQ(KitInit(), 0);
  SetDrawTarget(kDrawTargetBack);
  SetDrawClip(0, 0, kScreenWidth, kScreenHeight);
  SetTransparentColor(0, 255, 128);
  for (int i = 0; i < 4; ++i) {
    const std::string path = "image/bg/noise0" + std::to_string(i + 1) + ".jpg";
    const int image = LoadGraphFile(path.c_str());
    EXPECT_NE(image, -1) << path;
    ClearDrawTarget();
    DrawGraph(0, 0, image, 1);
    pictures[i].assign(headless::Pixels(), headless::Pixels() + kPixels);
  }
  KitEnd();
  headless::Disable();
  return pictures;
}

// The noise image shown in the n-th frame (from 1) of a transition: the
// first for four frames, each later one for five.
int NoiseImageOfTransitionFrame(int n) { return n <= 4 ? 0 : ((n - 5) / 5 + 1) % 4; }

// Copies the picture of every presented frame that is not on the playing
// screen (nothing of the match is looked at here), by frame number.
std::function<void(long)> KeepPictures(std::map<long, Picture>* pictures) {
  return [pictures](long frame) {
    if (CurrentScreen == kScreenPlaying) return;
    (*pictures)[frame].assign(headless::Pixels(), headless::Pixels() + kPixels);
  };
}

// Pixels of `picture` that differ from the noise image where the image was
// drawn (where the noise on black is not black).
long PixelsNotCoveredByNoise(const Picture& picture, const Picture& noise, long* noisePixels) {
  long differ = 0;
  *noisePixels = 0;
  for (int i = 0; i < kPixels; ++i) {
    if ((noise[i] & 0xFFFFFF) == 0) continue;
    ++*noisePixels;
    differ += picture[i] != noise[i];
  }
  return differ;
}

// The first frame after `from` whose state satisfies `test`, or 0.
long FirstFrame(const Result& run, long from, const std::function<bool(const FrameState&)>& test) {
  for (const FrameState& state : run.frames) {
    if (state.frame > from && test(state)) return state.frame;
  }
  return 0;
}

TEST(FlowStartUp, BeginsOnTheTitleWithoutTransitionAndDrawsIt) {
  GameFolder folder;
  Script script;
  script.maxFrames = 3;
  const Result run = gamerun::Run(script);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.frames.size(), 3u);
  for (const FrameState& state : run.frames) {
    EXPECT_EQ(state.screen, kScreenTitle);
    EXPECT_EQ(state.fadeActive, 0);
    EXPECT_EQ(state.fadeTicks, 255);
    EXPECT_EQ(state.musicPlaying, 0) << "the sequencer waits for the first match";
    EXPECT_GT(state.litPixels, 0) << "frame " << state.frame;
  }
  EXPECT_EQ(RunningMusic(), nullptr) << "the sequencer outlived GameMain";
}

TEST(FlowTitle, PressOpensTheMenuFromTheNextFrame) {
  struct Case {
    uint32_t bits;
    bool opens;
  };
  const Case cases[] = {{kPadBack, true}, {kPadStart, true}, {kPadStart | kPadRight, true},
                        {kPadA, false},   {kPadB, false},     {kPadC, false},
                        {kPadRight, false}};
  GameFolder folder;
  Script still;  // never pressed: the title as it would have been
  still.maxFrames = 6;
  const Result reference = gamerun::Run(still);
  ASSERT_EQ(reference.frames.size(), 6u);

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
    Script script;
    script.pad1 = HeldIn({{3, c.bits}});
    script.maxFrames = 6;
    const Result run = gamerun::Run(script);
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(run.At(2)->screen, kScreenTitle);
    EXPECT_EQ(run.At(3)->screen, c.opens ? kScreenMenu : kScreenTitle);
    // The press frame still shows the title, exactly as without the press;
    // the menu shows from the next frame on.
    EXPECT_EQ(run.At(3)->pictureHash, reference.At(3)->pictureHash);
    if (c.opens) {
      EXPECT_NE(run.At(4)->pictureHash, reference.At(4)->pictureHash);
      EXPECT_EQ(run.At(4)->menuCursor, 0) << "the title must not move the menu cursor";
    } else {
      EXPECT_EQ(run.At(4)->pictureHash, reference.At(4)->pictureHash);
    }
  }
}

TEST(FlowTitle, HeldButtonOpensTheMenuOnce) {
  GameFolder folder;
  Script script;
  // Held from the first frame: the latch starts at 0, so frame 1 is a press.
  script.pad1 = [](long frame) { return frame <= 4 ? kPadStart : 0u; };
  script.maxFrames = 5;
  const Result run = gamerun::Run(script);
  ASSERT_EQ(run.frames.size(), 5u);
  EXPECT_EQ(run.At(1)->screen, kScreenMenu);
  for (long k = 2; k <= 5; ++k) {
    EXPECT_EQ(run.At(k)->screen, kScreenMenu);
    EXPECT_EQ(run.At(k)->fadeActive, 0) << "a held button confirmed a menu entry in frame " << k;
  }
}

TEST(FlowMenu, ConfirmShowsTwentySixNoiseFramesOverTheMenuThenOneBlackFrame) {
  GameFolder folder;
  const std::array<Picture, 4> noise = NoiseOnBlack();
  std::map<long, Picture> pictures;
  Script script;
  // Title press in frame 1, confirm in frame 3, a cursor press during the
  // transition (ignored).
  script.pad1 = HeldIn({{1, kPadStart}, {3, kPadA}, {10, kPadRight}, {20, kPadLeft}});
  script.maxFrames = 31;
  script.endFrame = KeepPictures(&pictures);
  const Result run = gamerun::Run(script);
  ASSERT_EQ(run.frames.size(), 31u);

  EXPECT_EQ(run.At(2)->screen, kScreenMenu);
  EXPECT_EQ(run.At(2)->fadeActive, 0);
  for (long k = 3; k <= 28; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k);
    const FrameState& state = *run.At(k);
    const int n = static_cast<int>(k - 2);  // the transition's n-th frame
    EXPECT_EQ(state.screen, kScreenMenu);
    EXPECT_EQ(state.mode, shooting_pl);
    EXPECT_EQ(state.menuCursor, 0);
    EXPECT_EQ(state.fadeActive, 1);
    EXPECT_EQ(state.fadeTicks, 255 - 10 * (n - 1)) << "the confirm frame keeps 255";
    EXPECT_EQ(state.noiseFrame, NoiseImageOfTransitionFrame(n));
    EXPECT_EQ(state.musicPlaying, 0);
    long noisePixels = 0;
    EXPECT_EQ(PixelsNotCoveredByNoise(pictures.at(k), noise[state.noiseFrame], &noisePixels), 0)
        << "the noise image must be drawn over everything";
    EXPECT_GT(noisePixels, kPixels / 2);
  }
  const FrameState& black = *run.At(29);
  EXPECT_EQ(black.screen, kScreenPlaying);
  EXPECT_EQ(black.fadeActive, 0);
  EXPECT_EQ(black.fadeTicks, 255);
  EXPECT_EQ(black.noiseTicks, 0);
  EXPECT_EQ(black.noiseFrame, 0);
  EXPECT_EQ(black.litPixels, 0);
  EXPECT_EQ(black.musicPlaying, 1) << "the sequencer starts with the match";
  EXPECT_EQ(ReadyTicks, 2) << "the match must have been played from frame 30 on";
  EXPECT_GT(run.At(30)->litPixels, 0);
  EXPECT_EQ(run.At(30)->screen, kScreenPlaying);
}

TEST(FlowMenu, EveryConfirmButtonStartsTheEntryUnderTheCursor) {
  struct Case {
    uint32_t confirm;
    GameMode mode;
  };
  const Case cases[] = {{kPadA, shooting_pl},    {kPadB, shooting_lp}, {kPadC, music_rc},
                        {kPadBack, music_lp},    {kPadStart, taisen},  {kPadB | kPadDown, taisen}};
  GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "confirm 0x" << std::hex << c.confirm << std::dec << ", mode " << c.mode);
    Script script;
    // Title press, `mode` right presses, then the confirm.
    std::map<long, uint32_t> presses = {{1, kPadStart}};
    long frame = 3;
    for (int i = 0; i < c.mode; ++i, frame += 2) presses[frame] = kPadRight;
    presses[frame] = c.confirm;
    script.pad1 = HeldIn(presses);
    script.maxFrames = frame + 27;
    script.pictures = false;
    const Result run = gamerun::Run(script);
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(frame + 27));
    EXPECT_EQ(run.At(frame - 1)->fadeActive, 0);
    EXPECT_EQ(run.At(frame)->fadeActive, 1);
    EXPECT_EQ(run.At(frame)->mode, c.mode);
    EXPECT_EQ(run.At(frame + 25)->screen, kScreenMenu);
    EXPECT_EQ(run.At(frame + 26)->screen, kScreenPlaying);
    EXPECT_EQ(run.At(frame + 27)->mode, c.mode);
  }
  // Directions, and a button past start, confirm nothing.
  Script script;
  script.pad1 = HeldIn({{1, kPadStart}, {3, kPadUp}, {5, kPadDown}, {7, PadButton(10)}});
  script.maxFrames = 8;
  script.pictures = false;
  const Result run = gamerun::Run(script);
  for (const FrameState& state : run.frames) EXPECT_EQ(state.fadeActive, 0) << "frame " << state.frame;
}

// Pad 1 that opens the menu, brings the cursor to `cursor` and then presses
// button A together with `extra`, once.
PadScript ConfirmWith(int cursor, uint32_t extra, long* confirmFrame) {
  return [cursor, extra, confirmFrame](long frame) -> uint32_t {
    if (Input.Pad1Now != 0 || FadeActive == 1 || *confirmFrame) return 0;
    if (CurrentScreen == kScreenTitle) return kPadStart;
    if (CurrentScreen != kScreenMenu) return 0;
    if (MenuCursor < cursor) return kPadRight;
    *confirmFrame = frame;
    return kPadA | extra;
  };
}

TEST(FlowMenu, CursorPressInTheConfirmFrameIsIgnored) {
  struct Case {
    int cursor;
    uint32_t extra;
    bool exits;  // gameend chosen
  };
  const Case cases[] = {
      {0, kPadLeft, false}, {2, kPadRight, false}, {2, kPadLeft, false}, {4, kPadRight, false},
      {5, 0, true},         {5, kPadLeft, true},
  };
  GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << ", extra 0x" << std::hex << c.extra);
    long confirmFrame = 0;
    Script script;
    script.pad1 = ConfirmWith(c.cursor, c.extra, &confirmFrame);
    script.maxFrames = 40;
    script.pictures = false;
    const Result run = gamerun::Run(script);
    ASSERT_GT(confirmFrame, 0);
    EXPECT_EQ(run.exitCode, 0);
    if (c.exits) {
      // Out at once: the confirm frame is not presented.
      EXPECT_EQ(run.frames.size(), static_cast<size_t>(confirmFrame - 1));
      EXPECT_EQ(CurrentMode, gameend);
      EXPECT_EQ(RunningMusic(), nullptr);
    } else {
      ASSERT_EQ(run.frames.size(), 40u);
      const FrameState& state = *run.At(confirmFrame);
      EXPECT_EQ(state.mode, c.cursor);
      EXPECT_EQ(state.menuCursor, c.cursor);
      EXPECT_EQ(state.fadeActive, 1);
    }
  }
}

// A music_lp match left with a press in its first frame: title, menu, the
// ready message with the game-over message, the result frame, and back to
// the title. Lasts about 370 frames.
PadScript ShortMatch() { return StartModes({music_lp}, [](long) { return kPadStart; }); }

TEST(FlowReturnToTitle, TwoBlackFramesThenTwentyFiveNoiseFramesOnBlackThenOneBlack) {
  GameFolder folder;
  const std::array<Picture, 4> noise = NoiseOnBlack();
  Script script;
  script.pad1 = ShortMatch();
  // Presses on the title while its transition runs must be ignored.
  script.keyboard = [](long frame) {
    return CurrentScreen == kScreenTitle && FadeActive == 1 && frame % 2 ? kPadStart : 0u;
  };
  script.maxFrames = 420;
  std::map<long, Picture> pictures;
  script.endFrame = KeepPictures(&pictures);
  const Result run = gamerun::Run(script);
  ASSERT_EQ(run.frames.size(), 420u);

  const long played = FirstFrame(run, 0, [](const FrameState& s) { return s.screen == kScreenPlaying; });
  ASSERT_GT(played, 0);
  const long back = FirstFrame(run, played, [](const FrameState& s) { return s.screen == kScreenTitle; });
  ASSERT_GT(back, 0);
  ASSERT_LE(back + 27, 420);
  EXPECT_EQ(run.At(back - 1)->screen, kScreenResult);
  EXPECT_EQ(run.At(back - 1)->litPixels, 0) << "the frame in which the end message runs out";
  EXPECT_EQ(run.At(back)->litPixels, 0) << "the result frame";
  EXPECT_EQ(run.At(back)->fadeActive, 1);
  for (long n = 1; n <= 25; ++n) {
    SCOPED_TRACE(testing::Message() << "transition frame " << n);
    const FrameState& state = *run.At(back + n);
    EXPECT_EQ(state.screen, kScreenTitle);
    EXPECT_EQ(state.fadeActive, 1);
    EXPECT_EQ(state.fadeTicks, 255 - 10 * n);
    EXPECT_EQ(state.noiseFrame, NoiseImageOfTransitionFrame(static_cast<int>(n)));
    EXPECT_TRUE(pictures.at(back + n) == noise[state.noiseFrame]) << "the noise alone on black";
  }
  const FrameState& black = *run.At(back + 26);
  EXPECT_EQ(black.screen, kScreenTitle);
  EXPECT_EQ(black.fadeActive, 0);
  EXPECT_EQ(black.fadeTicks, 255);
  EXPECT_EQ(black.noiseTicks, 0);
  EXPECT_EQ(black.noiseFrame, 0);
  EXPECT_EQ(black.litPixels, 0);
  EXPECT_EQ(run.At(back + 27)->screen, kScreenTitle);
  EXPECT_GT(run.At(back + 27)->litPixels, 0) << "the title shows again";
}

TEST(FlowReturnToTitle, ResetsTheCursorTheReplayBufferAndTheSequencer) {
  struct Settings {
    int instrument;  // NextMelodyInstrument presses
    int filter;      // RaiseMelodyFilter presses
    int kit;         // NextDrumKit presses
    int pattern;     // NextDrumPattern presses (from the constructed pattern 1)
  };
  const Settings cases[] = {{0, 0, 0, 0}, {1, 1, 1, 12}, {3, 3, 3, 13}, {2, 2, 2, 5}};
  GameFolder folder;
  for (const Settings& s : cases) {
    SCOPED_TRACE(testing::Message() << "instrument " << s.instrument << ", filter " << s.filter
                                    << ", kit " << s.kit << ", pattern +" << s.pattern);
    Script script;
    script.pad1 = ShortMatch();
    script.pictures = false;
    script.maxFrames = 400;
    bool changed = false;
    long back = 0;
    script.beginFrame = [&](long) {
      if (CurrentScreen != kScreenPlaying || changed) return;
      changed = true;
      ScMusic& music = *RunningMusic();
      for (int i = 0; i < s.instrument; ++i) music.NextMelodyInstrument();
      for (int i = 0; i < s.filter; ++i) music.RaiseMelodyFilter();
      for (int i = 0; i < s.kit; ++i) music.NextDrumKit();
      for (int i = 0; i < s.pattern; ++i) music.NextDrumPattern();
      ReplayWords[0] = kPadA;
      ReplayWords[kReplayWords - 1] = kPadB;
      ReplayCursor = 77;
    };
    script.endFrame = [&](long frame) {
      if (back || !changed || CurrentScreen != kScreenTitle) return;
      back = frame;
      ScMusic& music = *RunningMusic();
      EXPECT_EQ(music.playing, 0);
      EXPECT_EQ(music.GetMelodyInstrument(), 0);
      EXPECT_EQ(music.GetMelodyFilter(), 0);
      EXPECT_EQ(music.GetDrumKit(), 0);
      EXPECT_EQ(music.GetDrumPattern(), 0);
      EXPECT_EQ(MenuCursor, 0);
      EXPECT_EQ(CurrentMode, shooting_pl);
      EXPECT_EQ(ReplayCursor, 0);
      int dirty = 0;
      for (PadState word : ReplayWords) dirty += word != 0;
      EXPECT_EQ(dirty, 0) << "the replay buffer must be emptied";
      EXPECT_EQ(ReadyFlag, 1) << "the match state must be reset";
    };
    const Result run = gamerun::Run(script);
    EXPECT_TRUE(changed);
    EXPECT_GT(back, 0) << "the match never returned to the title";
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(FlowReturnToTitle, LoadsNoImageOrSoundAgain) {
  GameFolder folder;
  Script script;
  script.pad1 = ShortMatch();
  script.pictures = false;
  script.maxFrames = 400;
  std::array<int, 4> noiseAtStart{};
  EffectSoundSet soundsAtStart{};
  int titleAtStart = -2;
  script.beginFrame = [&](long frame) {
    if (frame != 1) return;
    std::memcpy(noiseAtStart.data(), NoiseImages, sizeof NoiseImages);
    soundsAtStart = EffectSounds;
    titleAtStart = TitleImage;
  };
  const Result run = gamerun::Run(script);
  ASSERT_GT(FirstFrame(run, 0, [](const FrameState& s) { return s.screen == kScreenPlaying; }), 0);
  EXPECT_EQ(run.At(400)->screen, kScreenTitle);
  EXPECT_NE(titleAtStart, -1);
  EXPECT_EQ(TitleImage, titleAtStart);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NoiseImages[i], noiseAtStart[i]);
  EXPECT_EQ(EffectSounds.confirm, soundsAtStart.confirm);
  EXPECT_EQ(EffectSounds.cursor, soundsAtStart.cursor);
}

// Where a way out is taken: a test of the state at the top of the frame.
struct Moment {
  const char* name;
  bool (*now)();
};
const Moment kMoments[] = {
    {"title", [] { return CurrentScreen == kScreenTitle && FadeActive == 0; }},
    {"menu", [] { return CurrentScreen == kScreenMenu && FadeActive == 0; }},
    {"menu transition", [] { return CurrentScreen == kScreenMenu && FadeActive == 1 && FadeTicks < 200; }},
    {"ready message", [] { return CurrentScreen == kScreenPlaying && ReadyTicks == 1; }},
    {"end message", [] { return CurrentScreen == kScreenPlaying && EndTicks == 100; }},
    {"result", [] { return CurrentScreen == kScreenResult; }},
    {"title transition", [] { return CurrentScreen == kScreenTitle && FadeActive == 1 && FadeTicks < 100; }},
};

TEST(FlowExit, EscapeOrCloseOnAnyScreenEndsTheProgramInThatFrame) {
  GameFolder folder;
  for (bool close : {false, true}) {
    for (const Moment& moment : kMoments) {
      SCOPED_TRACE(testing::Message() << (close ? "close" : "Escape") << " on " << moment.name);
      Script script;
      script.pad1 = ShortMatch();
      script.pictures = false;
      script.maxFrames = 500;
      long outAt = 0;
      script.beginFrame = [&](long frame) {
        if (outAt || !moment.now()) return;
        outAt = frame;
        if (close) {
          headless::RequestClose();
        } else {
          headless::SetEscapeHeld(true);
        }
      };
      const Result run = gamerun::Run(script);
      ASSERT_GT(outAt, 0) << "the moment never came";
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.frames.size(), static_cast<size_t>(outAt - 1)) << "the exit frame was presented";
      EXPECT_EQ(RunningMusic(), nullptr);
    }
  }
}

TEST(FlowExit, EscapeAndCloseInTheFirstFrame) {
  GameFolder folder;
  for (bool close : {false, true}) {
    Script script;
    (close ? script.closeAt : script.escapeAt) = 1;
    script.maxFrames = 10;
    const Result run = gamerun::Run(script);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.frames.empty());
  }
}

TEST(FlowExit, EscapeReleasedBeforeTheFrameDoesNotExit) {
  // Escape is tested only while held at the top of a frame; a press of the
  // pad's button 8 is a title press, not a way out.
  GameFolder folder;
  Script script;
  script.pad1 = HeldIn({{2, kPadBack}});
  script.maxFrames = 4;
  const Result run = gamerun::Run(script);
  EXPECT_EQ(run.frames.size(), 4u);
  EXPECT_EQ(run.At(2)->screen, kScreenMenu);
}

}  // namespace
