// Texts: TEXT and ATTRIB at their alignment point, MTEXT line by line
// without its formatting codes, all in the window's Windows-1252.
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dxf/dxf_internal.h"
#include "window/cp1252.h"
#include "window/graph_codes.h"

namespace {

// What is kept of one MTEXT: its text comes in pieces of 250 characters.
constexpr size_t kMaxMTextBytes = 65536;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next character of UTF-8 text, '?' for a byte that starts none.
char32_t NextUtf8(const unsigned char*& p) {
  const unsigned char first = *p++;
  if (first < 0x80) return first;
  int length = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
  if (length < 0 || first > 0xF4) return U'?';
  char32_t code = first & (0x3F >> length);
  for (int i = 0; i < length; ++i) {
    if ((*p & 0xC0) != 0x80) return U'?';
    code = (code << 6) | (*p++ & 0x3F);
  }
  return code;
}

// The characters of a text in the drawing's own encoding, as code points.
int DecodeText(const DxfReaderState& state, const char* text, char32_t* out, int capacity) {
  int count = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (state.utf8Texts) {
    while (*p && count < capacity) out[count++] = NextUtf8(p);
    return count;
  }
  const bool ownTable = std::strcmp(state.codePage, "ANSI_1252") == 0 || state.codePage[0] == 0;
  if (!ownTable && std::strncmp(state.codePage, "ANSI_", 5) == 0) {
    // Other Windows code pages through the C library's converters.
    char name[40];
    std::snprintf(name, sizeof name, "CP%s", state.codePage + 5);
    iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter != reinterpret_cast<iconv_t>(-1)) {
      char* in = const_cast<char*>(text);
      size_t inLeft = std::strlen(text);
      char* to = reinterpret_cast<char*>(out);
      size_t outLeft = sizeof(char32_t) * static_cast<size_t>(capacity);
      while (inLeft > 0 && outLeft >= sizeof(char32_t)) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1)) break;
        // A byte the code page has no character for.
        char32_t unknown = U'?';
        std::memcpy(to, &unknown, sizeof unknown);
        to += sizeof unknown;
        outLeft -= sizeof unknown;
        ++in;
        --inLeft;
      }
      iconv_close(converter);
      return static_cast<int>((to - reinterpret_cast<char*>(out)) / sizeof(char32_t));
    }
  }
  while (*p && count < capacity) out[count++] = Cp1252ToUnicode(*p++);
  return count;
}

}  // namespace

void ConvertDxfText(const DxfReaderState& state, const char* text, char* out) {
  char32_t code[kMaxDxfLineText * 4];
  const int count = DecodeText(state, text, code, kMaxDxfLineText * 4);
  int length = 0;
  for (int i = 0; i < count && length < kMaxDxfLineText; ++i) {
    char32_t c = code[i];
    if (c == '\\' && i + 2 < count && (code[i + 1] == 'U' || code[i + 1] == 'u') &&
        code[i + 2] == '+') {
      // \U+XXXX: a character by its number.
      char32_t value = 0;
      int digits = 0;
      while (digits < 4 && i + 3 + digits < count && code[i + 3 + digits] < 128 &&
             HexValue(static_cast<char>(code[i + 3 + digits])) >= 0)
        value = value * 16 + HexValue(static_cast<char>(code[i + 3 + digits++]));
      if (digits == 4) {
        c = value;
        i += 6;
      }
    } else if (c == '%' && i + 2 < count && code[i + 1] == '%') {
      // %%c, %%d, %%p: diameter, degree, plus-minus; %%% a percent sign;
      // %%u, %%o, %%k turn lines under, over and through, not drawn.
      const char32_t what = code[i + 2] | 0x20;
      i += 2;
      if (what == 'c')
        c = U'\u00D8';
      else if (what == 'd')
        c = U'\u00B0';
      else if (what == 'p')
        c = U'\u00B1';
      else if (what == ('%' | 0x20))
        c = '%';
      else if (what == 'u' || what == 'o' || what == 'k')
        continue;
      else
        i -= 2;
    }
    if (c == 0) continue;
    const int byte = UnicodeToCp1252(c);
    out[length++] = byte < 0 ? '?' : static_cast<char>(byte);
  }
  out[length] = 0;
}

void PlainMText(const char* text, char* out, size_t capacity) {
  size_t length = 0;
  auto put = [&](char c) {
    if (length + 1 < capacity) out[length++] = c;
  };
  for (const char* p = text; *p; ++p) {
    if (*p == '{' || *p == '}') continue;  // grouping of formats
    if (*p == '^' && p[1]) {
      // ^J a new line, ^I a tab; any other caret code is its character.
      ++p;
      put(*p == 'J' ? '\n' : *p == 'I' ? ' ' : *p == ' ' ? '^' : *p);
      continue;
    }
    if (*p != '\\' || !p[1]) {
      put(*p);
      continue;
    }
    const char code = *++p;
    switch (code) {
      case 'P':
      case 'N':
      case 'X':
        put('\n');
        break;
      case '~':
        put(' ');
        break;
      case '\\':
      case '{':
      case '}':
        put(code);
        break;
      case 'U':
      case 'u':
        // \U+XXXX stays for the character conversion.
        put('\\');
        put(code);
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;  // lines on and off
      case 'S':
        // A stacked fraction, drawn on one line as a/b.
        for (++p; *p && *p != ';'; ++p) put(*p == '^' || *p == '#' ? '/' : *p);
        if (!*p) --p;
        break;
      case 'f':
      case 'F':
      case 'H':
      case 'h':
      case 'C':
      case 'c':
      case 'A':
      case 'a':
      case 'p':
      case 'T':
      case 't':
      case 'Q':
      case 'q':
      case 'W':
      case 'w':
        // A format with its value, up to the semicolon.
        while (p[1] && p[1] != ';') ++p;
        if (p[1]) ++p;
        break;
      default:
        put(code);
        break;
    }
  }
  out[length] = 0;
}

