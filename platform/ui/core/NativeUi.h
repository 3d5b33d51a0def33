#pragma once

// The interface between the portable UI classes (TApplication, TForm, the controls) and the one
// windowing backend the build links (qt/ or win32/). Portable code sees only these classes; no
// toolkit header appears here.
//
// Threads: every call is made on the main thread. Callbacks (clicks, close requests) arrive on the
// main thread from inside the backend's event processing.
// Units: positions, sizes and font heights are pixels at 96 dpi; the backend scales them to the
// screen.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "MemoText.h"  // the memo's line rules below, which each backend's memo applies
#include "String.h"
#include "TGraphics.h"

namespace ui {

// A window icon as the program carries it; each backend takes what its platform uses: the icon
// group of that name in the executable's resources (Win32), or the images (Qt).
struct IconSource {
  std::string_view ResourceName;
  std::vector<std::string_view> Images;  // encoded image files (PNG), any sizes
};

// The longest text a single-line box takes from the user, in UTF-16 units, on every backend: the
// toolkits' own defaults differ (Qt 32767, Wine 30000).
inline constexpr int kEditMaxLength = 32767;

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class NativeControl {
 public:
  virtual ~NativeControl() = default;
  virtual void SetBounds(const Bounds& ABounds) = 0;
  // Button: caption; edit: its text; memo: the whole text.
  virtual void SetText(const String& AText) = 0;
  virtual String Text() const = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual bool Enabled() const = 0;
  virtual bool Focused() const = 0;
  // The name screen readers speak for the control (Qt: its accessible name; Win32: the name of
  // its client object through Active Accessibility). Empty: the toolkit's own, such as a
  // button's caption.
  virtual void SetAccessibleName(const String& AName) = 0;
  virtual String AccessibleName() const = 0;
};

enum class ScrollBars { None, Horizontal, Vertical, Both };

// A memo's lines, the same on every backend. A line ends at a line break: CR LF (one break), LF,
// CR or U+2029 (paragraph separator). Nothing else ends a line: U+2028 (line separator), VT, FF
// and NEL stay inside theirs, however a toolkit draws them. A memo takes each break in as its
// own kind (Qt: a block; Win32: CR LF) and gives every break back as LF (Text, Line), the rest of
// the text as it went in, but for U+FDD0 and U+FDD1, which Qt's text document keeps for its own
// marks: they go in as U+FFFD (MemoInput), however they come in (appended, typed, pasted,
// dropped). The log's cap counts these lines. The text algorithms that carry these rules out, and
// the limits on what the user puts in (MemoEditFits: the text's length, a line's digits), are
// MemoText.h's, the same for every backend.

// What the user types, pastes, drops or composes into a memo goes in by MemoEditFits; what the
// program puts in (AppendLine, SetText, Clear) is never refused.
class NativeMemo : public virtual NativeControl {
 public:
  // The text's lines, between its line breaks (see above), on every backend: a line that word wrap
  // shows on several rows counts once (the log's cap counts messages, and not every message fits
  // its width: a failure's system text may not). A final empty line after the last line break
  // does not count, and an empty memo counts 0.
  // Line(AIndex) throws std::out_of_range outside 0..LineCount()-1.
  virtual int LineCount() const = 0;
  virtual String Line(int AIndex) const = 0;
  // Puts AText in as the new last line, followed by a line break, without rewriting the rest.
  virtual void AppendLine(const String& AText) = 0;
  virtual void Clear() = 0;
  // A new memo has no scroll bars, wraps words and is editable. The backend's memo is the only
  // record of these settings: TMemo reads them back from it.
  virtual void SetScrollBars(ui::ScrollBars AValue) = 0;
  virtual ui::ScrollBars ScrollBars() const = 0;
  virtual void SetWordWrap(bool AValue) = 0;
  virtual bool WordWrap() const = 0;
  virtual void SetReadOnly(bool AValue) = 0;
  virtual bool ReadOnly() const = 0;
};

class NativeForm {
 public:
  virtual ~NativeForm() = default;
  virtual void SetCaption(const String& ACaption) = 0;
  virtual String Caption() const = 0;
  virtual void SetClientSize(int AWidth, int AHeight) = 0;
  virtual void SetColor(TColor AColor) = 0;
  // Applied to the form and every control on it, present and future.
  virtual void SetFont(const TFont& AFont) = 0;
  virtual void SetIcon(const IconSource& AIcon) = 0;

