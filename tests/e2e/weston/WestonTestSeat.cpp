// A weston module for the Wayland end-to-end test: a seat of its own with a pointer and a
// keyboard, driven from outside as a user drives real devices, and the two things a desktop does
// with someone else's window that no Wayland client may do: find a toplevel by its title (with
// its app id and position) and ask it to close, as a dock or task switcher does. It also reads the
// seat's clipboard as a clipboard manager does, which is how the test reads the log back.
//
// Loaded with weston's --modules=<this file>. Commands come on the connected socket whose
// descriptor is in TWINCOUNT_WESTON_CONTROL_FD (one end of a socketpair the test made), one per
// line, each answered with one line, "ok ...", "none" or "error <why>":
//   ping                  ok, once the compositor's loop runs (its socket exists by then)
//   window TITLE          ok PID X Y WIDTH HEIGHT APP_ID: the window geometry in output
//                         coordinates, APP_ID "-" when unset; none when no such toplevel shows
//   motion X Y            the pointer to output coordinates X, Y
//   button 1|0            the left button pressed or released
//   key CODE 1|0          the evdev key CODE pressed or released
//   clear-selection       the clipboard emptied
//   selection MS          ok HEX: the clipboard's UTF-8 text in hexadecimal, answered once its
//                         owner has written it all; if the clipboard holds no text, the first
//                         text put there within MS milliseconds, else none
//   close TITLE           xdg_toplevel.close sent to that toplevel; none when it does not show

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

// Built against libweston 10 (Debian 12) and 14 (Debian 13), one branch each where their APIs
// differ; the versions between were never built against. 14 has the desktop API in libweston
// itself and positions in global coordinates of a type of their own.
extern "C" {
#include <libweston/libweston.h>
#include <libweston/version.h>
#if WESTON_VERSION_MAJOR >= 14
#include <libweston/desktop.h>
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

// Exported by libweston for its backends, and declared only in a header it does not install.
void weston_seat_init(weston_seat* seat, weston_compositor* ec, const char* seat_name);
#if WESTON_VERSION_MAJOR >= 14
int weston_seat_init_pointer(weston_seat* seat);
void notify_motion_absolute(weston_seat* seat, const timespec* time, weston_coord_global pos);
#else
void weston_seat_init_pointer(weston_seat* seat);
void notify_motion_absolute(weston_seat* seat, const timespec* time, double x, double y);
#endif
int weston_seat_init_keyboard(weston_seat* seat, xkb_keymap* keymap);
void weston_seat_release(weston_seat* seat);
void notify_button(weston_seat* seat, const timespec* time, int32_t button,
                   wl_pointer_button_state state);
void notify_key(weston_seat* seat, const timespec* time, uint32_t key, wl_keyboard_key_state state,
                weston_key_state_update update_state);
void notify_pointer_frame(weston_seat* seat);

WL_EXPORT int wet_module_init(weston_compositor* compositor, int* argc, char* argv[]);
}

namespace {

void MovePointer(weston_seat* ASeat, const timespec* ATime, double AX, double AY) {
#if WESTON_VERSION_MAJOR >= 14
  notify_motion_absolute(ASeat, ATime, weston_coord_global{{AX, AY}});
#else
  notify_motion_absolute(ASeat, ATime, AX, AY);
#endif
}

// The view's top left corner in output coordinates.
std::pair<int, int> ViewOrigin(weston_view* AView) {
#if WESTON_VERSION_MAJOR >= 14
  const weston_coord_global origin = weston_view_get_pos_offset_global(AView);
  return {static_cast<int>(origin.c.x), static_cast<int>(origin.c.y)};
#else
  return {static_cast<int>(AView->geometry.x), static_cast<int>(AView->geometry.y)};
#endif
}

constexpr const char* kTextMime = "text/plain;charset=utf-8";

// Owned by the compositor: made at load time, freed when the compositor is destroyed.
class WestonTestSeat {
 public:
  WestonTestSeat(weston_compositor* ACompositor, int AControlFd)
      : FCompositor(ACompositor), FControlFd(AControlFd) {
    weston_seat_init(&FSeat, FCompositor, "twincount-test");
    weston_seat_init_pointer(&FSeat);
    if (weston_seat_init_keyboard(&FSeat, nullptr) < 0) {
      weston_log("twincount-test: no keyboard for the seat\n");
    }
    wl_event_loop* loop = wl_display_get_event_loop(FCompositor->wl_display);
    FControlSource =
        wl_event_loop_add_fd(loop, FControlFd, WL_EVENT_READABLE, &WestonTestSeat::OnControl, this);
    FSelectionTimer = wl_event_loop_add_timer(loop, &WestonTestSeat::OnSelectionTimeout, this);
    FSelectionListener.notify = &WestonTestSeat::OnSelectionChanged;
    wl_signal_add(&FSeat.selection_signal, &FSelectionListener);
    FDestroyListener.notify = &WestonTestSeat::OnCompositorDestroy;
    wl_signal_add(&FCompositor->destroy_signal, &FDestroyListener);
  }

