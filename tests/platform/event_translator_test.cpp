/*
 * Feeds hand-built SDL events to TranslateEvent and checks the Win32-style messages and key state
 * that come back. The second and third arguments of TranslateEvent are the modifiers and mouse
 * buttons held at that moment, with 0 for none. An event may give no message, one, or several in
 * order, so the tests check the size of the list before they index it. The lookups for mouse
 * buttons and scancodes and the UTF-8 decoder are also called directly. The tests share no fixture
 * or state, so each can run alone.
 */
#include "platform/event_translator.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/support/fake_host.h"

namespace {

using namespace platform;

// The codes are Win32 virtual keys, where 3 is the cancel key, so the middle button is 4 and not
// SDL's 2. The first X button gets 0, no code, although pressing it still produces a message.
TEST(Translator, MouseButtonsMapToBindingCodes) {
  EXPECT_EQ(MouseButtonToVk(SDL_BUTTON_LEFT), 1);
  EXPECT_EQ(MouseButtonToVk(SDL_BUTTON_RIGHT), 2);
  EXPECT_EQ(MouseButtonToVk(SDL_BUTTON_MIDDLE), 4);
  EXPECT_EQ(MouseButtonToVk(SDL_BUTTON_X1), 0);
}

// The expected buttons are those down after the event: a press includes its own bit although the
// held mask passed in is 0, and a release leaves it out.
TEST(Translator, ButtonMessagesAndDoubleClicks) {
  struct Row {
    int button;
    bool down;
    int clicks;
    uint32_t msg;
    uint32_t buttons;
  };
  const Row rows[] = {
      {SDL_BUTTON_LEFT, true, 1, WM_LBUTTONDOWN, MK_LBUTTON},
      {SDL_BUTTON_LEFT, true, 2, WM_LBUTTONDBLCLK, MK_LBUTTON},
      // A triple click is DOWN again, as with double-click windows: only
      // every second click of a series is the double click.
      {SDL_BUTTON_LEFT, true, 3, WM_LBUTTONDOWN, MK_LBUTTON},
      {SDL_BUTTON_LEFT, true, 4, WM_LBUTTONDBLCLK, MK_LBUTTON},
      {SDL_BUTTON_LEFT, false, 2, WM_LBUTTONUP, 0},
      // SDL numbers right 3 and middle 2; the messages must not swap them.
      {SDL_BUTTON_RIGHT, true, 1, WM_RBUTTONDOWN, MK_RBUTTON},
      {SDL_BUTTON_RIGHT, true, 2, WM_RBUTTONDBLCLK, MK_RBUTTON},
      {SDL_BUTTON_RIGHT, false, 1, WM_RBUTTONUP, 0},
      {SDL_BUTTON_MIDDLE, true, 1, WM_MBUTTONDOWN, MK_MBUTTON},
      {SDL_BUTTON_MIDDLE, false, 1, WM_MBUTTONUP, 0},
      {SDL_BUTTON_X1, true, 1, WM_XBUTTONDOWN, MK_XBUTTON1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "button " << r.button << " down " << r.down << " clicks " << r.clicks);
    const TranslatedEvent t = TranslateEvent(FakeHost::ButtonEvent(r.button, r.down, r.clicks, 12, 34), 0, 0);
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_FALSE(t.isKey);
    EXPECT_EQ(t.messages[0].msg, r.msg);
    EXPECT_EQ(t.messages[0].buttons, r.buttons);
    EXPECT_EQ(t.messages[0].x, 12);
    EXPECT_EQ(t.messages[0].y, 34);
  }
  // The X buttons and moves lie outside the left-button-down..wheel range.
  EXPECT_FALSE(IsMouseButtonMessage(WM_XBUTTONDOWN));
  EXPECT_FALSE(IsMouseButtonMessage(WM_MOUSEMOVE));
  EXPECT_FALSE(IsMouseButtonMessage(WM_MOUSEHWHEEL));
  // The wheel is the last message inside the range: it runs from 0x201 to 0x20A, with the move at
  // 0x200 just below and the X button press at 0x20B just above.
  EXPECT_TRUE(IsMouseButtonMessage(WM_MOUSEWHEEL));
}

// Three sources merge into one mask: left from the event, right from the held buttons, Shift and
// Ctrl from the modifiers, where either side's key counts. The bits must be translated, not
// copied: SDL's right button mask is 4, which as a message bit would mean Shift. The result is 1 +
// 2 + 4 + 8 = 15.
TEST(Translator, ButtonBitsCarryHeldButtonsAndModifiers) {
  const TranslatedEvent t =
      TranslateEvent(FakeHost::ButtonEvent(SDL_BUTTON_LEFT, true), KMOD_LSHIFT | KMOD_RCTRL, SDL_BUTTON_RMASK);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].buttons, MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
}