  // AOnClick runs for every press the toolkit reports, which may include one of a disabled
  // button: TButton::Click decides.
  virtual std::unique_ptr<NativeControl> CreateButton(std::function<void()> AOnClick) = 0;
  // A single-line box that holds at most kEditMaxLength UTF-16 units of what the user types or
  // pastes; a paste that would go over is cut there.
  virtual std::unique_ptr<NativeControl> CreateEdit() = 0;
  virtual std::unique_ptr<NativeMemo> CreateMemo() = 0;

  // Keyboard focus moves through AControls in this order; the first gets the focus when the
  // window first shows.
  virtual void SetTabOrder(const std::vector<NativeControl*>& AControls) = 0;

  // The window system chooses where the window first shows.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // The user (or Close) asks the window to close; the callback decides. Set once.
  virtual void SetOnCloseRequest(std::function<void()> AOnClose) = 0;
};

// Where the desktop shows the progress of a window's long work: its taskbar button (Windows), its
// desktop entry's icon in a dock or launcher (Linux). Where the desktop has no such place or
// cannot be reached, both calls do nothing; neither throws.
class NativeTaskProgress {
 public:
  virtual ~NativeTaskProgress() = default;
  // Shows the work as AFraction done, 0 to 1 (the caller keeps it in range).
  virtual void Set(double AFraction) = 0;
  // Shows no progress any more.
  virtual void Clear() = 0;
};

// A repeating timer of the main thread's message loop. A new timer is stopped; a stopped or
// destroyed timer never calls back, and one that is not started costs the loop nothing. A timer
// the system cannot give stays stopped.
class NativeTimer {
 public:
  virtual ~NativeTimer() = default;
  // (Re)starts it: its callback runs from the loop every AIntervalMs (at least 1) until Stop.
  virtual void Start(std::uint32_t AIntervalMs) = 0;
  virtual void Stop() = 0;
};

class NativeApplication {
 public:
  virtual ~NativeApplication() = default;
  // Brings the toolkit up and installs the backend's waker in the call queue (open by then), which
  // wakes it at once if calls are pending already. Each wake-up the queue asks for becomes one
  // message or event to the main thread, which runs TCallQueue::ServePending. If it throws,
  // Finalize follows and undoes whatever part of it was done.
  virtual void Initialize() = 0;
  // Names the program to the desktop (see TProgramInfo). A backend takes what its platform uses:
  // on Win32 the executable's version block says it all.
  virtual void SetProgramIdentity(std::string_view AName, std::string_view AVersion,
                                  std::string_view ADesktopId) = 0;
  virtual std::unique_ptr<NativeForm> CreateForm() = 0;
  // The progress shown for AForm's window; lives no longer than that form.
  virtual std::unique_ptr<NativeTaskProgress> CreateTaskProgress(NativeForm& AForm) = 0;
  // A timer whose ticks run AOnTick on the main thread; lives no longer than the application.
  virtual std::unique_ptr<NativeTimer> CreateTimer(std::function<void()> AOnTick) = 0;
  // Runs the message loop, which also serves the call queue, until Quit.
  virtual void RunLoop() = 0;
  virtual void Quit() = 0;
  // Handles every event and queued call that is pending now, then returns.
  virtual void ProcessMessages() = 0;
  // Removes the waker, which waits out any wake-up call in flight, so whatever the waker posts to
  // may go afterwards; called before the call queue shuts down, also after an Initialize that
  // threw.
  virtual void Finalize() = 0;
  // The bytes of a resource of that name in the executable's own resources, where the platform
  // has such (RCDATA on Win32); empty if none.
  virtual std::string_view Resource(std::string_view AName) const = 0;
};

}  // namespace ui
