#include "Core/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

namespace Plastivox {

namespace {

// Real files have a few dozen scans at most; the limit djpeg's -maxscans guards against.
constexpr int kMaxScans = 1000;

// libjpeg reports errors through error_exit, which must not return: it longjmps back to the
// frame that called setjmp, which therefore holds no object with a destructor; everything
// lives here, in the caller's frame.
// The library hands its callbacks the error manager only; it is the first member of this plain
// struct, so the struct is reached from it.
struct JpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Reason[JMSG_LENGTH_MAX + 32];
};
static_assert(std::is_standard_layout_v<JpegErrors>);

struct JpegState {
    JpegErrors Errors{};
    jpeg_progress_mgr Progress{};
    std::uint64_t PixelBudget = 0;
    std::vector<std::uint8_t> Pixels;
    JDIMENSION Width = 0, Height = 0;
    int Channels = 0;
};

JpegErrors& State(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }

void OnErrorExit(j_common_ptr info) {
    JpegErrors& state = State(info);
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    std::snprintf(state.Reason, sizeof state.Reason, "%s", message[0] != '\0' ? message : "unknown reason");
    std::longjmp(state.Jump, 1);
}

// Level -1 is a warning about damaged data, after which the library would carry on with made-up
// pixels: treated as the error it is. Trace messages (levels 0 and up) are dropped.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) OnErrorExit(info);
}

void OnProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        std::snprintf(State(info).Reason, sizeof State(info).Reason, "the file has more than %d scans", kMaxScans);
        std::longjmp(State(info).Jump, 1);
    }
}

bool mDecode(jpeg_decompress_struct& info, JpegState& state, std::span<const std::uint8_t> bytes) {
    if (setjmp(state.Errors.Jump)) return false;
    jpeg_create_decompress(&info);
    info.progress = &state.Progress;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0) {
        std::snprintf(state.Errors.Reason, sizeof state.Errors.Reason, "the image has no pixels");
        return false;
    }
    if (std::uint64_t{info.image_width} * info.image_height > state.PixelBudget) {
        std::snprintf(state.Errors.Reason, sizeof state.Errors.Reason, "the image is %ux%u pixels, more than the limit of %llu pixels",
                      info.image_width, info.image_height, static_cast<unsigned long long>(state.PixelBudget));
        return false;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        std::snprintf(state.Errors.Reason, sizeof state.Errors.Reason, "CMYK JPEG files are not supported");
        return false;
    }
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    state.Width = info.output_width;
    state.Height = info.output_height;
    state.Channels = info.output_components;
    const std::size_t rowSize = std::size_t{state.Width} * static_cast<std::size_t>(state.Channels);
    state.Pixels.resize(rowSize * state.Height);
    // The file's first row is the top of the picture; ours is the bottom.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state.Pixels.data() + rowSize * (state.Height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool JpegDecoder::IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::string JpegDecoder::Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out) {
    JpegState state;
    state.PixelBudget = pixelBudget;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&state.Errors.Manager);
    state.Errors.Manager.error_exit = OnErrorExit;
    state.Errors.Manager.emit_message = OnMessage;
    state.Progress.progress_monitor = OnProgress;
    const bool ok = mDecode(info, state, bytes);
    jpeg_destroy_decompress(&info);
    if (!ok) return state.Errors.Reason[0] != '\0' ? state.Errors.Reason : "unknown reason";
    if (state.Channels != 1 && state.Channels != 3) return "unexpected pixel layout";
    out = Image2D{state.Channels == 1 ? ImagePixelFormat::R8 : ImagePixelFormat::RGB8,
                  Vector2i{static_cast<int>(state.Width), static_cast<int>(state.Height)}, std::move(state.Pixels)};
    return {};
}

}  // namespace Plastivox
