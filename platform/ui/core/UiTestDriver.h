#pragma once

// Drives real controls as a user would, for the form test suites; one implementation per backend,
// linked only into tests. Main thread only.

#include <memory>

#include "NativeUi.h"
#include "String.h"

class TButton;
class TEdit;
class TForm;
class TMemo;

namespace ui::test {

// The backend's application, as the platform's entry point makes it for the program.
std::unique_ptr<NativeApplication> NewNativeApplication();

// Presses the button through the toolkit's own input path (a mouse click, or the control's own
// click message), so a disabled button ignores it as it would for a user.
void Click(TButton& AButton);
// Replaces the box's text through the control, as typing would leave it.
void SetText(TEdit& AEdit, const String& AText);
// Types AText at the end of the memo, as the user would.
void TypeInto(TMemo& AMemo, const String& AText);
// Puts AText on the clipboard and pastes it at the end of the memo with Ctrl+V, as the user
// would. The memo's text holds the paste when this returns, though it may still be going in.
void PasteInto(TMemo& AMemo, const String& AText);
// How many of the user's edits the memo has refused (and beeped for): see MemoEditFits.
int RefusedEdits(const TMemo& AMemo);
// Moves the focus on as the Tab key does; returns false if the toolkit refused the key.
bool PressTab(TForm& AForm);
// Shows the form and waits until the windowing system has exposed it.
void ShowAndWait(TForm& AForm);

}  // namespace ui::test