// One notch is 120 and fractions scale, so 0.5 gives 60; a flipped wheel reverses the sign. A turn
// of 0.001 would be 0.12, which becomes 0 as a whole number, and then no message is sent.
TEST(Translator, Wheel) {
  struct Row {
    float preciseY;
    bool flipped;
    int delta;
  };
  const Row rows[] = {{1.0f, false, 120}, {-1.0f, false, -120}, {1.0f, true, -120},
                      {0.5f, false, 60},  {2.0f, false, 240},   {0.001f, false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.preciseY << " flipped " << r.flipped);
    const TranslatedEvent t = TranslateEvent(FakeHost::WheelEvent(r.preciseY, r.flipped), 0, 0);
    if (r.delta == 0) {
      EXPECT_TRUE(t.messages.empty());
      continue;
    }
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].msg, WM_MOUSEWHEEL);
    EXPECT_EQ(t.messages[0].wheelDelta, r.delta);
  }
  // The third argument is the horizontal turn. With no vertical part only the horizontal message
  // may appear, and its sign is kept: -1 gives -120.
  const TranslatedEvent h = TranslateEvent(FakeHost::WheelEvent(0.0f, false, -1.0f), 0, 0);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0].msg, WM_MOUSEHWHEEL);
  EXPECT_EQ(h.messages[0].wheelDelta, -120);
}

