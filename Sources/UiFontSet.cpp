/*
 * Loads the interface fonts into ImGui's atlas at a common scale. Load empties the atlas, then
 * passes each file through FontLoader, which reads it into memory, adds it, and substitutes the
 * built-in font when reading fails. Emptying the atlas invalidates every ImFont pointer taken from
 * it earlier, so code that keeps its own copies has to fetch them again after Load.
 */
#include "UiFontSet.h"

#include <cstring>

#include <QFile>
#include <imgui.h>

#include "UserMessages.h"

namespace Plastivox {

namespace {

// First and last code point of one range, then the terminating zero. ImGui keeps the pointer
// rather than a copy, so the array needs static lifetime.
constexpr ImWchar IconRange[] = {0xE000, 0xF8FF, 0};

// Reads the file into memory ImGui takes over; null when it cannot be read. Reading it here,
// rather than through AddFontFromFileTTF, keeps a missing file from tripping ImGui's assertion.
void* ReadFontFile(const std::string& path, int& size) {
    QFile file{QString::fromStdString(path)};
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return nullptr;
    size = bytes.size();
    // Allocated with ImGui's own allocator because the atlas frees the block with the matching
    // function; memory from new or malloc may not match.
    void* data = IM_ALLOC(std::size_t(size));
    std::memcpy(data, bytes.constData(), std::size_t(size));
    return data;
}

class FontLoader {
public:
    FontLoader(float scale, std::string directory) : mScale{scale}, mDirectory{std::move(directory)} {}

    ImFont* Text(const char* file, float baseSize) { return mAdd(file, baseSize, nullptr, false); }

    ImFont* Icons(const char* file, float baseSize, const char* mergedFile) {
        ImFont* font = mAdd(file, baseSize, IconRange, false);
        // ImGui merges into the font added last, so this call must directly follow the one above.
        // If that one fell back to the built-in font, the icons are merged into the fallback.
        if (mergedFile) mAdd(mergedFile, baseSize, IconRange, true);
        return font;
    }

    std::vector<std::string> Missing;

private:
    ImFont* mAdd(const char* file, float baseSize, const ImWchar* ranges, bool merge) {
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const std::string path = mDirectory + file;
        const float size = baseSize * mScale;
        int bytes = 0;
        void* data = ReadFontFile(path, bytes);
        if (!data) {
            // A failed merge leaves the base font usable and is not reported here; Load also adds
            // the solid file as a font of its own, and that call reports it.
            if (merge) return nullptr;
            Missing.push_back(path);
            UserMessages::Report("Cannot read the font \"" + path + "\"; the built-in font is used in its place");
            ImFontConfig config;
            config.SizePixels = size;
            return atlas.AddFontDefault(&config);
        }
        ImFontConfig config;
        config.MergeMode = merge;
        config.FontDataOwnedByAtlas = true;
        return atlas.AddFontFromMemoryTTF(data, bytes, size, &config, ranges);
    }

    float mScale;
    std::string mDirectory;
};

}  // namespace

std::vector<ImFont*> UiFontSet::All() const {
    return {Light17,    Regular17,   Italic17,  Semibold17, Bold17,      Light15,       Regular15,
            Italic15,   Semibold15,  Bold15,    Light19,    Regular19,   Italic19,      Semibold19,
            Bold19,     IconLight17, IconRegular17, IconSolid17, IconLight34, IconRegular34, IconSolid34};
}

std::vector<std::string> UiFontSet::Load(float scale, const std::string& directory) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    FontLoader load{scale, directory};
    ImFont** text[3][5] = {{&Light17, &Regular17, &Italic17, &Semibold17, &Bold17},
                           {&Light15, &Regular15, &Italic15, &Semibold15, &Bold15},
                           {&Light19, &Regular19, &Italic19, &Semibold19, &Bold19}};
    const float textSizes[3] = {17.0f, 15.0f, 19.0f};
    const char* faces[5] = {"SourceSansPro-Light.otf", "SourceSansPro-Regular.otf", "SourceSansPro-It.otf",
                            "SourceSansPro-Semibold.otf", "SourceSansPro-Bold.otf"};
    // Row and column pair a size with a face: row 1, face 4 is Bold15, loaded at 15 * scale, so
    // 22.5 for a scale of 1.5. The rows of text and textSizes must stay in the same order.
    for (int row = 0; row < 3; ++row)
        for (int face = 0; face < 5; ++face) *text[row][face] = load.Text(faces[face], textSizes[row]);
    io.FontDefault = Regular17;
    const char* solid = "fa-solid-900.otf";
    IconLight17 = load.Icons("fa-light-300.otf", 17.0f, solid);
    IconRegular17 = load.Icons("fa-regular-400.otf", 17.0f, solid);
    IconSolid17 = load.Icons(solid, 17.0f, nullptr);
    IconLight34 = load.Icons("fa-light-300.otf", 34.0f, solid);
    IconRegular34 = load.Icons("fa-regular-400.otf", 34.0f, solid);
    IconSolid34 = load.Icons(solid, 34.0f, nullptr);
    // Missing is a member of load, not a local variable, so without std::move the return would
    // copy it.
    return std::move(load.Missing);
}

}  // namespace Plastivox
