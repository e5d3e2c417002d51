#version 440
// One pass of a separable Gaussian blur: along `texelStep` (one texel across or down) with `sigma` in texels.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float sigma;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    if (sigma < 0.3) {
        fragColor = texture(source, qt_TexCoord0) * qt_Opacity;
        return;
    }
    // Taps out to three sigmas, two texels at a time through linear filtering.
    int reach = int(ceil(3.0 * sigma));
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i <= 12; ++i) {
        if (i > reach)
            break;
        float w = exp(-float(i * i) / (2.0 * sigma * sigma));
        sum += w * (texture(source, qt_TexCoord0 + float(i) * texelStep) + texture(source, qt_TexCoord0 - float(i) * texelStep));
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}
