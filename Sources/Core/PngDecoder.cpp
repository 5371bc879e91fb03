#include "Core/PngDecoder.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace Plastivox {

namespace {

// Everything the decode keeps: libpng reports errors by longjmp, so the frame that calls setjmp
// holds no object with a destructor, and all of them live here, in the caller's frame.
struct PngState {
    std::span<const std::uint8_t> Bytes;
    std::size_t Position = 0;
    std::uint64_t PixelBudget = 0;
    char Reason[200] = {};
    std::vector<std::uint8_t> Pixels;
    std::vector<png_bytep> Rows;
    png_uint_32 Width = 0, Height = 0;
    int Channels = 0;
};

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->Reason, sizeof state->Reason, "%s", message != nullptr && *message ? message : "unknown reason");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > state->Bytes.size() - state->Position) png_error(png, "the file ends early");
    std::memcpy(data, state->Bytes.data() + state->Position, length);
    state->Position += length;
}

// False with state.Reason set when libpng gives up or the picture is refused.
bool mDecode(png_structp png, png_infop info, PngState& state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state, OnRead);
    png_read_info(png, info);
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &state.Width, &state.Height, &depth, &type, nullptr, nullptr, nullptr);
    if (state.Width == 0 || state.Height == 0) png_error(png, "the image has no pixels");
    if (std::uint64_t{state.Width} * state.Height > state.PixelBudget) {
        std::snprintf(state.Reason, sizeof state.Reason, "the image is %ux%u pixels, more than the limit of %llu pixels",
                      state.Width, state.Height, static_cast<unsigned long long>(state.PixelBudget));
        return false;
    }
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    state.Channels = png_get_channels(png, info);
    const std::size_t rowSize = std::size_t{state.Width} * static_cast<std::size_t>(state.Channels);
    if (state.Channels < 1 || state.Channels > 4 || png_get_rowbytes(png, info) != rowSize)
        png_error(png, "unexpected pixel layout");
    state.Pixels.resize(rowSize * state.Height);
    state.Rows.resize(state.Height);
    // The file's first row is the top of the picture; ours is the bottom.
    for (png_uint_32 y = 0; y != state.Height; ++y)
        state.Rows[y] = state.Pixels.data() + rowSize * (state.Height - 1 - y);
    png_read_image(png, state.Rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool PngDecoder::IsPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::string PngDecoder::Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out) {
    PngState state;
    state.Bytes = bytes;
    state.PixelBudget = pixelBudget;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (png == nullptr) return "cannot start the PNG decoder";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "cannot start the PNG decoder";
    }
    // The budget is ours; libpng's own limits (a million pixels a side, 8 MB per ancillary
    // chunk) stay as they are.
    const bool ok = mDecode(png, info, state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return state.Reason[0] != '\0' ? state.Reason : "unknown reason";

    static constexpr ImagePixelFormat kFormats[] = {ImagePixelFormat::R8, ImagePixelFormat::RG8, ImagePixelFormat::RGB8,
                                                    ImagePixelFormat::RGBA8};
    out = Image2D{kFormats[state.Channels - 1], Vector2i{static_cast<int>(state.Width), static_cast<int>(state.Height)},
                  std::move(state.Pixels)};
    return {};
}

}  // namespace Plastivox
