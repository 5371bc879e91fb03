#version 460
// Clears the panorama before the children are blended into it; stores outside are dropped.
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0, rgba16f) uniform writeonly image2D destinationImage;
void main() {
    imageStore(destinationImage, ivec2(gl_GlobalInvocationID.xy), vec4(0.0));
}
