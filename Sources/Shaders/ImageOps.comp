#version 460
// Blends one child image over the panorama, scaled to it by nearest sampling.
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0, rgba16f) uniform image2D destinationImage;
layout(binding = 1, rgba16f) uniform readonly image2D sourceImage;
layout(location = 0) uniform float sourceImageOpacity;
void main() {
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 destinationSize = imageSize(destinationImage);
    if (pixel.x >= destinationSize.x || pixel.y >= destinationSize.y) return;
    ivec2 sourceSize = imageSize(sourceImage);
    // The scale stays in float; only the product is truncated, so 2:1 maps exactly.
    ivec2 source = min(ivec2(vec2(pixel) * (vec2(sourceSize) / vec2(destinationSize))), sourceSize - 1);
    vec4 blended = (1.0 - sourceImageOpacity) * imageLoad(destinationImage, pixel) +
                   sourceImageOpacity * imageLoad(sourceImage, source);
    imageStore(destinationImage, pixel, blended);
}
