// The real window under an X server of its own (Xvfb on a display it picks itself): controls, a
// posted message, clicks, typed text with Enter, Escape, the close box and a screenshot.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"

using namespace platform;

namespace {

// Starts Xvfb on a display of its own and stops it at the end. The display number comes from the
// process id, so overlapping runs (several worktrees on one machine) do not meet; a display that is
// taken makes that server end, and the next number is tried.
class XServer {
 public:
  XServer() {
    for (int attempt = 0; attempt < 10 && display_.empty(); ++attempt) {
      int number = 1000 + static_cast<int>((::getpid() + attempt * 7919) % 50000);
      if (start(number)) display_ = ":" + std::to_string(number);
    }
    std::fprintf(stderr, "Xvfb pid %d display '%s'\n", static_cast<int>(pid_), display_.c_str());
  }
  ~XServer() { stop(); }
  const std::string& display() const { return display_; }

 private:
  // True once the server accepts connections on the display (it reports the number through a
  // pipe); a server that ends without reporting is reaped.
  bool start(int number) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test, whatever ends it
      ::close(fds[0]);
      std::string display = ":" + std::to_string(number), fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string reported;
    char ch;
    pollfd ready{fds[0], POLLIN, 0};
    // Give up on a server that neither reports nor ends within 20 s.
    while (pid_ > 0 && ::poll(&ready, 1, 20000) == 1 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') reported += ch;
    ::close(fds[0]);
    if (reported == std::to_string(number)) return true;
    stop();
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // It ends within milliseconds; one that does not is killed.
    for (int i = 0; i < 500 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

constexpr ControlId kCheck = 32797, kEdit = 32818, kButton = 32829;
constexpr Rect kCheckRect{5, 149, 17, 161}, kEditRect{217, 231, 251, 247}, kButtonRect{323, 257, 393, 277};
constexpr AppMessage kStart = 0x8001, kTyping = 0x8003, kFinish = 0x8002;

Window windowId() { return fl_xid(Fl::first_window()); }

// Synthetic clicks carry their own times and screen positions, spaced so that no two of them
// count as a double click.
void sendButton(int x, int y) {
  static Time time = 0;
  time += 5000;
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.window = windowId();
    e.xbutton.root = RootWindow(fl_display, fl_screen);
    e.xbutton.x = x, e.xbutton.y = y;
    e.xbutton.x_root = Fl::first_window()->x() + x, e.xbutton.y_root = Fl::first_window()->y() + y;
    e.xbutton.time = time;
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(fl_display, windowId(), True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
}

void sendKey(KeySym key) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.window = windowId();
    e.xkey.root = RootWindow(fl_display, fl_screen);
    e.xkey.keycode = XKeysymToKeycode(fl_display, key);
    e.xkey.same_screen = True;
    XSendEvent(fl_display, windowId(), True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
}

void sendCloseBox() {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = windowId();
  e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  XSendEvent(fl_display, windowId(), False, NoEventMask, &e);
}

unsigned long pixelAt(int x, int y) {
  XImage* image = XGetImage(fl_display, windowId(), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

}  // namespace

TEST(PlatformFltk, WindowRunsWithControlsMessagesClicksAndEnter) {
  XServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", server.display().c_str(), 1);
  selectBackend(Backend::Fltk);
  std::vector<std::string> events;
  std::atomic<int> paints{0};
  std::string enteredText;
  unsigned long statusPixel = 0, titlePixel = 0;
  bool checkWidgetTicked = true;
  std::string editWidgetText;

  WindowHandlers h;
  h.onCreate = [] {
    createCheckBox(kCheck, kCheckRect, false);
    createEditBox(kEdit, kEditRect);
    createPushButton(kButton, kButtonRect, "Unblock");
  };
  h.onPaint = [&](Canvas& c) {
    ++paints;
    c.fillRect({0, 0, 880, 28}, {0, 0, 0});
    c.fillRect({0, 112, 880, 392}, {153, 204, 255});
    c.fillRect({0, 448, 880, 476}, {50, 205, 50});
    c.line(0, 28, 880, 28, {255, 255, 255});
    c.text(390, 7, "TVNK_P3D", {50, 205, 50});
    c.text(3, 455, "status \xE2\x80\x94 ready", {255, 255, 0});
  };
  h.onCommand = [&](ControlId id) {
    events.push_back("command " + std::to_string(id));
    if (id == kButton) postAppMessage(kTyping);
  };
  h.onEnter = [&](ControlId id) {
    events.push_back("enter " + std::to_string(id));
    enteredText = getText(id, 510);
  };
  h.onClose = [&] {
    events.push_back("close");
    postAppMessage(kFinish);
  };
  h.onAppMessage = [&](AppMessage m) {
    events.push_back("message " + std::to_string(m));
    if (m == kStart) {
      Fl::first_window()->wait_for_expose();  // events reach only a mapped window
      // Clicks on the check box and the enabled button.
      sendButton(kCheckRect.left + 6, kCheckRect.top + 6);
      sendButton(kButtonRect.left + 10, kButtonRect.top + 10);
    } else if (m == kTyping) {
      // Focus the box at the end of its text, type, press Escape (ignored) and Enter, then close.
      sendButton(kEditRect.right - 3, kEditRect.top + 8);
      sendKey(XK_5);
      sendKey(XK_Escape);
      sendKey(XK_Return);
      sendCloseBox();
    } else if (m == kFinish) {
      Fl::flush();  // draw what the last events changed before looking
      XSync(fl_display, False);
      statusPixel = pixelAt(400, 470);
      titlePixel = pixelAt(10, 10);
      Fl_Window* w = Fl::first_window();
      for (int i = 0; i < w->children(); ++i)
        if (auto* check = dynamic_cast<Fl_Check_Button*>(w->child(i))) checkWidgetTicked = check->value() != 0;
        else if (auto* input = dynamic_cast<Fl_Input*>(w->child(i))) editWidgetText = input->value();
      std::string xwd = std::string(TVNK_SCREENSHOT_DIR) + "/platform_window.xwd";
      std::string png = std::string(TVNK_SCREENSHOT_DIR) + "/platform_window.png";
      std::string cmd = "timeout 20 xwd -root -silent -out '" + xwd + "' && timeout 20 convert 'xwd:" + xwd +
                        "' '" + png + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      quit(3);
    }
  };

  ASSERT_TRUE(createMainWindow("TVNK_P3D", 20, 30, h));
  showWindow();
  setTopMost(true);  // no window manager: harmless
  // A guard against a hang; it fires only when an expected event never arrives.
  Fl::add_timeout(20.0, [](void*) { quit(99); });

  std::thread other([] {
    setEnabled(kEdit, true);
    setText(kEdit, "7");
    setEnabled(kButton, true);
    invalidate({0, 448, 880, 476});
    postAppMessage(kStart);
  });
  int code = runMessageLoop();
  other.join();

  EXPECT_EQ(code, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"message 32769", "command 32797", "command 32829", "message 32771",
                                              "enter 32818", "close", "message 32770"}));
  EXPECT_EQ(enteredText, "75");     // typed text reached the model
  EXPECT_EQ(editWidgetText, "75");  // Enter did not reach the box
  EXPECT_FALSE(isChecked(kCheck));
  EXPECT_FALSE(checkWidgetTicked);  // the click did not toggle the box
  EXPECT_TRUE(windowExists());      // the close box did not close the window
  EXPECT_GE(paints.load(), 1);
  EXPECT_EQ(statusPixel, 0x32CD32u);  // lime status line
  EXPECT_EQ(titlePixel, 0x000000u);
  EXPECT_GT(std::filesystem::file_size(std::string(TVNK_SCREENSHOT_DIR) + "/platform_window.png"), 0u);
}
