#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/headless.h"
#include "platform/window/window.h"

using namespace platform;
using headless::ControlKind;
using headless::PaintCall;

namespace {

constexpr ControlId kCheck = 32797, kEdit = 32818, kButton = 32829;

// A main window with one control of each kind and handlers that record what reached them.
class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    WindowHandlers h;
    h.onCreate = [this] {
      created = createCheckBox(kCheck, {5, 149, 17, 161}, true) && createEditBox(kEdit, {217, 231, 251, 247}) &&
                createPushButton(kButton, {323, 257, 393, 277}, "Unblock");
    };
    h.onCommand = [this](ControlId id) { events.push_back("command " + std::to_string(id)); };
    h.onEnter = [this](ControlId id) { events.push_back("enter " + std::to_string(id)); };
    h.onClose = [this] { events.push_back("close"); };
    h.onAppMessage = [this](AppMessage m) { events.push_back("message " + std::to_string(m)); };
    h.onTerminate = [this](int signal) { events.push_back("terminate " + std::to_string(signal)); };
    h.onPaint = [this](Canvas& c) {
      c.fillRect({0, 0, 880, 28}, {0, 0, 0});
      c.line(0, 28, 880, 28, {255, 255, 255});
      c.text(3, 7, paintText, {50, 205, 50});
    };
    ASSERT_TRUE(createMainWindow("TVNK_P3D", 400, 20, h));
  }
  bool created = false;
  std::vector<std::string> events;
  std::string paintText = "Version 10.9.3";
};

}  // namespace

TEST_F(HeadlessWindow, WindowIsCreatedOnceWithTitlePositionAndTopMost) {
  EXPECT_TRUE(created);
  EXPECT_EQ(headless::title(), "TVNK_P3D");
  EXPECT_FALSE(headless::shown());
  showWindow();
  EXPECT_TRUE(headless::shown());
  EXPECT_FALSE(createMainWindow("again", 0, 0, {}));

  EXPECT_EQ(windowPosition(), (Point{400, 20}));
  headless::moveWindow(-5, 700);
  EXPECT_EQ(windowPosition(), (Point{-5, 700}));
  headless::setIconified(true);
  EXPECT_EQ(windowPosition(), (Point{kIconifiedPosition, kIconifiedPosition}));

  setTopMost(true);
  EXPECT_TRUE(headless::topMost());
  setTopMost(false);
  EXPECT_FALSE(headless::topMost());
}

TEST(HeadlessNoWindow, ControlsNeedTheWindow) {
  headless::reset();
  EXPECT_FALSE(windowExists());
  EXPECT_FALSE(windowPosition());
  EXPECT_FALSE(createCheckBox(1, {}, false));
  EXPECT_FALSE(controlExists(1));
}

TEST_F(HeadlessWindow, ControlsStartInTheirCreationStateAndIdsAreUnique) {
  EXPECT_EQ(headless::controlIds(), (std::vector<ControlId>{kCheck, kEdit, kButton}));
  auto check = headless::control(kCheck), edit = headless::control(kEdit), button = headless::control(kButton);
  ASSERT_TRUE(check && edit && button);
  EXPECT_EQ(check->kind, ControlKind::CheckBox);
  EXPECT_TRUE(check->enabled && check->checked);
  EXPECT_EQ(check->rect, (Rect{5, 149, 17, 161}));
  EXPECT_FALSE(edit->enabled);
  EXPECT_EQ(edit->text, "");
  EXPECT_FALSE(button->enabled);
  EXPECT_EQ(button->caption, "Unblock");
  EXPECT_FALSE(createCheckBox(kEdit, {}, false));  // id taken

  // Unknown ids: setters do nothing, readers say false or empty.
  setEnabled(1, true);
  setChecked(1, true);
  EXPECT_FALSE(isEnabled(1));
  EXPECT_FALSE(isChecked(1));
  EXPECT_FALSE(setText(1, "x"));
  EXPECT_EQ(getText(1, 10), "");
  // Setters of the wrong kind do nothing either.
  setChecked(kEdit, true);
  EXPECT_FALSE(isChecked(kEdit));
  EXPECT_FALSE(setText(kCheck, "x"));
}

