#version 440
// One pass of a separable Gaussian blur along `texelStep` (one texel of the output across or down): the centre,
// then up to four pairs of texels on each side, each pair taken by one linearly filtered sample between them, with
// weights worked out once per blur (see glassBlurTaps). The source may cover more than the output: `sourceMap`
// gives the output's part of it (offset, then size); `strength` scales what is read.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 sourceMap;
    float strength;
    vec2 texelStep;
    float centreWeight;
    vec4 tapOffsets;
    vec4 tapWeights;
};
layout(binding = 1) uniform sampler2D source;

vec4 at(vec2 uv)
{
    return texture(source, sourceMap.xy + uv * sourceMap.zw);
}

void main()
{
    vec4 sum = centreWeight * at(qt_TexCoord0);
    for (int k = 0; k < 4; ++k) {
        if (tapWeights[k] <= 0.0)
            break;
        vec2 d = tapOffsets[k] * texelStep;
        sum += tapWeights[k] * (at(qt_TexCoord0 + d) + at(qt_TexCoord0 - d));
    }
    fragColor = sum * strength * qt_Opacity;
}
