#version 440
// One pass of a separable Gaussian blur along `texelStep` (one texel of the output across or down): the centre,
// then up to four pairs of texels on each side, each pair taken by one linearly filtered sample between them, with
// weights worked out once per blur (see glassBlurTaps).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float centreWeight;
    vec4 tapOffsets;
    vec4 tapWeights;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 sum = centreWeight * texture(source, qt_TexCoord0);
    for (int k = 0; k < 4; ++k) {
        if (tapWeights[k] <= 0.0)
            break;
        vec2 d = tapOffsets[k] * texelStep;
        sum += tapWeights[k] * (texture(source, qt_TexCoord0 + d) + texture(source, qt_TexCoord0 - d));
    }
    fragColor = sum * qt_Opacity;
}
