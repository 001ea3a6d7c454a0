#include "window/text_render.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <string>

#include "window/cp1252.h"

namespace {

struct LoadedFont {
  bool tried = false;
  FT_Face face = nullptr;
  int pixels = 0;  // the cell height the face is set to
  int ascent = 0;
  int descent = 0;
};

FT_Library library = nullptr;
LoadedFont fonts[2];  // 0: "Courier New", 1: "Arial"

// The file of a font family as fontconfig answers the name, with the face
// index inside it; empty when nothing answers.
std::string FindFamily(const char* family, int* index) {
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return path;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, index);
  }
  if (match) FcPatternDestroy(match);
  return path;
}

FT_Face OpenFamily(const char* family) {
  // fontconfig is needed for this look-up only; FcFini gives back what it
  // holds, so a run under a leak checker stays clean.
  int index = 0;
  const std::string path = FcInit() ? FindFamily(family, &index) : std::string();
  FcFini();
  FT_Face face = nullptr;
  if (!path.empty() && !library && FT_Init_FreeType(&library) != 0) library = nullptr;
  if (!path.empty() && library && FT_New_Face(library, path.c_str(), index, &face) != 0)
    face = nullptr;
  if (!face)
    std::fprintf(stderr, "graph window: no font answers \"%s\"; text is not drawn\n", family);
  return face;
}

// The font of the style, sized to the cell height; null when unavailable.
LoadedFont* PrepareFont(const TextStyle& style, int pixels) {
  LoadedFont& font = fonts[style.font == 0 ? 0 : 1];
  if (!font.tried) {
    font.tried = true;
    font.face = OpenFamily(style.font == 0 ? "Courier New" : "Arial");
  }
  if (!font.face) return nullptr;
  if (font.pixels != pixels) {
    // A size names the cell, as desktop text does: ascent plus descent in
    // pixels. FreeType's own rounded metrics can add a pixel, so the split
    // between ascent and descent is computed from the design units instead.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, pixels * 64, 0, 0};
    if (FT_Request_Size(font.face, &request) != 0) return nullptr;
    const double cell = font.face->ascender - font.face->descender;
    font.pixels = pixels;
    font.ascent = static_cast<int>(std::lround(pixels * font.face->ascender / cell));
    font.descent = pixels - font.ascent;
  }
  return &font;
}

bool LoadGlyph(FT_Face face, uint8_t byte) {
  const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(byte));
  return FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) == 0;
}

int AdvanceOf(FT_Face face) {
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

}  // namespace

int TextPixelHeight(int size) {
  return size < 6 ? size * 8 : size;
}

TextExtent MeasureText(const char* text, const TextStyle& style) {
  const int pixels = TextPixelHeight(style.size);
  if (pixels <= 0 || pixels > kLargestTextPixels) return {0, 0, 0};
  LoadedFont* font = PrepareFont(style, pixels);
  if (!font) return {0, 0, 0};
  int width = 0;
  for (const char* c = text; *c; ++c)
    if (LoadGlyph(font->face, static_cast<uint8_t>(*c))) width += AdvanceOf(font->face);
  return {width, font->ascent, font->descent};
}

void PageText(GraphPage& page, int64_t x, int64_t y, const char* text, const TextStyle& style,
              uint32_t colour) {
  const TextExtent extent = MeasureText(text, style);
  if (extent.ascent == 0 && extent.descent == 0) return;
  FT_Face face = fonts[style.font == 0 ? 0 : 1].face;

  // Work in the text's own frame: u along the writing, v across it (down for
  // upright text), with the anchor at (0, 0); turn it into page coordinates
  // at the last moment.
  int64_t u = 0;
  if (style.horizontal == 1) u = -extent.width / 2;
  if (style.horizontal == 2) u = -extent.width;
  int64_t baseline = extent.ascent;  // vertical 0: the top of the cell
  if (style.vertical == 1) baseline = -extent.descent;
  if (style.vertical == 2) baseline = 0;
  const int direction = ((style.direction % 360) + 360) % 360;

  for (const char* c = text; *c; ++c) {
    if (!LoadGlyph(face, static_cast<uint8_t>(*c))) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const int64_t left = u + glyph->bitmap_left;
    const int64_t top = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        if (!(bits[column >> 3] & (0x80 >> (column & 7)))) continue;
        const int64_t gu = left + column;
        const int64_t gv = top + row;
        switch (direction) {
          case 90:
            PagePlot(page, x + gv, y - gu, colour);
            break;
          case 180:
            PagePlot(page, x - gu, y - gv, colour);
            break;
          case 270:
            PagePlot(page, x - gv, y + gu, colour);
            break;
          default:
            PagePlot(page, x + gu, y + gv, colour);
            break;
        }
      }
    }
    u += AdvanceOf(face);
  }
}