  ~WestonTestSeat() {
    EndSelectionRead();
    if (FSelectionTimer != nullptr) wl_event_source_remove(FSelectionTimer);
    wl_list_remove(&FSelectionListener.link);
    if (FControlSource != nullptr) wl_event_source_remove(FControlSource);
    close(FControlFd);
    wl_list_remove(&FDestroyListener.link);
    weston_seat_release(&FSeat);
  }

  WestonTestSeat(const WestonTestSeat&) = delete;
  WestonTestSeat& operator=(const WestonTestSeat&) = delete;

 private:
  static void OnCompositorDestroy(wl_listener* AListener, void* /*AData*/) {
    WestonTestSeat* self = nullptr;
    self = wl_container_of(AListener, self, FDestroyListener);
    delete self;
  }

  static int OnControl(int /*AFd*/, uint32_t AMask, void* AData) {
    auto* self = static_cast<WestonTestSeat*>(AData);
    std::array<char, 4096> chunk{};
    const ssize_t got =
        (AMask & WL_EVENT_READABLE) != 0 ? read(self->FControlFd, chunk.data(), chunk.size()) : 0;
    if (got < 0 && errno == EINTR) return 0;
    if (got <= 0) {
      // The test has gone: nothing more to serve.
      wl_event_source_remove(self->FControlSource);
      self->FControlSource = nullptr;
      return 0;
    }
    self->FInput.append(chunk.data(), static_cast<std::size_t>(got));
    for (std::size_t end = self->FInput.find('\n'); end != std::string::npos;
         end = self->FInput.find('\n')) {
      const std::string line = self->FInput.substr(0, end);
      self->FInput.erase(0, end + 1);
      self->Serve(line);
    }
    return 0;
  }

  void Reply(const std::string& AText) {
    const std::string line = AText + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      // No SIGPIPE: a test that has gone must not take the compositor with it.
      const ssize_t put = send(FControlFd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      done += static_cast<std::size_t>(put);
    }
  }

  static timespec Now() {
    timespec now{};
    weston_compositor_get_time(&now);
    return now;
  }

  void Serve(const std::string& ALine) {
    std::istringstream in(ALine);
    std::string command;
    in >> command;
    if (command == "ping") {
      Reply("ok");
    } else if (command == "window" || command == "close") {
      std::string title;
      std::getline(in >> std::ws, title);
      weston_view* view = FindToplevel(title);
      if (view == nullptr) {
        Reply("none");
      } else if (command == "close") {
        weston_desktop_surface_close(weston_surface_get_desktop_surface(view->surface));
        Reply("ok");
      } else {
        Reply(Describe(view));
      }
    } else if (command == "motion") {
      double x = 0;
      double y = 0;
      if (!(in >> x >> y)) return Reply("error motion X Y");
      const timespec now = Now();
      MovePointer(&FSeat, &now, x, y);
      notify_pointer_frame(&FSeat);
      Reply("ok");
    } else if (command == "button") {
      int down = 0;
      if (!(in >> down)) return Reply("error button 1|0");
      const timespec now = Now();
      notify_button(&FSeat, &now, BTN_LEFT,
                    down != 0 ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      notify_pointer_frame(&FSeat);
      Reply("ok");
    } else if (command == "key") {
      uint32_t code = 0;
      int down = 0;
      if (!(in >> code >> down)) return Reply("error key CODE 1|0");
      const timespec now = Now();
      notify_key(&FSeat, &now, code,
                 down != 0 ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                 STATE_UPDATE_AUTOMATIC);
      Reply("ok");
    } else if (command == "clear-selection") {
      weston_seat_set_selection(&FSeat, nullptr, wl_display_next_serial(FCompositor->wl_display));
      Reply("ok");
    } else if (command == "selection") {
      int wait = 0;
      if (!(in >> wait) || wait < 0) return Reply("error selection MS");
      FSelectionWanted = true;
      if (!StartSelectionRead()) wl_event_source_timer_update(FSelectionTimer, wait > 0 ? wait : 1);
    } else {
      Reply("error unknown command: " + command);
    }
  }

  // The topmost mapped toplevel with this title.
  weston_view* FindToplevel(const std::string& ATitle) const {
    weston_layer* layer = nullptr;
    wl_list_for_each(layer, &FCompositor->layer_list, link) {
      weston_view* view = nullptr;
      wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
        if (!weston_view_is_mapped(view) || !weston_surface_is_desktop_surface(view->surface)) {
          continue;
        }
        weston_desktop_surface* surface = weston_surface_get_desktop_surface(view->surface);
        const char* title = weston_desktop_surface_get_title(surface);
        if (title != nullptr && ATitle == title) return view;
      }
    }
    return nullptr;
  }

