#include "window/text_render.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "window/cp1252.h"

namespace {

struct LoadedFont {
  bool tried = false;
  FT_Face face = nullptr;
  int facePixels = 0;  // the cell height the face is set to
};

// One glyph as FreeType renders it, kept: loading and rendering a glyph
// (its hinting program runs each time) costs far more than drawing it, and
// programs draw the same few characters at the same few sizes again and
// again.
struct CachedGlyph {
  bool loaded = false;   // looked up since its size's cache was started
  bool present = false;  // FreeType gave a glyph
  int left = 0;
  int top = 0;
  int advance = 0;
  unsigned width = 0;
  unsigned rows = 0;
  int pitch = 0;
  std::vector<unsigned char> bits;
};

// The glyphs of one font at one size.
struct SizeCache {
  int pixels = 0;
  CachedGlyph glyphs[256];
};

// A few sizes per font, reused in turn; sizes above kCachedPixels are not
// kept whole, so as not to fill memory with large bitmaps (see LargeCache).
constexpr int kCachedSizes = 4;
constexpr int kCachedPixels = 256;

FT_Library library = nullptr;
LoadedFont fonts[2];  // 0: "Courier New", 1: "Arial"
SizeCache sizeCaches[2][kCachedSizes];
int nextSizeCache[2];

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

int FontIndex(const TextStyle& style) {
  return style.font == kCourierNewFont ? 0 : 1;
}

// The font of the style; null when unavailable.
LoadedFont* PrepareFont(const TextStyle& style) {
  LoadedFont& font = fonts[FontIndex(style)];
  if (!font.tried) {
    font.tried = true;
    font.face = OpenFamily(style.font == kCourierNewFont ? "Courier New" : "Arial");
  }
  return font.face ? &font : nullptr;
}

// A size names the cell, as desktop text does: ascent plus descent in
// pixels. FreeType's own rounded metrics can add a pixel, so the split
// between ascent and descent is computed from the design units instead.
int AscentOf(FT_Face face, int pixels) {
  const double cell = face->ascender - face->descender;
  return static_cast<int>(std::lround(pixels * face->ascender / cell));
}

// Loads a glyph at the size into the face's slot, rendered or (for its
// advance and outline only) not; false when the font cannot.
bool LoadGlyph(LoadedFont& font, int pixels, uint8_t byte, bool render) {
  if (font.facePixels != pixels) {
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, pixels * 64, 0, 0};
    if (FT_Request_Size(font.face, &request) != 0) {
      font.facePixels = 0;
      return false;
    }
    font.facePixels = pixels;
  }
  const FT_UInt index = FT_Get_Char_Index(font.face, Cp1252ToUnicode(byte));
  const FT_Int32 flags = FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;
  return FT_Load_Glyph(font.face, index, render ? flags | FT_LOAD_RENDER : flags) == 0;
}

// A large glyph without its bitmap: its advance, and the box its bitmap
// cannot leave (the outline's box, a pixel wider on every side).
struct GlyphBounds {
  bool present;
  int advance;
  int64_t left, top, right, bottom;  // left/top as a bitmap's, y up
};

GlyphBounds BoundsOfGlyph(LoadedFont& font, int pixels, uint8_t byte) {
  if (!LoadGlyph(font, pixels, byte, false)) return {false, 0, 0, 0, 0, 0};
  const FT_GlyphSlot slot = font.face->glyph;
  const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // A glyph without an outline (a bitmap font's) is taken to reach anywhere.
  constexpr int64_t kFar = int64_t{1} << 40;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {true, advance, -kFar, kFar, kFar, -kFar};
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  return {true,
          advance,
          (box.xMin >> 6) - 1,
          (box.yMax >> 6) + 2,
          (box.xMax >> 6) + 2,
          (box.yMin >> 6) - 1};
}

// Of the glyphs above kCachedPixels, per font: the bounds of every byte at
// the last such size, and the last few bitmaps rendered. A drawing may place
// one large text thousands of times, and loading its glyphs again each time
// took most of a second a thousand texts.
constexpr int kLargeRendered = 4;
struct LargeCache {
  int pixels = 0;
  bool boundsLoaded[256] = {};
  GlyphBounds bounds[256] = {};
  int renderedPixels[kLargeRendered] = {};
  int renderedByte[kLargeRendered] = {};
  CachedGlyph rendered[kLargeRendered];
  int nextRendered = 0;
};
LargeCache largeCaches[2];

LargeCache& LargeCacheOf(LoadedFont& font) {
  return largeCaches[&font - fonts];
}