TEST_F(HeadlessWindow, ClickOnCheckBoxReachesProgramWithoutToggling) {
  EXPECT_TRUE(headless::click(kCheck));
  EXPECT_EQ(events, (std::vector<std::string>{"command 32797"}));
  EXPECT_TRUE(isChecked(kCheck));  // the program's handler toggles, not the box
  setChecked(kCheck, false);
  EXPECT_FALSE(isChecked(kCheck));

  // Disabled controls take no clicks; push buttons are clickable once enabled.
  EXPECT_FALSE(headless::click(kButton));
  setEnabled(kButton, true);
  EXPECT_TRUE(headless::click(kButton));
  setEnabled(kCheck, false);
  EXPECT_FALSE(headless::click(kCheck));
  EXPECT_FALSE(headless::click(kEdit));
  EXPECT_EQ(events, (std::vector<std::string>{"command 32797", "command 32829"}));
}

TEST_F(HeadlessWindow, EnterInEditBoxReachesProgramAndLeavesTheText) {
  EXPECT_FALSE(headless::typeText(kEdit, "12"));  // disabled: no keyboard input
  EXPECT_FALSE(headless::pressEnter(kEdit));
  setEnabled(kEdit, true);
  ASSERT_TRUE(headless::typeText(kEdit, " 12abc"));
  ASSERT_TRUE(headless::pressEnter(kEdit));
  EXPECT_EQ(events, (std::vector<std::string>{"enter 32818"}));
  EXPECT_EQ(getText(kEdit, 510), " 12abc");

  // Escape does nothing; the close box is a request only.
  headless::pressEscape();
  headless::pressCloseBox();
  EXPECT_EQ(events, (std::vector<std::string>{"enter 32818", "close"}));
  EXPECT_TRUE(windowExists());
  EXPECT_FALSE(headless::quitRequested());
}

TEST_F(HeadlessWindow, TextIsCutToTheBufferLimitAtWholeCharacters) {
  ASSERT_TRUE(setText(kEdit, "ab\xC3\xA9\xF0\x9F\x98\x80z"));  // a b é 😀 z: 6 UTF-16 units
  EXPECT_EQ(getText(kEdit, 6), "ab\xC3\xA9\xF0\x9F\x98\x80z");
  EXPECT_EQ(getText(kEdit, 5), "ab\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(getText(kEdit, 4), "ab\xC3\xA9");  // the pair does not fit in one unit
  EXPECT_EQ(getText(kEdit, 0), "");
  EXPECT_FALSE(setText(kEdit, "bad\xFF"));
  EXPECT_EQ(getText(kEdit, 100), "ab\xC3\xA9\xF0\x9F\x98\x80z");  // unchanged
  // A disabled box can be filled and emptied without being enabled.
  EXPECT_FALSE(isEnabled(kEdit));
  EXPECT_TRUE(setText(kEdit, ""));
  EXPECT_FALSE(isEnabled(kEdit));
}

TEST_F(HeadlessWindow, PostedMessagesArriveInOrderAndInvalidRegionsArePainted) {
  postAppMessage(0x8001);
  headless::runOnUiThread([this] { events.push_back("action"); });
  postAppMessage(0x8002);
  EXPECT_EQ(headless::pendingMessages(), 3u);
  EXPECT_TRUE(events.empty());  // nothing runs before the UI thread pumps

  invalidate({0, 448, 880, 476});
  invalidate({0, 0, 880, 28});
  EXPECT_EQ(headless::invalidRegion(), (Rect{0, 0, 880, 476}));
  EXPECT_EQ(headless::takeInvalidations(), (std::vector<Rect>{{0, 448, 880, 476}, {0, 0, 880, 28}}));

  EXPECT_EQ(headless::pump(), 3u);
  EXPECT_EQ(events, (std::vector<std::string>{"message 32769", "action", "message 32770"}));
  EXPECT_EQ(headless::paintCount(), 1u);
  EXPECT_FALSE(headless::invalidRegion());
  auto calls = headless::lastPaint();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, PaintCall::Kind::FillRect);
  EXPECT_EQ(calls[0].rect, (Rect{0, 0, 880, 28}));
  EXPECT_EQ(calls[1].kind, PaintCall::Kind::Line);
  EXPECT_EQ(calls[2].text, "Version 10.9.3");
  EXPECT_EQ(calls[2].colour, (Rgb{50, 205, 50}));

  // Nothing invalid: no paint.
  EXPECT_EQ(headless::pump(), 0u);
  EXPECT_EQ(headless::paintCount(), 1u);
}

