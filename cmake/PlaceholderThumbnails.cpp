// PlaceholderThumbnails.cpp: writes a plain thumbnail for every starter object whose thumbnail
// is missing from the given folder, so that the program starts before the real starter objects
// exist. Existing files are left alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <ContentObjects folder>\n", argv[0]);
        return 1;
    }
    const std::filesystem::path folder{argv[1]};
    std::filesystem::create_directories(folder);
    const char* names[] = {"Box_A",       "Box_B",     "Capsule_A", "Capsule_B", "IcoSphere_A",
                           "IcoSphere_B", "RoundCube", "TallBox",   "Torus"};
    constexpr int Size = 64;
    int index = 0;
    for (const char* name : names) {
        const std::filesystem::path path = folder / (std::string{name} + ".png");
        ++index;
        if (std::filesystem::exists(path)) continue;
        // A grey tile with a lighter square whose size tells the entries apart.
        std::vector<unsigned char> pixels(Size * Size * 4);
        const int inset = 4 + index * 2;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const bool inside = x >= inset && x < Size - inset && y >= inset && y < Size - inset;
                unsigned char* p = &pixels[std::size_t(y * Size + x) * 4];
                p[0] = p[1] = p[2] = inside ? 170 : 70;
                p[3] = 255;
            }
        if (!stbi_write_png(path.string().c_str(), Size, Size, 4, pixels.data(), Size * 4)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
