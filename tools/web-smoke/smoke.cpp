// A browser smoke program for the web toolchain: SDL2's window surface gets a
// rectangle of a known colour and two lines of text drawn with SDL2_ttf from
// the font preloaded at /font.ttf, inside emscripten's main loop. It reports on
// the console what it drew, for check.py to compare with the canvas:
//   smoke: rect X Y W H RRGGBB     the filled rectangle
//   smoke: text X Y W H            each text line's box (white on the rect)
//   smoke: ready                   after the first frame
//   smoke: FAIL <reason>           instead, when something did not work
// Built by build.sh in this folder.
#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr SDL_Rect kRect{16, 16, 288, 120};
constexpr Uint8 kRed = 0x20, kGreen = 0xa0, kBlue = 0x60;
constexpr const char* kLines[] = {"Smoke 123 ABC", "\u2190\u2191\u2192\u2193\u904a\u6232\u8cbc\u5716\u7bc4\u4f8b"};

SDL_Window* window = nullptr;
TTF_Font* font = nullptr;
bool reported = false;

[[noreturn]] void fail(const char* what, const char* detail) {
  std::printf("smoke: FAIL %s: %s\n", what, detail);
  std::fflush(stdout);
  emscripten_cancel_main_loop();
  std::exit(1);
}

void frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (!screen) fail("SDL_GetWindowSurface", SDL_GetError());
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
  SDL_FillRect(screen, &kRect, SDL_MapRGB(screen->format, kRed, kGreen, kBlue));

  int y = kRect.y + 12;
  for (const char* line : kLines) {
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, line, SDL_Color{255, 255, 255, 255});
    if (!text) fail("TTF_RenderUTF8_Blended", TTF_GetError());
    SDL_Rect at{kRect.x + 12, y, text->w, text->h};
    SDL_BlitSurface(text, nullptr, screen, &at);
    if (!reported) std::printf("smoke: text %d %d %d %d\n", at.x, at.y, text->w, text->h);
    y += text->h + 8;
    SDL_FreeSurface(text);
  }
  if (SDL_UpdateWindowSurface(window) != 0) fail("SDL_UpdateWindowSurface", SDL_GetError());

  if (!reported) {
    std::printf("smoke: rect %d %d %d %d %02x%02x%02x\n", kRect.x, kRect.y, kRect.w, kRect.h, kRed, kGreen, kBlue);
    std::printf("smoke: ready\n");
    std::fflush(stdout);
    reported = true;
  }
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("SDL_Init", SDL_GetError());
  if (TTF_Init() != 0) fail("TTF_Init", TTF_GetError());
  window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  if (!window) fail("SDL_CreateWindow", SDL_GetError());
  font = TTF_OpenFont("/font.ttf", 24);
  if (!font) fail("TTF_OpenFont /font.ttf", TTF_GetError());
  // Every character of the text must come from the font itself, not from its
  // missing-glyph box.
  for (const char* line : kLines) {
    for (const char* p = line; *p;) {
      const auto lead = static_cast<unsigned char>(*p);
      const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
      Uint32 ch = extra == 0 ? lead : lead & (0x3f >> extra);
      for (int i = 1; i <= extra; ++i) ch = ch << 6 | (static_cast<unsigned char>(p[i]) & 0x3f);
      p += 1 + extra;
      if (!TTF_GlyphIsProvided32(font, ch)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(ch));
        fail("glyph missing from /font.ttf", hex);
      }
    }
  }
  emscripten_set_main_loop(frame, 0, 1);
}