void PlaceText(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  const bool attribute = record->kind == DxfKind::kAttribute;
  if (attribute && (DxfInt(GroupValue(record, 70, 0)) & 1)) return;  // invisible
  const char* value = GroupText(record, 1);
  if (!value || !HasGroup(record, 10) || !HasGroup(record, 20)) return;
  const int horizontal = DxfInt(GroupValue(record, 72, 0));
  const int vertical = DxfInt(GroupValue(record, attribute ? 74 : 73, 0));
  DxfTextPlace place{GroupValue(record, 10, 0),
                     GroupValue(record, 20, 0),
                     GroupValue(record, 40, 0),
                     GroupValue(record, 50, 0),
                     kAnchorLeft,
                     kAnchorBaseline};
  // Any alignment but left on the baseline places the text by its second
  // point; "aligned" and "fit" (3, 5) run from the first, at its height.
  const bool second = (horizontal != 0 || vertical != 0) && horizontal != 3 && horizontal != 5 &&
                      HasGroup(record, 11);
  if (second) {
    place.x = GroupValue(record, 11, 0);
    place.y = GroupValue(record, 21, 0);
  }
  if (horizontal == 1 || horizontal == 2) place.horizontal = horizontal;
  if (horizontal == 4) {
    place.horizontal = kAnchorCentre;
    place.vertical = 3;
  }
  if (vertical == 1) place.vertical = kAnchorBottom;
  if (vertical == 2) place.vertical = 3;
  if (vertical == 3) place.vertical = kAnchorTop;
  char line[kMaxDxfLineText + 1];
  ConvertDxfText(state, value, line);
  OutputText(state,
             attribute
                 ? t
                 : Compose(t, NormalAxes(GroupValue(record, 210, 0), GroupValue(record, 220, 0),
                                         GroupValue(record, 230, 1), GroupValue(record, 30, 0))),
             place, line);
}

void PlaceMText(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  if (!HasGroup(record, 10) || !HasGroup(record, 20)) return;
  const size_t mark = state.arena.used;
  auto* whole = static_cast<char*>(ArenaTake(state.arena, kMaxMTextBytes));
  auto* plain = static_cast<char*>(ArenaTake(state.arena, kMaxMTextBytes));
  if (!whole || !plain) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  // The text is its pieces of group 3 and then its group 1, in order.
  size_t length = 0;
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  while (NextGroup(cursor, group, &text)) {
    if (!text || (group.code != 1 && group.code != 3)) continue;
    const size_t size = std::strlen(text);
    const size_t room = kMaxMTextBytes - 1 - length;
    std::memcpy(whole + length, text, size < room ? size : room);
    length += size < room ? size : room;
  }
  whole[length] = 0;
  PlainMText(whole, plain, kMaxMTextBytes);
  int lines = 1;
  for (const char* p = plain; *p; ++p) lines += *p == '\n';
  const double height = GroupValue(record, 40, 0);
  double rotation = GroupValue(record, 50, 0);
  if (HasGroup(record, 11))
    rotation = std::atan2(GroupValue(record, 21, 0), GroupValue(record, 11, 0)) / kDegree;
  const double spacing = height * 5 / 3 * GroupValue(record, 44, 1);
  int attachment = DxfInt(GroupValue(record, 71, 1));
  if (attachment < 1 || attachment > 9) attachment = 1;
  // Rows of the attachment: the block's top, middle or bottom at the point.
  const double block = height + (lines - 1) * spacing;
  const double rise = attachment <= 3 ? 0 : attachment <= 6 ? block / 2 : block;
  const double downX = std::sin(rotation * kDegree), downY = -std::cos(rotation * kDegree);
  const double x = GroupValue(record, 10, 0), y = GroupValue(record, 20, 0);
  char* line = plain;
  for (int i = 0; i < lines; ++i) {
    char* end = std::strchr(line, '\n');
    if (end) *end = 0;
    if (*line) {
      const double down = i * spacing - rise;
      DxfTextPlace place{x + downX * down, y + downY * down,     height,
                         rotation,         (attachment - 1) % 3, kAnchorTop};
      char converted[kMaxDxfLineText + 1];
      ConvertDxfText(state, line, converted);
      OutputText(state, t, place, converted);
    }
    if (!end) break;
    line = end + 1;
  }
  state.arena.used = mark;
}