// Left and right modifiers share one code, as do both Enter keys, but keypad digits differ from
// the top row. SDL places 0 after 9 while virtual keys place it before 1, so the zeros have rows
// of their own. Keypad codes skip 108 between plus and minus. F13 stands for keys without a
// mapping, which give 0.
TEST(Translator, ScancodeTable) {
  struct Row {
    int scancode;
    int vk;
  };
  const Row rows[] = {
      {SDL_SCANCODE_A, 'A'},         {SDL_SCANCODE_Z, 'Z'},           {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},         {SDL_SCANCODE_0, '0'},           {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},       {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},
      {SDL_SCANCODE_BACKSPACE, 8},   {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_SPACE, 32},      {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
      {SDL_SCANCODE_LCTRL, 17},      {SDL_SCANCODE_RCTRL, 17},        {SDL_SCANCODE_LALT, 18},
      {SDL_SCANCODE_RALT, 18},       {SDL_SCANCODE_PAUSE, 19},        {SDL_SCANCODE_CAPSLOCK, 20},
      {SDL_SCANCODE_PAGEUP, 33},     {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_END, 35},
      {SDL_SCANCODE_HOME, 36},       {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},
      {SDL_SCANCODE_RIGHT, 39},      {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_PRINTSCREEN, 44},
      {SDL_SCANCODE_INSERT, 45},     {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_KP_0, 96},
      {SDL_SCANCODE_KP_1, 97},       {SDL_SCANCODE_KP_9, 105},        {SDL_SCANCODE_KP_MULTIPLY, 106},
      {SDL_SCANCODE_KP_PLUS, 107},   {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
      {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
      {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_COMMA, 188},
      {SDL_SCANCODE_MINUS, 189},     {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},
      {SDL_SCANCODE_GRAVE, 192},     {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220},
      {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_F13, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ScancodeToVk(r.scancode), r.vk) << SDL_GetScancodeName(static_cast<SDL_Scancode>(r.scancode));
}

// Alt held, or F10 even without it, selects the SYS variants. Plain letters expect no WM_CHAR
// because their characters arrive as text events. Ctrl with a letter gives its place in the
// alphabet, so C is 3 and Z is 26. Return gives 13 alone but nothing with Alt, and an
// auto-repeated Backspace sends its character again.
TEST(Translator, KeyMessages) {
  struct Row {
    int scancode;
    bool down;
    uint16_t mod;
    bool repeat;
    uint32_t msg;
    char32_t ch;  // 0: no WM_CHAR follows
  };
  const Row rows[] = {
      {SDL_SCANCODE_A, true, 0, false, WM_KEYDOWN, 0},
      {SDL_SCANCODE_A, true, 0, true, WM_KEYDOWN, 0},
      {SDL_SCANCODE_A, false, 0, false, WM_KEYUP, 0},
      {SDL_SCANCODE_RETURN, true, KMOD_LALT, false, WM_SYSKEYDOWN, 0},
      {SDL_SCANCODE_RETURN, false, KMOD_LALT, false, WM_SYSKEYUP, 0},
      {SDL_SCANCODE_LALT, true, KMOD_LALT, false, WM_SYSKEYDOWN, 0},
      {SDL_SCANCODE_F10, true, 0, false, WM_SYSKEYDOWN, 0},
      // Control characters the text events never carry.
      {SDL_SCANCODE_RETURN, true, 0, false, WM_KEYDOWN, 13},
      {SDL_SCANCODE_BACKSPACE, true, 0, true, WM_KEYDOWN, 8},
      {SDL_SCANCODE_TAB, true, 0, false, WM_KEYDOWN, 9},
      {SDL_SCANCODE_ESCAPE, true, 0, false, WM_KEYDOWN, 27},
      {SDL_SCANCODE_C, true, KMOD_LCTRL, false, WM_KEYDOWN, 3},
      {SDL_SCANCODE_Z, true, KMOD_RCTRL, false, WM_KEYDOWN, 26},
      // Shift and Caps Lock travel with the key, not as messages.
      {SDL_SCANCODE_S, true, KMOD_LSHIFT, false, WM_KEYDOWN, 0},
      {SDL_SCANCODE_S, true, KMOD_RSHIFT | KMOD_CAPS, true, WM_KEYDOWN, 0},
      {SDL_SCANCODE_S, false, KMOD_CAPS, false, WM_KEYUP, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(static_cast<SDL_Scancode>(r.scancode)) << " down "
                                    << r.down << " mod " << r.mod);
    // The held modifiers are passed as 0, so the Alt, Shift and Caps Lock flags checked below can
    // only come from the key event's own modifier field.
    const TranslatedEvent t = TranslateEvent(FakeHost::KeyEvent(r.scancode, r.down, r.mod, r.repeat), 0, 0);
    EXPECT_TRUE(t.isKey);
    EXPECT_EQ(t.down, r.down);
    EXPECT_EQ(t.repeat, r.repeat);
    EXPECT_EQ(t.altDown, (r.mod & KMOD_ALT) != 0);
    EXPECT_EQ(t.shiftDown, (r.mod & KMOD_SHIFT) != 0);
    EXPECT_EQ(t.capsLock, (r.mod & KMOD_CAPS) != 0);
    ASSERT_EQ(t.messages.size(), r.ch ? 2u : 1u);
    EXPECT_EQ(t.messages[0].msg, r.msg);
    // This only ties the message to the event's key code; the codes themselves are checked in
    // ScancodeTable.
    EXPECT_EQ(t.messages[0].vk, t.vk);
    EXPECT_EQ(t.messages[0].repeat, r.repeat);
    // The order matters: the key message comes first and its character second.
    if (r.ch) {
      EXPECT_EQ(t.messages[1].msg, WM_CHAR);
      EXPECT_EQ(t.messages[1].ch, r.ch);
    }
  }
}

// The ten bytes hold sequences of 1, 2, 3 and 4 bytes, one for each expected character. The last
// lies above U+FFFF and must stay one message with the full code point, not a surrogate pair.
TEST(Translator, TextBecomesOneCharPerCodePointAndNoKey) {
  const TranslatedEvent t = TranslateEvent(FakeHost::TextEvent("a\xC2\xB0\xE2\x82\xAC\xF0\x9F\x98\x80"), 0, 0);
  EXPECT_FALSE(t.isKey);
  ASSERT_EQ(t.messages.size(), 4u);
  const char32_t expected[] = {U'a', U'\u00B0', U'\u20AC', U'\U0001F600'};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.messages[i].msg, WM_CHAR);
    EXPECT_EQ(t.messages[i].ch, expected[i]);
  }
}

TEST(Translator, BrokenUtf8BecomesReplacementCharacters) {
  // Lone continuation byte, truncated sequence, overlong form, surrogate.
  EXPECT_EQ(DecodeUtf8("\x80"), std::vector<char32_t>({0xFFFD}));
  // Two bytes of an unfinished three-byte sequence give one replacement together, not one each.
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), std::vector<char32_t>({0xFFFD}));
  // Decoded naively, these two bytes would give 0x2F, a slash, which must be written as a single
  // byte.
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::vector<char32_t>({0xFFFD}));
  // The three bytes would give 0xD800, a surrogate. They are replaced as one unit, and decoding
  // picks up again at the x.
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80x"), std::vector<char32_t>({0xFFFD, U'x'}));
}

TEST(Translator, WindowEvents) {
  TranslatedEvent t = TranslateEvent(FakeHost::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), 0, 0);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].msg, WM_SIZE);
  EXPECT_EQ(t.messages[0].width, 800);
  EXPECT_EQ(t.messages[0].height, 600);
  // Each event is translated on its own and replaces t, so a count of 1 means this event's message
  // and no leftover.
  t = TranslateEvent(FakeHost::WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 0, 0);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].msg, WM_SETFOCUS);
  t = TranslateEvent(FakeHost::WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 0, 0);
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0].msg, WM_KILLFOCUS);
  // A move of the window is ignored: the list is empty, not filled with a blank message.
  EXPECT_TRUE(TranslateEvent(FakeHost::WindowEvent(SDL_WINDOWEVENT_MOVED), 0, 0).messages.empty());
}

}  // namespace
