#version 440
// The first pass of a glass pane's blur, across: at each tap, what lies beneath the pane is gathered first, the
// backdrop picture with what is drawn over it laid on top (the captures of up to three items, or the grab of a
// stack of more), then blurred as glass_blur.frag blurs.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float centreWeight;
    vec4 tapOffsets;
    vec4 tapWeights;
    // The grab's part of the picture in its texture coordinates (x, y, width, height); how much of the picture
    // shows (0 when there is none).
    vec4 pictureRect;
    float pictureShown;
    // Where the items over the picture lie in the grab, bottom first, and their opacities (x, y, z; 0 where none
    // lies).
    vec4 overRect0;
    vec4 overRect1;
    vec4 overRect2;
    vec4 overOpacities;
};
layout(binding = 1) uniform sampler2D picture;
layout(binding = 2) uniform sampler2D over0;
layout(binding = 3) uniform sampler2D over1;
layout(binding = 4) uniform sampler2D over2;

// `below` with what `over` shows at `t` laid over it.
vec4 laid(vec4 below, sampler2D over, vec4 rect, float opacity, vec2 t)
{
    if (opacity <= 0.0)
        return below;
    vec2 o = (t - rect.xy) / rect.zw;
    if (any(lessThan(o, vec2(0.0))) || any(greaterThan(o, vec2(1.0))))
        return below;
    vec4 above = opacity * texture(over, o);
    return above + below * (1.0 - above.a);
}

vec4 beneathAt(vec2 t)
{
    vec4 c = pictureShown * texture(picture, pictureRect.xy + t * pictureRect.zw);
    c = laid(c, over0, overRect0, overOpacities.x, t);
    c = laid(c, over1, overRect1, overOpacities.y, t);
    return laid(c, over2, overRect2, overOpacities.z, t);
}

void main()
{
    vec4 sum = centreWeight * beneathAt(qt_TexCoord0);
    for (int k = 0; k < 4; ++k) {
        if (tapWeights[k] <= 0.0)
            break;
        vec2 d = tapOffsets[k] * texelStep;
        sum += tapWeights[k] * (beneathAt(qt_TexCoord0 + d) + beneathAt(qt_TexCoord0 - d));
    }
    fragColor = sum * qt_Opacity;
}