// BoundsOfGlyph through the cache.
GlyphBounds CachedBoundsOfGlyph(LoadedFont& font, int pixels, uint8_t byte) {
  LargeCache& cache = LargeCacheOf(font);
  if (cache.pixels != pixels) {
    cache.pixels = pixels;
    std::fill(std::begin(cache.boundsLoaded), std::end(cache.boundsLoaded), false);
  }
  if (!cache.boundsLoaded[byte]) {
    cache.bounds[byte] = BoundsOfGlyph(font, pixels, byte);
    cache.boundsLoaded[byte] = true;
  }
  return cache.bounds[byte];
}

// Renders a glyph at the size into `glyph`.
void RenderGlyph(LoadedFont& font, int pixels, uint8_t byte, CachedGlyph& glyph) {
  glyph.loaded = true;
  glyph.present = false;
  if (!LoadGlyph(font, pixels, byte, true)) return;
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.present = true;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.width = bitmap.width;
  glyph.rows = bitmap.rows;
  glyph.pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  glyph.bits.resize(static_cast<size_t>(glyph.pitch) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row)
    std::memcpy(glyph.bits.data() + static_cast<size_t>(row) * glyph.pitch,
                bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch,
                static_cast<size_t>(glyph.pitch));
}

// The glyph of a byte at the size, from the cache where it is kept.
const CachedGlyph& GlyphOf(const TextStyle& style, int pixels, uint8_t byte) {
  LoadedFont& font = fonts[FontIndex(style)];
  if (pixels > kCachedPixels) {
    LargeCache& cache = LargeCacheOf(font);
    for (int i = 0; i < kLargeRendered; ++i)
      if (cache.rendered[i].loaded && cache.renderedPixels[i] == pixels &&
          cache.renderedByte[i] == byte)
        return cache.rendered[i];
    const int i = cache.nextRendered;
    cache.nextRendered = (i + 1) % kLargeRendered;
    cache.renderedPixels[i] = pixels;
    cache.renderedByte[i] = byte;
    RenderGlyph(font, pixels, byte, cache.rendered[i]);
    return cache.rendered[i];
  }
  SizeCache* caches = sizeCaches[FontIndex(style)];
  SizeCache* cache = nullptr;
  for (int i = 0; i < kCachedSizes && !cache; ++i)
    if (caches[i].pixels == pixels) cache = &caches[i];
  if (!cache) {
    int& next = nextSizeCache[FontIndex(style)];
    cache = &caches[next];
    next = (next + 1) % kCachedSizes;
    cache->pixels = pixels;
    for (CachedGlyph& glyph : cache->glyphs) glyph.loaded = false;
  }
  CachedGlyph& glyph = cache->glyphs[byte];
  if (!glyph.loaded) RenderGlyph(font, pixels, byte, glyph);
  return glyph;
}

}  // namespace

int TextPixelHeight(int size) {
  return size < 6 ? size * 8 : size;
}

bool TextFontLookedUp(const TextStyle& style) {
  return fonts[FontIndex(style)].tried;
}

TextExtent MeasureText(const char* text, const TextStyle& style) {
  const int pixels = TextPixelHeight(style.size);
  if (pixels <= 0 || pixels > kLargestTextPixels) return {0, 0, 0};
  LoadedFont* font = PrepareFont(style);
  if (!font) return {0, 0, 0};
  int width = 0;
  for (const char* c = text; *c; ++c) {
    // A large glyph is measured without rendering it: the advance is the same.
    if (pixels > kCachedPixels) {
      const GlyphBounds bounds = CachedBoundsOfGlyph(*font, pixels, static_cast<uint8_t>(*c));
      if (bounds.present) width += bounds.advance;
      continue;
    }
    const CachedGlyph& glyph = GlyphOf(style, pixels, static_cast<uint8_t>(*c));
    if (glyph.present) width += glyph.advance;
  }
  const int ascent = AscentOf(font->face, pixels);
  return {width, ascent, pixels - ascent};
}

