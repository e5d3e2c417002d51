#version 440
// The first pass of a glass pane's blur, across: at each tap, what lies beneath the pane is gathered first, the
// backdrop picture with what is drawn over it laid on top (the grab of a stack of items, or a single item's
// capture), then blurred as glass_blur.frag blurs.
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
    // Where what lies over the picture is in the grab, and its opacity (0 when nothing lies there).
    vec4 overRect;
    float overOpacity;
};
layout(binding = 1) uniform sampler2D picture;
layout(binding = 2) uniform sampler2D over;

vec4 beneathAt(vec2 t)
{
    vec4 below = pictureShown * texture(picture, pictureRect.xy + t * pictureRect.zw);
    vec2 o = (t - overRect.xy) / overRect.zw;
    vec4 above = vec4(0.0);
    if (overOpacity > 0.0 && all(greaterThanEqual(o, vec2(0.0))) && all(lessThanEqual(o, vec2(1.0))))
        above = overOpacity * texture(over, o);
    return above + below * (1.0 - above.a);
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