  static std::string Describe(weston_view* AView) {
    weston_desktop_surface* surface = weston_surface_get_desktop_surface(AView->surface);
    const weston_geometry geometry = weston_desktop_surface_get_geometry(surface);
    const char* appId = weston_desktop_surface_get_app_id(surface);
    const auto [x, y] = ViewOrigin(AView);
    std::ostringstream out;
    out << "ok " << weston_desktop_surface_get_pid(surface) << ' ' << x + geometry.x << ' '
        << y + geometry.y << ' ' << geometry.width << ' ' << geometry.height << ' '
        << (appId != nullptr && *appId != '\0' ? appId : "-");
    return out.str();
  }

  static bool Offers(const weston_data_source* ASource, std::string_view AMime) {
    const auto* types = static_cast<const char* const*>(ASource->mime_types.data);
    const std::size_t count = ASource->mime_types.size / sizeof(char*);
    for (std::size_t i = 0; i < count; ++i) {
      if (AMime == types[i]) return true;
    }
    return false;
  }

  // Starts reading the clipboard if it holds text; false if it does not.
  bool StartSelectionRead() {
    weston_data_source* source = FSeat.selection_data_source;
    // A source that does not offer text has nothing for the test.
    if (source == nullptr || !Offers(source, kTextMime)) return false;
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      FSelectionWanted = false;
      Reply("error pipe");
      return true;
    }
    EndSelectionRead();
    FSelectionWanted = false;
    wl_event_source_timer_update(FSelectionTimer, 0);
    FSelectionFd = fds[0];
    FSelection.clear();
    FSelectionSource =
        wl_event_loop_add_fd(wl_display_get_event_loop(FCompositor->wl_display), FSelectionFd,
                             WL_EVENT_READABLE, &WestonTestSeat::OnSelectionData, this);
    // The owner gets the write end and writes at its own pace; the source closes our copy.
    source->send(source, kTextMime, fds[1]);
    return true;
  }

  static void OnSelectionChanged(wl_listener* AListener, void* /*AData*/) {
    WestonTestSeat* self = nullptr;
    self = wl_container_of(AListener, self, FSelectionListener);
    if (self->FSelectionWanted && self->FSelectionFd < 0) self->StartSelectionRead();
  }

  static int OnSelectionTimeout(void* AData) {
    auto* self = static_cast<WestonTestSeat*>(AData);
    if (self->FSelectionWanted) {
      self->FSelectionWanted = false;
      self->Reply("none");
    }
    return 0;
  }

  static int OnSelectionData(int /*AFd*/, uint32_t /*AMask*/, void* AData) {
    auto* self = static_cast<WestonTestSeat*>(AData);
    std::array<char, 4096> chunk{};
    const ssize_t got = read(self->FSelectionFd, chunk.data(), chunk.size());
    if (got > 0) {
      self->FSelection.append(chunk.data(), static_cast<std::size_t>(got));
      return 0;
    }
    if (got < 0 && errno == EAGAIN) return 0;
    // End of the data (or the owner failed): what came is the answer.
    std::string hex = "ok ";
    for (const unsigned char c : self->FSelection) {
      std::array<char, 3> digits{};
      (void)std::snprintf(digits.data(), digits.size(), "%02x", c);
      hex += digits.data();
    }
    self->EndSelectionRead();
    self->Reply(hex);
    return 0;
  }

  void EndSelectionRead() {
    if (FSelectionSource != nullptr) wl_event_source_remove(FSelectionSource);
    FSelectionSource = nullptr;
    if (FSelectionFd >= 0) close(FSelectionFd);
    FSelectionFd = -1;
  }

  weston_compositor* FCompositor;
  weston_seat FSeat{};
  int FControlFd;
  wl_event_source* FControlSource = nullptr;
  std::string FInput;  // control bytes not yet ending a line
  int FSelectionFd = -1;
  wl_event_source* FSelectionSource = nullptr;
  std::string FSelection;
  bool FSelectionWanted = false;  // a selection command waits for text to arrive
  wl_event_source* FSelectionTimer = nullptr;
  wl_listener FSelectionListener{};
  wl_listener FDestroyListener{};
};

}  // namespace

WL_EXPORT int wet_module_init(weston_compositor* compositor, int* /*argc*/, char* /*argv*/[]) {
  // Read as weston loads its modules, before any thread of its own runs.
  const char* fd = std::getenv("TWINCOUNT_WESTON_CONTROL_FD");  // NOLINT(concurrency-mt-unsafe)
  char* end = nullptr;
  const long control = fd != nullptr ? std::strtol(fd, &end, 10) : -1;
  if (control < 0 || end == fd || *end != '\0' || fcntl(static_cast<int>(control), F_GETFD) < 0) {
    weston_log("twincount-test: TWINCOUNT_WESTON_CONTROL_FD names no open descriptor\n");
    return -1;
  }
  // Freed when the compositor is destroyed.
  new WestonTestSeat(compositor, static_cast<int>(control));
  return 0;
}