TEST_F(HeadlessWindow, InvalidUtf8TextIsRefusedByTheCanvas) {
  paintText = "bad\xC3";
  auto calls = headless::paint();
  ASSERT_EQ(calls.size(), 2u);  // the text is not drawn
  headless::RecordingCanvas canvas;
  EXPECT_FALSE(canvas.text(0, 0, "\xFF", {}));
  EXPECT_TRUE(canvas.text(5, 35, "Sim 5.4", {255, 255, 0}));
  ASSERT_TRUE(canvas.findText("Sim"));
  EXPECT_EQ(canvas.findText("Sim")->x1, 5);
  EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"Sim 5.4"}));
}

// The message loop on its own thread: other threads post, set and invalidate while holding a lock
// that the paint handler also takes, and the loop ends on quit with its exit code.
TEST(HeadlessWindowThreads, LoopDeliversPostsFromAnyThreadWithoutBlockingWriters) {
  headless::reset();
  std::mutex displayMutex;
  std::atomic<int> paints{0};
  std::vector<AppMessage> received;
  std::atomic<bool> created{false};
  WindowHandlers h;
  h.onPaint = [&](Canvas& c) {
    std::lock_guard lock(displayMutex);
    c.fillRect({0, 0, 1, 1}, {});
    ++paints;
  };
  h.onAppMessage = [&](AppMessage m) {
    received.push_back(m);
    if (m == 999) quit(7);
  };
  std::thread ui([&] {
    ASSERT_TRUE(createMainWindow("TVNK_P3D", 0, 0, h));
    createCheckBox(1, {}, false);
    created = true;
    EXPECT_EQ(runMessageLoop(), 7);
  });
  while (!created) std::this_thread::yield();

  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::lock_guard lock(displayMutex);
        invalidate({0, 0, 10, 10});
        setChecked(1, i % 2 == 0);
        postAppMessage(static_cast<AppMessage>(t * 1000 + i));
      }
    });
  for (auto& w : writers) w.join();
  postAppMessage(999);
  ui.join();

  ASSERT_EQ(received.size(), 801u);
  // Each writer's messages arrive in the order it posted them.
  std::vector<int> last(4, -1);
  for (std::size_t k = 0; k + 1 < received.size(); ++k) {
    int t = static_cast<int>(received[k] / 1000), i = static_cast<int>(received[k] % 1000);
    EXPECT_GT(i, last[t]);
    last[t] = i;
  }
  EXPECT_GE(paints.load(), 1);
  EXPECT_EQ(headless::exitCode(), 7);
}

// A termination signal arrives on the UI thread as a message, after those posted before it; a
// second one ends the process at once with exit code 1.
class HeadlessWindowFixesThreads : public HeadlessWindow {};

TEST_F(HeadlessWindowFixesThreads, ATerminationSignalReachesTheUiThreadAsAMessage) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    events.clear();
    ASSERT_TRUE(installTerminationSignals());
    postAppMessage(0x8001);
    ::raise(signal);
    const std::string expected = "terminate " + std::to_string(signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::find(events.begin(), events.end(), expected) == events.end() &&
           std::chrono::steady_clock::now() < deadline) {
      headless::pump();
      std::this_thread::yield();
    }
    removeTerminationSignals();
    EXPECT_EQ(events, (std::vector<std::string>{"message 32769", expected}));
    EXPECT_FALSE(headless::quitRequested()) << "only the program decides how to close";
  }
}

TEST_F(HeadlessWindowFixesThreads, ASecondSignalEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        installTerminationSignals();
        ::raise(SIGTERM);
        ::raise(SIGINT);
        std::_Exit(7);  // not reached
      },
      ::testing::ExitedWithCode(1), "");
}