void PageText(GraphPage& page, int64_t x, int64_t y, const char* text, const TextStyle& style,
              uint32_t colour) {
  const TextExtent extent = MeasureText(text, style);
  if (extent.ascent == 0 && extent.descent == 0) return;
  const int pixels = TextPixelHeight(style.size);

  // Work in the text's own frame: u along the writing, v across it (down for
  // upright text), with the anchor at (0, 0); turn it into page coordinates
  // at the last moment.
  int64_t u = 0;
  if (style.horizontal == kAnchorCentre) u = -extent.width / 2;
  if (style.horizontal == kAnchorRight) u = -extent.width;
  int64_t baseline = extent.ascent;  // kAnchorTop: the top of the cell
  if (style.vertical == kAnchorBottom) baseline = -extent.descent;
  if (style.vertical == kAnchorBaseline) baseline = 0;
  const int direction = ((style.direction % 360) + 360) % 360;

  // Where a point of the text's frame lands on the page.
  auto place = [&](int64_t gu, int64_t gv, int64_t& px, int64_t& py) {
    switch (direction) {
      case 90:
        px = x + gv;
        py = y - gu;
        break;
      case 180:
        px = x - gu;
        py = y - gv;
        break;
      case 270:
        px = x - gv;
        py = y + gu;
        break;
      default:
        px = x + gu;
        py = y + gv;
        break;
    }
  };
  // The points of the text's frame that land on the page: u from uLow to
  // uHigh, v from vLow to vHigh. A glyph's bits are walked only there: a
  // large one lies mostly off the page, and walking all of it cost a
  // millisecond a glyph.
  int64_t uLow, uHigh, vLow, vHigh;
  switch (direction) {
    case 90:
      uLow = y - (kPageHeight - 1), uHigh = y, vLow = -x, vHigh = kPageWidth - 1 - x;
      break;
    case 180:
      uLow = x - (kPageWidth - 1), uHigh = x, vLow = y - (kPageHeight - 1), vHigh = y;
      break;
    case 270:
      uLow = -y, uHigh = kPageHeight - 1 - y, vLow = x - (kPageWidth - 1), vHigh = x;
      break;
    default:
      uLow = -x, uHigh = kPageWidth - 1 - x, vLow = -y, vHigh = kPageHeight - 1 - y;
      break;
  }
  LoadedFont& font = fonts[FontIndex(style)];
  for (const char* c = text; *c; ++c) {
    // A large glyph (up to 4096 pixels, most of it off the page) is rendered
    // only when its box reaches the page: the pixels it plots are the same.
    if (pixels > kCachedPixels) {
      const GlyphBounds bounds = CachedBoundsOfGlyph(font, pixels, static_cast<uint8_t>(*c));
      if (!bounds.present) continue;
      int64_t x1, y1, x2, y2;
      place(u + bounds.left, baseline - bounds.top, x1, y1);
      place(u + bounds.right, baseline - bounds.bottom, x2, y2);
      if (std::max(x1, x2) < 0 || std::min(x1, x2) >= kPageWidth || std::max(y1, y2) < 0 ||
          std::min(y1, y2) >= kPageHeight) {
        u += bounds.advance;
        continue;
      }
    }
    const CachedGlyph& glyph = GlyphOf(style, pixels, static_cast<uint8_t>(*c));
    if (!glyph.present) continue;
    const int64_t left = u + glyph.left;
    const int64_t top = baseline - glyph.top;
    const int64_t firstRow = std::max<int64_t>(0, vLow - top);
    const int64_t lastRow = std::min<int64_t>(int64_t{glyph.rows} - 1, vHigh - top);
    const int64_t firstColumn = std::max<int64_t>(0, uLow - left);
    const int64_t lastColumn = std::min<int64_t>(int64_t{glyph.width} - 1, uHigh - left);
    // Within those bounds every bit lands on the page: one step along the
    // writing moves the page point by (stepX, stepY). Bytes without a set
    // bit are passed whole, and those of eight set bits plotted whole.
    int64_t stepX, stepY, originX, originY;
    place(1, 0, stepX, stepY);
    place(0, 0, originX, originY);
    stepX -= originX, stepY -= originY;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      const unsigned char* bits = glyph.bits.data() + row * glyph.pitch;
      int64_t px, py;
      place(left + firstColumn, top + row, px, py);
      for (int64_t column = firstColumn; column <= lastColumn; ++column, px += stepX, py += stepY) {
        const unsigned char byte = bits[column >> 3];
        if ((column & 7) == 0 && column + 7 <= lastColumn && (byte == 0 || byte == 0xFF)) {
          if (byte == 0xFF)
            for (int i = 0; i < 8; ++i) page.pixels[py + i * stepY][px + i * stepX] = colour;
          column += 7, px += 7 * stepX, py += 7 * stepY;
          continue;
        }
        if (byte & (0x80 >> (column & 7))) page.pixels[py][px] = colour;
      }
    }
    u += glyph.advance;
  }
}
