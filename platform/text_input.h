// Keyboard text entry and the system clipboard for edit boxes: text input
// (WM_CHAR from typed text) is off until a box takes the focus, and the
// clipboard holds UTF-8. Without a video subsystem these do nothing and the
// clipboard reads empty.
#pragma once

#include <string>

namespace platform {

void StartTextInput();
void StopTextInput();
void SetClipboardText(const std::string& utf8);
std::string GetClipboardText();

}  // namespace platform
