#include "IconTable.h"

namespace Plastivox {

namespace {

constexpr IconTable::Entry Icons[] = {
    {0xF00C, 0xF00C},  // check
    {0xF021, 0xF021},  // rotate tool
    {0xF023, 0xF023},  // lock
    {0xF03E, 0xF03E},  // image
    {0xF047, 0xF0B2},  // move tool: the 4.x arrows live at arrows-alt in 5.x
    {0xF048, 0xF048},  // previous frame
    {0xF049, 0xF049},  // first frame
    {0xF04B, 0xF04B},  // play
    {0xF04C, 0xF04C},  // pause
    {0xF050, 0xF050},  // last frame
    {0xF051, 0xF051},  // next frame
    {0xF067, 0xF067},  // null
    {0xF06E, 0xF06E},  // eye
    {0xF07C, 0xF07C},  // open folder
    {0xF084, 0xF084},  // key
    {0xF0C2, 0xF0C2},  // cloud
    {0xF0E7, 0xF0E7},  // effect
    {0xF105, 0xF105},  // collapsed
    {0xF107, 0xF107},  // expanded
    {0xF1B2, 0xF1B2},  // mesh
    {0xF1C5, 0xF1C5},  // image file
    {0xF1FC, 0xF1FC},  // deraro tool
    {0xF245, 0xF245},  // select tool
    {0xF2FD, 0xF128},  // unknown item: question mark
    {0xF31D, 0xF31E},  // scale tool: expand arrows
    {0xF436, 0xF436},  // material
    {0xF55B, 0xF55B},  // spline
    {0xF5D7, 0xF5D7},  // bone
    {0xF5ED, 0xF1B3},  // SDF: cubes
    {0xF5FD, 0xF5FD},  // layers
    {0xF773, 0xF773},  // noise generator
    {0xF84C, 0xF84C},  // grid
    {0xF899, 0xF084},  // animation key: key
    {0xF8A9, 0xF030},  // camera
};

}  // namespace

std::span<const IconTable::Entry> IconTable::Entries() { return Icons; }

char32_t IconTable::Drawn(char32_t codePoint) {
    for (const Entry& entry : Icons)
        if (entry.CodePoint == codePoint) return entry.Drawn;
    return codePoint;
}

std::string IconTable::Utf8(char32_t codePoint) {
    const char32_t c = Drawn(codePoint);
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string IconTable::Utf8(const char* glyph) {
    const auto* b = reinterpret_cast<const unsigned char*>(glyph ? glyph : "");
    char32_t code = 0;
    if (b[0] < 0x80) return glyph ? glyph : "";
    if ((b[0] & 0xE0) == 0xC0 && b[1]) code = (char32_t(b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    else if ((b[0] & 0xF0) == 0xE0 && b[1] && b[2]) code = (char32_t(b[0] & 0x0F) << 12) | (char32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    else return glyph;
    return Utf8(code);
}

}  // namespace Plastivox
