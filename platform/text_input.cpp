/*
 * Forwards text entry and clipboard calls to SDL while its video subsystem is up.
 */
#include "platform/text_input.h"

#include <SDL.h>

namespace platform {

namespace {
bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

void StartTextInput() {
  if (VideoUp()) SDL_StartTextInput();
}

void StopTextInput() {
  if (VideoUp()) SDL_StopTextInput();
}

void SetClipboardText(const std::string& utf8) {
  if (VideoUp()) SDL_SetClipboardText(utf8.c_str());
}

std::string GetClipboardText() {
  if (!VideoUp()) return {};
  char* text = SDL_GetClipboardText();
  // Copied before the buffer goes back to SDL; a null result becomes an empty string.
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

}  // namespace platform
